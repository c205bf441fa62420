// Field limits of the file systems, the plain file-name split and composition and the
// single-field query. The whole specification is split in file_spec_parse.cpp and composed in
// file_spec_compose.cpp.
#include "sys/file_spec.hpp"

#include <cctype>

#include "sys/fixed_text.hpp"  // for trimmed_text, assign_fixed
#include "sys/messages.hpp"    // for i05mes

namespace pelmo {

namespace detail {

// Only text is trimmed, and the test stops at the prefix's length, so longer words match too: "
// fat32 " begins with "FAT". Callers that need a whole word must compare the sizes as well.
bool starts_with_nocase(std::string_view text, std::string_view prefix) {
  text = trimmed_text(text);
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    // The casts matter because toupper is undefined for negative values other than EOF, which a
    // plain char above 127 can give.
    if (std::toupper(static_cast<unsigned char>(text[i])) !=
        std::toupper(static_cast<unsigned char>(prefix[i])))
      return false;
  }
  return true;
}

void spec_message(std::string_view routine, std::string_view text) {
  i05mes(std::string(routine) + std::string(text));
}

void spec_continuation(std::string_view text) {
  std::string line(12, ' ');
  line.append(text);
  i05mes(line);
}

std::string quoted(std::string_view value) {
  std::string text(1, '"');
  text.append(value);
  text.push_back('"');
  return text;
}

void spec_quoted_line(std::string_view value) {
  std::string line(1, ' ');
  line.append(quoted(value));
  spec_continuation(line);
}

}  // namespace detail

using namespace detail;

namespace {

// Field limits per file system, in the order NODE, DEVICE, DIRECTORY, NAME, EXTENSION, OTHER.
constexpr std::array<int, 6> fat_limits{0, 1, 256, 8, 3, 0};
// A limit of 0 marks a field the file system lacks; the device is a single drive letter.
constexpr std::array<int, 6> fat32_limits{0, 1, 256, 256, 256, 0};
// UNIX, VMS and unrecognised words share this table, so a UNIX node or device also gets 256 here;
// r02cfs leaves those two out through its own rule table.
constexpr std::array<int, 6> open_limits{256, 256, 256, 256, 256, 256};

// The file-system word as z03fslen, r02pfn and r02cfn read it: leading letters, any case.
FileSystem file_system_by_letters(std::string_view fs_word) {
  // FAT32 has to be tested before FAT, because "FAT32" also begins with "FAT" and would otherwise
  // get the 8 and 3 character limits.
  if (starts_with_nocase(fs_word, "FAT32")) return FileSystem::fat32;
  if (starts_with_nocase(fs_word, "FAT")) return FileSystem::fat;
  if (starts_with_nocase(fs_word, "VMS")) return FileSystem::vms;
  if (starts_with_nocase(fs_word, "UNIX")) return FileSystem::unix_fs;
  return FileSystem::unknown;
}

// Index of a field identifier by its leading letters, or -1.
int field_index_by_prefix(std::string_view field) {
  // NAME and NODE need two letters to be told apart. Longer words are accepted, so "EXT" and
  // "EXTENSION" both give spec_extension, while a lone "N" finds nothing.
  static constexpr std::array<std::pair<std::string_view, int>, 6> prefixes{{
      {"DEV", spec_device},
      {"DIR", spec_directory},
      {"NA", spec_name},
      {"EX", spec_extension},
      {"NO", spec_node},
      {"OT", spec_other},
  }};
  for (const auto& [prefix, index] : prefixes)
    if (starts_with_nocase(field, prefix)) return index;
  return -1;
}

bool holds_any(std::string_view text, std::string_view characters) {
  return text.find_first_of(characters) != std::string_view::npos;
}

// The characters that mark a device or a directory inside a plain file name.
std::string_view path_characters(FileSystem fs) {
  // Unknown file systems would fall to the default as well, but r02pfn and r02cfn return before
  // they ask for the characters.
  switch (fs) {
    case FileSystem::fat:
    case FileSystem::fat32: return "\\:";
    case FileSystem::vms: return "[]:";
    default: return "/";
  }
}

void unknown_file_system_lines(std::string_view routine, std::string_view fs_word) {
  spec_message(routine, " ---E- Unknown file system identifier: " +
                            quoted(trimmed_text(fs_word)));
  spec_continuation(" Must be FAT, FAT32, UNIX, VMS, ...");
  spec_continuation(" Check whether \"@sysinf.fd\" is included in the main program.");
}

// The four-line warning of a part cut to its limit.
void truncation_lines(std::string_view routine, std::string_view first_line,
                      std::string_view word, std::string_view cut) {
  spec_message(routine, first_line);
  spec_quoted_line(word);
  spec_continuation(" truncated to:");
  spec_quoted_line(cut);
}

}  // namespace

