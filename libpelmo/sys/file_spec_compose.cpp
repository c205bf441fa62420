// Composing a whole file specification from its six fields: each field loses one separator of
// its own kind at each end, is checked for characters its file system forbids there, and is
// joined with the separators of that file system (FAT "C:\DIR\NAME.EXT", UNIX "dir/name.ext",
// VMS "NODE::DEV:[DIR]NAME.EXT;1"). An absolute FAT or UNIX directory stays absolute.
#include "sys/file_spec.hpp"
#include "sys/fixed_text.hpp"  // for trimmed_text, assign_fixed

namespace pelmo {

using namespace detail;

namespace {

// How one field of one file system is composed.
struct FieldRule {
  bool present;                // false for a field the file system lacks
  std::string_view strip;      // separators removed at each end
  int strip_passes;            // how often the ends are stripped
  std::string_view forbidden;  // characters refused after stripping
  std::string_view before;     // text put before the field
  std::string_view after;      // text put after the field
};

constexpr std::string_view vms_forbidden = ":[]<>{}.;";

// Rules per field, NODE ... OTHER. FAT and UNIX names get no dot of their own, so an empty
// extension leaves none behind.
constexpr std::array<FieldRule, 6> fat_rules{{
    {false, "", 0, "", "", ""},
    {true, ":\\", 2, ":\\.", "", ":\\"},
    {true, "\\", 1, ":", "", "\\"},
    {true, ".", 1, ":\\.", "", ""},
    {true, ".", 1, ":\\.", ".", ""},
    {false, "", 0, "", "", ""},
}};
constexpr std::array<FieldRule, 6> vms_rules{{
    {true, ":", 2, vms_forbidden, "", "::"},
    {true, ":", 1, vms_forbidden, "", ":"},
    {true, "[]<>", 1, ":[]<>{};", "[", "]"},  // the brackets the splitter takes
    {true, ".", 1, vms_forbidden, "", "."},
    {true, ".", 1, vms_forbidden, ".", ""},
    {true, ";", 1, vms_forbidden, ";", ""},
}};
// A UNIX name or extension keeps its dots: "ab..c" splits into "ab" and ".c", which must
// compose back to the same file.
constexpr std::array<FieldRule, 6> unix_rules{{
    {false, "", 0, "", "", ""},
    {false, "", 0, "", "", ""},
    {true, "/", 1, "", "", "/"},
    {true, "", 0, "/", "", ""},
    {true, "", 0, "/", ".", ""},
    {false, "", 0, "", "", ""},
}};

std::string strip_ends(std::string text, std::string_view characters, int passes) {
  for (int pass = 0; pass < passes; ++pass) {
    if (!text.empty() && characters.find(text.front()) != std::string_view::npos)
      text.erase(0, 1);
    if (!text.empty() && characters.find(text.back()) != std::string_view::npos) text.pop_back();
  }
  return text;
}

}  // namespace

void r02cfs(std::string& spec, const FileSpecFields& fields, std::string_view fs_word,
            int& status) {
  constexpr std::string_view routine = "R02CFS";
  assign_fixed(spec, "");
  status = 0;
  // The limits come first, so an unknown word has the limits' warnings before the message.
  static constexpr std::array<std::string_view, 6> identifiers{
      "NODE", "DEVICE", "DIRECTORY", "NAME", "EXTENSION", "OTHER"};
  std::array<int, 6> limits{};
  for (std::size_t i = 0; i < identifiers.size(); ++i)
    limits[i] = z03fslen(fs_word, identifiers[i], status);
  status = 0;
  const std::array<FieldRule, 6>* rules = nullptr;
  bool vms = false, fat = false;
  if (starts_with_nocase(fs_word, "FAT")) {
    rules = &fat_rules;
    fat = true;
  } else if (starts_with_nocase(fs_word, "VMS")) {
    rules = &vms_rules;
    vms = true;
  } else if (starts_with_nocase(fs_word, "UNIX")) {
    rules = &unix_rules;
  } else {
    status = spec_unknown_fs;
    std::string_view word = trimmed_text(fs_word);
    spec_message(routine, " ---E- Unknown file system: " +
                              quoted(word.empty() ? std::string_view(" ") : word) + ".");
    return;
  }
  std::array<std::string_view, 6> names{"NODE", "DEVICE", "DIRECTORY", "FILE", "EXTENSION",
                                        vms ? "VERSION" : "OTHER"};

  std::string composed;
  bool has_device = false;
  for (int i = 0; i < 6; ++i) {
    const FieldRule& rule = (*rules)[i];
    std::string text(trimmed_text(fields[i]));
    if (text.empty() || limits[i] == 0 || !rule.present) continue;
    if (static_cast<int>(text.size()) > limits[i]) {
      if (i == spec_device && (vms || fat)) text = strip_ends(text, ":\\", 2);
      if (static_cast<int>(text.size()) > limits[i]) {
        std::string cut = text.substr(0, limits[i]);
        spec_message(routine, " ---W- Exceeded " + std::string(names[i]) + " field length:");
        spec_quoted_line(text);
        spec_continuation(" truncated to:");
        spec_quoted_line(cut);
        text = cut;
      }
    }
    // A FAT or UNIX directory that begins at the root keeps its root separator, except after
    // a FAT device, whose piece already ends with it.
    const char root = fat ? '\\' : '/';
    const bool absolute = !vms && i == spec_directory && text.front() == root &&
                          !(fat && has_device);
    std::string field = strip_ends(text, rule.strip, rule.strip_passes);
    if (field.find_first_of(rule.forbidden) != std::string::npos) {
      status = spec_multiple;
      spec_message(routine, " ---E- Wrong " + std::string(names[i]) + " specification: " +
                                quoted(text) + ".");
      assign_fixed(spec, "");
      return;
    }
    std::string piece;
    if (field.empty()) {
      // A field that was only separators stands for its separator alone.
      if (i == spec_name || i == spec_extension) piece = ".";
      else if (i == spec_directory && absolute) piece = std::string(1, root);
      else if (i == spec_directory && !vms && !fat) piece = "/";
      else continue;
    } else {
      piece = std::string(rule.before) + field + std::string(rule.after);
      if (absolute) piece.insert(0, 1, root);
    }
    if (i == spec_extension && !composed.empty() && composed.back() == '.') composed.pop_back();
    if (i == spec_device) has_device = true;
    composed += piece;
  }
  // A UNIX file named "~" alone would read back as the home directory: its dot of "no
  // extension" keeps it a file name.
  if (!vms && !fat && composed == "~" && trimmed_text(fields[spec_directory]).empty()) {
    composed += '.';
  }
  // What the splitter would refuse is not composed either.
  if (composed.size() > 256) {  // the longest specification the splitter takes
    status = spec_too_long;
    spec_message(routine, " ---E- Too long file specification, exceeds 256 in");
    spec_quoted_line(composed);
    assign_fixed(spec, "");
    return;
  }
  assign_fixed(spec, composed);
}

}  // namespace pelmo
