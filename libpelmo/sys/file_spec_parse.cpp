// Splitting a whole file specification into its six fields, with the rules of FAT (and FAT32),
// UNIX and VMS. A specification is cut into words at the separators of its file system; each
// word knows the hard separator before and after it, and which field a word fills follows
// from those separators and from the fields already filled (they must come in order).
#include <algorithm>
#include <vector>

#include "sys/file_spec.hpp"
#include "sys/fixed_text.hpp"  // for trimmed_text, assign_fixed

namespace pelmo {

using namespace detail;

namespace {

constexpr std::size_t longest_spec = 256;

// The field names the split writes in its messages.
constexpr std::array<std::string_view, 6> parse_field_names{
    "NODE", "DEVICE", "DIRECTORY", "FILE NAME", "EXTENSION", "OTHER"};

struct SpecWord {
  std::string text;
  char before = ' ';          // hard separator directly before the word, blank when none
  char after = ' ';           // hard separator directly after it, blank when none
  bool double_colon = false;  // VMS: the word ended with "::"
};

bool is_opener(char c) { return c == '[' || c == '<'; }
bool is_closer(char c) { return c == ']' || c == '>'; }
bool is_bracket(char c) { return is_opener(c) || is_closer(c); }
char closer_of(char c) { return c == '[' ? ']' : '>'; }

// Cuts the working copy into words. Blanks are soft separators (a run counts once and they
// vanish next to a hard separator); two hard separators in a row enclose an empty word. With
// brackets, a bracketed part is one word and ends the word before it. Returns 0, or -3 for
// unmatched brackets (the words before the fault are kept).
int split_spec_words(std::string_view text, std::string_view hard, bool brackets,
                     std::vector<SpecWord>& words) {
  const auto is_hard = [&](char c) { return hard.find(c) != std::string_view::npos; };
  std::size_t i = 0;
  char pending = ' ';
  const std::size_t n = text.size();
  while (true) {
    while (i < n && text[i] == ' ') ++i;
    if (i == n) return 0;
    SpecWord word;
    word.before = pending;
    if (is_hard(text[i])) {
      word.after = text[i++];
      pending = word.after;
      words.push_back(word);
      continue;
    }
    if (brackets && is_opener(text[i])) {
      std::string open;
      do {
        const char c = text[i];
        if (is_opener(c)) {
          open.push_back(closer_of(c));
        } else if (is_closer(c)) {
          if (open.back() != c) return spec_wrong_vms_dir;
          open.pop_back();
        }
        word.text.push_back(c);
        ++i;
      } while (!open.empty() && i < n);
      if (!open.empty()) return spec_wrong_vms_dir;
    } else {
      while (i < n && text[i] != ' ' && !is_hard(text[i])) {
        if (brackets && is_closer(text[i])) return spec_wrong_vms_dir;
        if (brackets && is_opener(text[i])) break;
        word.text.push_back(text[i++]);
      }
    }
    while (i < n && text[i] == ' ') ++i;
    pending = ' ';
    if (i < n && is_hard(text[i])) {
      word.after = text[i++];
      pending = word.after;
      if (word.after == ':' && i < n && text[i] == ':' && brackets) {
        word.double_colon = true;
        ++i;
      }
    }
    words.push_back(word);
  }
}

// The state of one walk over the words of a specification.
struct SpecWalk {
  FileSpecFields& fields;
  std::string_view fs_word;
  std::array<int, 6> limits{};
  int status = 0;
  int current = -1;  // index of the last field filled; -1 before the first