// The length chosen here becomes the capacity of each field, since the splitter compares a text
// with the field's size() before storing it.
FileSpecFields blank_spec_fields(std::size_t length) {
  FileSpecFields fields;
  for (auto& field : fields) field.assign(length, ' ');
  return fields;
}

// Status is written only for an unknown file-system word, so callers set it to 0 first. An unknown
// field name returns 0 without a message or a status. For example, "fat" with "ext" gives 3, and
// "unix" with "ext" gives 256.
int z03fslen(std::string_view fs_word, std::string_view field, int& status) {
  const std::array<int, 6>* limits = &open_limits;
  switch (file_system_by_letters(fs_word)) {
    case FileSystem::fat32: limits = &fat32_limits; break;
    case FileSystem::fat: limits = &fat_limits; break;
    case FileSystem::vms:
    case FileSystem::unix_fs: break;
    case FileSystem::unknown: {
      status = spec_unknown_fs;
      std::string_view word = trimmed_text(fs_word);
      // A blank word is shown as one quoted blank, so that the message does not end in an empty
      // pair of quotes.
      spec_message("Z03FSLEN", " -W- Unknown file system identifier: " +
                                   quoted(word.empty() ? std::string_view(" ") : word) + ".");
      break;
    }
  }
  const int index = field_index_by_prefix(field);
  return index < 0 ? 0 : (*limits)[index];
}

void r02pfn(std::string_view file_name, std::string& name, std::string& extension,
            std::string_view fs_word, int& status) {
  constexpr std::string_view routine = "R02PFN";
  // The outputs are blanked before file_name is read, so file_name must not be a view into either
  // of them. Their sizes must already be set, as they are the capacities checked below.
  assign_fixed(name, "");
  assign_fixed(extension, "");
  status = 0;
  // The limits come first, so an unknown word has the limits' warnings before this message.
  const int name_limit = z03fslen(fs_word, "NAME", status);
  const int extension_limit = z03fslen(fs_word, "EXTENSION", status);
  const FileSystem fs = file_system_by_letters(fs_word);
  if (fs == FileSystem::unknown) {
    status = spec_unknown_fs;
    unknown_file_system_lines(routine, fs_word);
    return;
  }
  const std::string_view text = trimmed_text(file_name);
  if (holds_any(text, path_characters(fs))) {
    spec_message(routine, fs == FileSystem::unix_fs
                              ? " ---E- Directory field is not permitted in"
                              : " ---E- Device and directory fields are not permitted in");
    spec_quoted_line(text);
    status = spec_path_in_name;
    return;
  }
  const bool fat_rules = fs == FileSystem::fat || fs == FileSystem::fat32;
  // The split is at the first dot: UNIX "a.b.c" gives "a" and "b.c", and ".profile" gives a blank
  // name with the extension "profile".
  const std::size_t first_dot = text.find('.');
  // Blanks around the dot go, as r02cfn drops them: "x. a" is the name "x" and the extension
  // "a", which compose back to "x.a" and split again into the same parts.
  std::string name_part(trimmed_text(text.substr(0, first_dot)));
  std::string extension_part;
  if (first_dot != std::string_view::npos) {
    extension_part = trimmed_text(text.substr(first_dot + 1));
    // UNIX keeps further dots in the extension; the other file systems refuse them with status -1,
    // before either output is filled.
    if (fs != FileSystem::unix_fs && extension_part.find('.') != std::string::npos) {
      spec_message(routine, " ---E- Too many dots in  " + quoted(text));
      status = spec_multiple;
      return;
    }
  }
  // Each part is checked in the order the name is read: the name part, then the extension.
  auto take_part = [&](std::string part, int limit, std::string& target,
                       std::string_view warning, std::string_view label) {
    // Only FAT and FAT32 cut to the limit. With FAT, "LONGFILENAME.TEXT" becomes "LONGFILE" and
    // "TEX" with status 1; under UNIX and VMS just the caller's field size counts.
    if (fat_rules && static_cast<int>(part.size()) > limit) {
      std::string cut = part.substr(0, limit);
      truncation_lines(routine, warning, part, cut);
      part = cut;
      status = spec_truncated;
    }
    // This comes after the cut, so the shortened part is what must fit. Status -5 replaces an
    // earlier 1, and the target stays blank.
    if (part.size() > target.size()) {
      status = spec_field_overflow;
      spec_message(routine, " ---E- Dimensioned " + std::string(label) +
                                " field length exceeded in");
      spec_quoted_line(text);
      return false;
    }
    assign_fixed(target, part);
    return true;
  };
  // A name that does not fit ends the split, so the extension stays blank; an extension that does
  // not fit leaves the name already stored.
  if (!take_part(name_part, name_limit, name, " ---W- File name string too long:", "FILE NAME"))
    return;
  if (first_dot != std::string_view::npos)
    take_part(extension_part, extension_limit, extension, " ---W- Extension string too long:",
              "EXTENSION");
}

