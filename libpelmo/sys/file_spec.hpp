// File specifications of the four file systems the suite knows (FAT, FAT32, UNIX, VMS): the
// field limits, splitting a plain file name or a whole specification into its fields, composing
// them back, and answering one named field. One program text serves Windows and Linux names
// because the caller passes the file-system word of the system block.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace pelmo {

// Indices of the six fields of a file specification record.
inline constexpr int spec_node = 0;       // network node (VMS only)
inline constexpr int spec_device = 1;     // drive letter or device, without its colon
inline constexpr int spec_directory = 2;  // directory path
inline constexpr int spec_name = 3;       // file name without the dot
inline constexpr int spec_extension = 4;  // extension without the dot
inline constexpr int spec_other = 5;      // VMS version number

// Six blank-padded fields; each field's size() is the caller's field length.
using FileSpecFields = std::array<std::string, 6>;

// Statuses of the file-specification routines.
inline constexpr int spec_truncated = 1;        // a field was cut to its limit (warning)
inline constexpr int spec_empty = 2;            // the specification is blank
inline constexpr int spec_multiple = -1;        // field defined twice, too many dots, bad char
inline constexpr int spec_out_of_order = -2;    // fields out of order
inline constexpr int spec_wrong_vms_dir = -3;   // unmatched VMS directory brackets
inline constexpr int spec_parse_failed = -4;    // the word split or the name check failed
inline constexpr int spec_field_overflow = -5;  // a field does not fit the caller's length
inline constexpr int spec_too_long = -6;        // the specification exceeds 256 characters
inline constexpr int spec_path_in_name = -9;    // device or directory inside a plain name
inline constexpr int spec_unknown_fs = -10;     // file-system word not recognised
inline constexpr int spec_wrong_element = -11;  // r02fse: wrong element identifier

// Six fields, each blank and `length` characters long.
FileSpecFields blank_spec_fields(std::size_t length);

// Maximum length of one field in one file system (0: the field does not exist there); an
// unknown file-system word warns, sets status -10 and answers as for UNIX.
int z03fslen(std::string_view fs_word, std::string_view field, int& status);

// Splits a plain file name (no device, no directory) into NAME and EXTENSION (fixed texts,
// blanked first); status 0, 1 truncated, -1 too many dots, -5, -9, -10.
void r02pfn(std::string_view file_name, std::string& name, std::string& extension,
            std::string_view fs_word, int& status);

// Composes NAME and EXTENSION into a plain file name (fixed text); status 0, 1, -5, -9, -10.
void r02cfn(std::string& file_name, std::string_view name, std::string_view extension,
            std::string_view fs_word, int& status);

// Splits a whole specification into the six fields (blanked first); status 0, 1 truncated,
// 2 blank, or -1 to -6 and -10 after their message (fields filled before an error stay).
void r02pfs(std::string_view spec, FileSpecFields& fields, std::string_view fs_word, int& status);

// Composes a whole specification (fixed text, blanked first) from the six fields; status 0,
// -1 for a forbidden character, -10.
void r02cfs(std::string& spec, const FileSpecFields& fields, std::string_view fs_word,
            int& status);

// One field of a specification by its identifier ("NODE", "DEVICE", "DIRECTORY", "NAME",
// "EXTENSION", "OTHER"), cut or padded to result_length; length is its trimmed length;
// status that of the split, or -11 for a wrong identifier.
std::string r02fse(std::string_view spec, std::string_view element, std::string_view fs_word,
                   int& length, int& status, std::size_t result_length = 128);

namespace detail {

// The file-system families the routines tell apart.
enum class FileSystem { fat, fat32, vms, unix_fs, unknown };

// Case-insensitive test that the trimmed text begins with the prefix.
bool starts_with_nocase(std::string_view text, std::string_view prefix);
// Writes a first message line: the routine's name followed by the text.
void spec_message(std::string_view routine, std::string_view text);
// Writes a continuation line: twelve blanks and the text.
void spec_continuation(std::string_view text);
// Writes a continuation line showing a value: twelve blanks, a blank and the quoted value.
void spec_quoted_line(std::string_view value);
// The value in double quotes.
std::string quoted(std::string_view value);

}  // namespace detail

}  // namespace pelmo