  bool failed() const { return status < 0; }
  void fail_with(int code) { status = code; }
  void warn() {
    if (status == 0) status = spec_truncated;
  }
  bool holds(int index) const { return significant_length(fields[index]) > 0; }
  // Stores a field without blanks at its ends (r02cfs drops them, so a field kept with them
  // would not come back); a text longer than the caller's field length is an error.
  void store(int index, std::string_view text) {
    text = trimmed_text(text);
    current = index;
    if (text.size() > fields[index].size()) fail_with(spec_field_overflow);
    assign_fixed(fields[index], text);
  }
};

void report_walk_error(const SpecWalk& walk, std::string_view copy) {
  const std::string_view field =
      walk.current >= 0 ? parse_field_names[walk.current] : std::string_view();
  std::string text;
  switch (walk.status) {
    case spec_multiple: text = "Multiple " + std::string(field) + " definition"; break;
    case spec_out_of_order: text = std::string(field) + " field not in order"; break;
    case spec_wrong_vms_dir: text = "Wrong " + std::string(field) + " field"; break;
    case spec_parse_failed: text = "Something wrong"; break;
    case spec_field_overflow:
      text = "Dimensioned " + std::string(field) + " field length exceeded";
      break;
    default: return;
  }
  spec_message("R02PFS", " ---E- " + text + " in");
  spec_quoted_line(copy);
}

// A directory component of FAT or UNIX, checked as a plain file name unless it is ".", ".."
// or (UNIX) "~". Returns false when the walk must stop.
bool add_directory_component(SpecWalk& walk, std::string_view component, char separator,
                             bool absolute, bool unix_rules) {
  if (walk.current > spec_directory) {
    walk.fail_with(spec_out_of_order);
    return false;
  }
  std::string& directory_text = walk.fields[spec_directory];
  std::string directory(significant_part(directory_text));
  if (walk.current < spec_directory) {
    // Entering the directory starts it afresh; an absolute path keeps its root separator.
    directory = absolute ? std::string(1, separator) : std::string();
    walk.current = spec_directory;
  }
  if (component.empty()) {
    if (!directory.empty()) walk.store(spec_directory, directory);  // the root alone
    return !walk.failed();
  }
  std::string piece;
  if (component == "~" && unix_rules) {
    if (!directory.empty()) {
      walk.fail_with(spec_out_of_order);
      return false;
    }
    piece = "~";
  } else if (component == "." || component == "..") {
    piece = component;
  } else {
    std::string name(longest_spec, ' '), extension(longest_spec, ' ');
    int split_status = 0;
    r02pfn(component, name, extension, walk.fs_word, split_status);
    if (split_status < 0 && unix_rules) {
      walk.fail_with(split_status == spec_multiple ? spec_multiple : spec_parse_failed);
      return false;
    }
    if (split_status == spec_truncated) walk.warn();
    std::string rebuilt(longest_spec, ' ');
    int compose_status = 0;
    r02cfn(rebuilt, name, extension, walk.fs_word, compose_status);
    piece = trimmed_text(rebuilt);
    // "~." without its dot would be the home directory, which stands only first.
    if (unix_rules && piece == "~") piece = component;
  }
  if (piece.empty()) return true;
  if (!directory.empty() && directory != std::string(1, separator)) directory += separator;
  directory += piece;
  walk.store(spec_directory, directory);
  return !walk.failed();
}

// The file-name word of FAT or UNIX: NAME and EXTENSION by the plain-name split.
bool add_file_name(SpecWalk& walk, std::string_view word) {
  // A second file-name word (".a b"): the first already gave the file its name or extension.
  if (walk.current >= spec_name) {
    walk.current = spec_name;
    walk.fail_with(spec_multiple);
    return false;
  }
  std::string name(walk.fields[spec_name].size(), ' ');
  std::string extension(walk.fields[spec_extension].size(), ' ');
  int split_status = 0;
  r02pfn(word, name, extension, walk.fs_word, split_status);
  if (split_status == spec_multiple) {
    walk.current = spec_extension;  // the second dot stands in the extension
    walk.fail_with(spec_multiple);
    return false;
  }
  if (split_status < 0) {
    walk.fail_with(spec_parse_failed);
    return false;
  }
  if (split_status == spec_truncated) walk.warn();
  walk.current = std::max(walk.current, spec_name);
  for (int index : {spec_name, spec_extension}) {
    const std::string& part = index == spec_name ? name : extension;
    if (significant_length(part) == 0) continue;
    if (walk.holds(index)) {
      walk.current = index;
      walk.fail_with(spec_multiple);
      return false;
    }
    walk.store(index, significant_part(part));
    walk.current = spec_name;
  }
  return !walk.failed();
}

void walk_fat(SpecWalk& walk, std::string_view copy) {
  std::vector<SpecWord> words;
  split_spec_words(copy, ":\\", false, words);
  const bool absolute = copy.front() == '\\';
  if (absolute) add_directory_component(walk, "", '\\', true, false);
  for (const SpecWord& word : words) {
    if (word.after == ':') {
      if (walk.current > spec_device) {
        walk.fail_with(spec_out_of_order);
      } else if (walk.holds(spec_device)) {
        walk.current = spec_device;
        walk.fail_with(spec_multiple);
      } else {
        std::string device = word.text;
        if (static_cast<int>(device.size()) > walk.limits[spec_device]) {
          std::string cut = device.substr(0, walk.limits[spec_device]);
          spec_message("R02PFS", " ---W- DEVICE name too long:");
          spec_quoted_line(device);
          spec_continuation(" truncated to:");
          spec_quoted_line(cut);
          device = cut;
          walk.warn();
        }
        walk.store(spec_device, device);
      }
    } else if (word.after == '\\' || word.text == "..") {
      add_directory_component(walk, word.text, '\\', absolute, false);
    } else if (!word.text.empty()) {
      add_file_name(walk, word.text);
    }
    if (walk.failed()) return;
  }
}

void walk_unix(SpecWalk& walk, std::string_view copy) {
  std::vector<SpecWord> words;
  split_spec_words(copy, "/", false, words);
  const bool absolute = copy.front() == '/';
  if (absolute) add_directory_component(walk, "", '/', true, true);
  for (const SpecWord& word : words) {
    // A last word "~" is the home directory only when it is the whole relative path; after a
    // directory it is a file of that name, so that "/~" composes and splits back the same.
    const bool home = word.text == "~" && !absolute && &word == &words.front();
    if (word.after == '/' || word.text == ".." || home) {
      add_directory_component(walk, word.text, '/', absolute, true);
    } else if (!word.text.empty()) {
      add_file_name(walk, word.text);
    }
    if (walk.failed()) return;
  }
}

void walk_vms(SpecWalk& walk, std::string_view copy) {
  std::vector<SpecWord> words;
  const int split_status = split_spec_words(copy, ":.;", true, words);
  for (const SpecWord& word : words) {
    if (word.text.empty()) continue;
    int index = spec_name;
    std::string text = word.text;
    bool in_order = true;
    if (word.after == ':' && word.double_colon) {
      index = spec_node;
      in_order = walk.current < 0;
    } else if (word.after == ':') {
      index = spec_device;
      in_order = walk.current <= spec_device;
    } else if (text.size() >= 2 && is_bracket(text.front()) && is_bracket(text.back())) {
      index = spec_directory;
      text = text.substr(1, text.size() - 2);
      in_order = walk.current <= spec_directory;
      // Brackets inside the brackets ("[<>]") name no directory that could be written back.
      if (std::any_of(text.begin(), text.end(), is_bracket)) {
        walk.current = spec_directory;
        walk.fail_with(spec_wrong_vms_dir);
        return;
      }
    } else {
      index = word.before == '.' ? spec_extension : word.before == ';' ? spec_other : spec_name;
      in_order = walk.current <= index;
    }
    if (!in_order) {
      walk.fail_with(spec_out_of_order);
      return;
    }
    if (walk.holds(index)) {
      walk.current = index;
      walk.fail_with(spec_multiple);
      return;
    }
    if (static_cast<int>(text.size()) > walk.limits[index]) {
      std::string cut = text.substr(0, walk.limits[index]);
      spec_message("R02PFS", " ---W- Field string too long:");
      spec_quoted_line(parse_field_names[index]);
      spec_continuation(" truncated to:");
      spec_quoted_line(cut);
      text = cut;
      walk.warn();
    }
    walk.store(index, text);
    if (walk.failed()) return;
  }
  if (split_status != 0) {
    // The fault lies in a bracketed directory part, so the message names DIRECTORY.
    walk.current = spec_directory;
    walk.fail_with(spec_wrong_vms_dir);
  }
}

}  // namespace

void r02pfs(std::string_view spec, FileSpecFields& fields, std::string_view fs_word, int& status) {
  for (auto& field : fields) assign_fixed(field, "");
  status = 0;
  const std::string_view trimmed = trimmed_text(spec);
  if (trimmed.size() > longest_spec) {
    spec_message("R02PFS", " ---E- Too long file specification, exceeds 256 in");
    spec_quoted_line(trimmed);
    status = spec_too_long;
    return;
  }
  std::string copy(trimmed);
  for (char& c : copy)
    if (is_blank_char(c)) c = ' ';
  if (copy.empty()) {
    status = spec_empty;
    return;
  }
  // The limits come first, so an unknown word has the limits' warnings before the message.
  static constexpr std::array<std::string_view, 6> identifiers{
      "NODE", "DEVICE", "DIRECTORY", "NAME", "EXTENSION", "OTHER"};
  std::array<int, 6> limits{};
  int limit_status = 0;
  for (std::size_t i = 0; i < identifiers.size(); ++i)
    limits[i] = z03fslen(fs_word, identifiers[i], limit_status);
  // FAT rules need the word in capitals; the others go by leading letters in any case.
  void (*walk_rules)(SpecWalk&, std::string_view) = nullptr;
  if (fs_word.substr(0, 3) == "FAT") walk_rules = walk_fat;
  else if (starts_with_nocase(fs_word, "VMS")) walk_rules = walk_vms;
  else if (starts_with_nocase(fs_word, "UNIX")) walk_rules = walk_unix;
  if (walk_rules == nullptr) {
    status = spec_unknown_fs;
    spec_message("R02PFS", " ---E- Unknown file system identifier: " +
                               quoted(trimmed_text(fs_word)));
    spec_continuation(" Must be FAT, FAT32, UNIX, VMS, ...");
    spec_continuation(" Check whether \"@sysinf.fd\" is included in the main program.");
    return;
  }
  SpecWalk walk{fields, fs_word, limits};
  walk_rules(walk, copy);
  report_walk_error(walk, copy);
  status = walk.status;
}

}  // namespace pelmo