void r02cfn(std::string& file_name, std::string_view name, std::string_view extension,
            std::string_view fs_word, int& status) {
  constexpr std::string_view routine = "R02CFN";
  // The output is blanked before the inputs are copied, so name and extension must not be views
  // into file_name.
  assign_fixed(file_name, "");
  status = 0;
  const int name_limit = z03fslen(fs_word, "NAME", status);
  const int extension_limit = z03fslen(fs_word, "EXTENSION", status);
  const FileSystem fs = file_system_by_letters(fs_word);
  if (fs == FileSystem::unknown) {
    status = spec_unknown_fs;
    spec_message(routine, " ---E- Unknown file system specified: " +
                              quoted(trimmed_text(fs_word)));
    return;
  }
  std::string name_text(trimmed_text(name));
  std::string extension_text(trimmed_text(extension));
  // The extension is checked too: a separator there would equally leave the plain name.
  for (const std::string* part : {&name_text, &extension_text}) {
    // The search runs on the uncut parts, so a separator beyond the length limit is refused too.
    if (!holds_any(*part, path_characters(fs))) continue;
    spec_message(routine, fs == FileSystem::unix_fs
                              ? " ---E- Directory fields are not  permitted in"
                              : " ---E- Device and directory fields are not  permitted in");
    spec_quoted_line(*part);
    status = spec_path_in_name;
    return;
  }
  // Here the limit holds for every file system, unlike in r02pfn. With FAT, "LONGFILENAME" and
  // "TEXT" give "LONGFILE.TEX" and status 1.
  if (static_cast<int>(name_text.size()) > name_limit) {
    name_text.resize(name_limit);
    status = spec_truncated;
    spec_message(routine, " ---W- File name too long, truncated to " + quoted(name_text));
  }
  if (static_cast<int>(extension_text.size()) > extension_limit) {
    extension_text.resize(extension_limit);
    status = spec_truncated;
    spec_message(routine, " ---W- Extension too long, truncated to " + quoted(extension_text));
  }
  std::string result = name_text;
  // The dot is written only with an extension, so "x" stays "x", while a blank name with the
  // extension "a" gives ".a".
  if (!extension_text.empty()) result += "." + extension_text;
  // There is no return here: file_name is still assigned below, and -5 replaces a truncation
  // status.
  if (result.size() > file_name.size()) {
    status = spec_field_overflow;
    spec_message(routine, " ---E- Dimensioned file specification length exceeded.");
  }
  assign_fixed(file_name, result);
}

std::string r02fse(std::string_view spec, std::string_view element, std::string_view fs_word,
                   int& length, int& status, std::size_t result_length) {
  static constexpr std::array<std::string_view, 6> identifiers{
      "NODE", "DEVICE", "DIRECTORY", "NAME", "EXTENSION", "OTHER"};
  // The working fields hold 128 characters whatever result_length is, so a field too long for them
  // makes the split fail even if the caller asked for more.
  FileSpecFields fields = blank_spec_fields(128);
  // The split runs before the identifier is checked, so its messages appear even when the element
  // is wrong; its status is then replaced by -11.
  r02pfs(spec, fields, fs_word, status);
  const std::string_view wanted = trimmed_text(element);
  for (std::size_t i = 0; i < identifiers.size(); ++i) {
    // Equal sizes turn the prefix test into a whole-word comparison in any case: "name" is
    // accepted, but "DIR", which z03fslen takes, is not.
    if (wanted.size() == identifiers[i].size() && starts_with_nocase(wanted, identifiers[i])) {
      // The length is measured before the result is cut, so it can exceed result_length: a
      // 40-character directory asked for in 10 characters reports 40.
      length = static_cast<int>(significant_length(fields[i]));
      return padded_text(fields[i], result_length);
    }
  }
  spec_message("R02FSE", " ---E- Wrong element identifier: " + quoted(wanted) + ".");
  length = 0;
  status = spec_wrong_element;
  return std::string(result_length, ' ');
}

}  // namespace pelmo
