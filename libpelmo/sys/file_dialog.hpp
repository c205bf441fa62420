// The file-name dialog that window programs call before asking for an input file by name, and
// that remembers the last work directory per program in "<program>.ini" of the suite directory.
// A caller may set a one-shot start directory for the next dialog; the dialog shows the
// previous choice of the run in its name field when one of its patterns matches that name; a
// work directory whose file cannot be written is kept for the run, with one warning. Without
// window services (console builds) it returns blank names and the program falls back to the
// typed question.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pelmo {

inline constexpr std::string_view last_directory_warning =
    " ASKNAMQW --W- Cannot change to last work directory";
inline constexpr std::string_view selected_directory_warning =
    " ASKNAMQW --W- Cannot change to selected directory";
inline constexpr std::string_view save_directory_warning =
    " ASKNAMQW --W- Cannot save current work directory";
// The caller's texts cannot hold the chosen directory or file name: both come back blank and
// the caller asks by name (cutting them would name another file).
inline constexpr std::string_view long_path_warning =
    " ASKNAMQW --W- Selected path too long for the program";
inline constexpr std::string_view read_only_text = "Readonly was requested";

// The longest chosen path the dialog keeps (its file-name buffer).
inline constexpr std::size_t dialog_path_length = 512;

// Where the work-directory file lives. program: the suite directory $PELMO (trailing blanks
// dropped; "C:\PELMO\" when blank), which must exist. desk: always "C:\PELMO\" (the
// variable not consulted), created when missing before the save. short_suite (peak): $PELMO
// cut to its first 20 characters, the file opened with status unknown (created empty when
// missing, in a suite directory that exists).
enum class WorkDirectoryRule { program, desk, short_suite };

// Characters of $PELMO the short_suite rule keeps.
inline constexpr std::size_t short_suite_length = 20;

// How a program's dialog differs from the suite's: the default extension, the display text of
// a filter ("PDB files (*.pdb)" as given, or joined as "PDB files(*.pdb)": the description
// without its blanks before the bracket) and the read-only line (with its leading blank or
// without it).
struct FileDialogStyle {
  std::string default_extension = "txt";
  bool joined_descriptions = false;
  bool indented_read_only_line = true;
};

// The one-shot start directory: with flag −1 and a non-blank text the next dialog starts there
// once (a remembered directory is then entered only when that one cannot be) and the flag
// becomes 0. Programs set a blank text and flag 0 at start-up.
struct OneShotDirectory {
  std::string text = std::string(256, ' ');
  int flag = 0;
};
// The process's one-shot start directory.
OneShotDirectory& asknamqw_start_directory();

// The dialog's filter list from the caller's text: items split at "," and ";" outside
// parentheses, blank items dropped; they alternate description and pattern. Joined
// descriptions lose the blanks before their bracket.
std::vector<std::string> dialog_filters(std::string_view filter, bool joined_descriptions = false);
// A chosen path split after its last "/" (or "\"): directory with its separator, file name.
std::pair<std::string, std::string> split_chosen_path(std::string_view path);
// The work-directory file of a program word: the suite directory of the rule, "\", the word
// without surrounding blanks and ".ini", as a path of this system.
std::string work_directory_file(std::string_view program_word,
                                WorkDirectoryRule rule = WorkDirectoryRule::program);

// Asks for an input file through the file-open dialog, starting in the directory last used by
// the program; on a choice the directory (ending with "/") becomes the current directory and
// is saved. The file name is blank when nothing was chosen; the console form blanks both
// (keeping their lengths) and does nothing else.
void asknamqw(int unit, std::string_view program_word, std::string_view prompt,
              std::string_view filter, std::string_view status_word, std::string& directory,
              std::string& file_name, WorkDirectoryRule rule = WorkDirectoryRule::program,
              const FileDialogStyle& style = {});

}  // namespace pelmo
