// The file-name dialog with work-directory memory. The work-directory file holds one line, the
// directory of the last choice; it is read whether that line ends in "/" or in "\". PELMO is
// used whole: cut to a fixed length (as a 20-character buffer once did) it would name another
// directory, and the memory would go to a file of that other place.
#include "sys/file_dialog.hpp"

#include <fnmatch.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <system_error>

#include "sys/fixed_text.hpp"       // for trimmed_text, significant_part, assign_fixed
#include "sys/units.hpp"            // for write_line
#include "sys/window_services.hpp"  // for window_services, suite_directory

namespace pelmo {

namespace {

namespace fs = std::filesystem;

// A warning block: a blank line, the message, a blank line, then the window scrolled by three.
void warn(WindowServices& services, std::string_view text) {
  say("");
  say(text);
  say("");
  for (int k = 0; k < 3; ++k) services.scroll_window(console_output_unit);
}

// One report line, then the window scrolled by one.
void report(WindowServices& services, const std::string& line) {
  say(line);
  services.scroll_window(console_output_unit);
}

bool change_directory(std::string_view directory) {
  if (directory.empty()) return false;
  std::error_code error;
  fs::current_path(fs::path(mapped_path(directory)), error);
  return !error;
}

// The last work directory of the program, as its file holds it; nothing when unreadable.
std::optional<std::string> read_last_directory(const std::string& ini_file) {
  std::ifstream in(ini_file);
  std::string line;
  if (!in || !std::getline(in, line)) return std::nullopt;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return std::string(trimmed_text(line));
}

// Saves the directory as the file's one line, reporting as the dialog does; false when the
// file could not be opened or written.
bool save_last_directory(WindowServices& services, const std::string& ini_file,
                         std::string_view directory, WorkDirectoryRule rule) {
  if (rule == WorkDirectoryRule::desk) {
    std::error_code error;
    fs::create_directories(fs::path(ini_file).parent_path(), error);
    if (error) return false;
  }
  std::ofstream out(ini_file, std::ios::trunc);
  if (!out) return false;
  report(services, " Working directory: " + std::string(directory));
  out << directory << '\n';
  out.close();
  return static_cast<bool>(out);
}

// The choice shown again by the next call of the run (the dialog's 512-character buffer).
std::string& previous_selection() {
  static std::string selection;
  return selection;
}

// The work directories of the run whose file could not be written, by that file: the next
// dialog of the run still starts there, and the save warning shows once for each file.
struct KeptDirectory {
  std::string directory;
  bool warned = false;
};
std::map<std::string, KeptDirectory>& kept_directories() {
  static std::map<std::string, KeptDirectory> kept;
  return kept;
}

// The previous choice, when its name matches one of the dialog's patterns (a name of another
// kind would be offered under a filter that does not show it, and read as the wrong kind). A
// pattern of every name ("*.*", "*") counts only as the filter the dialog opens with: behind
// the kinds a dialog names it would let every other kind through (a model file offered by a
// dialog of data files).
std::string selection_for(const std::vector<std::string>& filters) {
  const std::string& previous = previous_selection();
  if (previous.empty() || filters.size() < 2) return previous;
  const std::string name = split_chosen_path(previous).second;
  for (std::size_t k = 1; k < filters.size(); k += 2) {
    // "*.*" is every name, also one without a dot.
    const bool every_name = filters[k] == "*.*" || filters[k] == "*";
    if (every_name && k > 1) continue;
    const std::string pattern = every_name ? "*" : filters[k];
    if (fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD) == 0) return previous;
  }
  return {};
}

bool fits(const std::string& target, std::string_view value) {
  return value.size() <= target.size();
}

// The start directory from the directory argument: without its closing separator when it can
// be entered (or names no parent), else its parent.
std::string start_directory_of(std::string_view directory) {
  std::string start(trimmed_text(directory));
  const std::size_t parent =
      start.size() < 2 ? std::string::npos
                       : std::string_view(start).substr(0, start.size() - 1).find_last_of("/\\");
  if (change_directory(start) || parent == std::string::npos) {
    if (!start.empty()) start.pop_back();
  } else {
    start.resize(parent);
  }
  return start;
}

}  // namespace

OneShotDirectory& asknamqw_start_directory() {
  static OneShotDirectory once;
  return once;
}

std::vector<std::string> dialog_filters(std::string_view filter, bool joined_descriptions) {
  std::vector<std::string> items;
  std::string item;
  int depth = 0;
  auto finish = [&] {
    const std::string_view trimmed = trimmed_text(item);
    if (!trimmed.empty()) items.emplace_back(trimmed);
    item.clear();
  };
  for (char c : filter) {
    if (c == '(') ++depth;
    if (c == ')' && depth > 0) --depth;
    if ((c == ',' || c == ';') && depth == 0) {
      finish();
    } else {
      item += c;
    }
  }
  finish();
  if (joined_descriptions) {
    // Patterns hold no bracket: only descriptions change.
    for (std::string& item : items) {
      const std::size_t bracket = item.find('(');
      if (bracket == std::string::npos) continue;
      item = std::string(significant_part(std::string_view(item).substr(0, bracket))) +
             item.substr(bracket);
    }
  }
  return items;
}

std::pair<std::string, std::string> split_chosen_path(std::string_view path) {
  const std::size_t separator = path.find_last_of("/\\");
  if (separator == std::string_view::npos) return {"", std::string(path)};
  return {std::string(path.substr(0, separator + 1)), std::string(path.substr(separator + 1))};
}

std::string work_directory_file(std::string_view program_word, WorkDirectoryRule rule) {
  constexpr std::string_view windows_suite = "C:\\PELMO\\";
  std::string suite = std::string(windows_suite);
  if (rule == WorkDirectoryRule::program || rule == WorkDirectoryRule::short_suite) {
    const char* pelmo = std::getenv("PELMO");
    std::string_view value = pelmo ? std::string_view(pelmo) : "";
    if (rule == WorkDirectoryRule::short_suite) value = value.substr(0, short_suite_length);
    value = significant_part(value);
    if (!trimmed_text(value).empty()) suite = std::string(value);
  }
  return mapped_work_path(suite + "\\" + std::string(trimmed_text(program_word)) + ".ini");
}

void asknamqw(int /*unit*/, std::string_view program_word, std::string_view prompt,
              std::string_view filter, std::string_view /*status_word*/, std::string& directory,
              std::string& file_name, WorkDirectoryRule rule, const FileDialogStyle& style) {
  WindowServices* services = window_services();
  if (!services) {
    std::fill(directory.begin(), directory.end(), ' ');
    std::fill(file_name.begin(), file_name.end(), ' ');
    return;
  }
  const bool with_prompt = !trimmed_text(prompt).empty();
  const std::string ini_file = work_directory_file(program_word, rule);
  OneShotDirectory& once = asknamqw_start_directory();
  const std::string once_directory(trimmed_text(once.text));
  const bool once_set = once.flag == -1 && !once_directory.empty();

  bool entered = false;
  // Status unknown: a missing file is created (empty, so that nothing is read from it).
  if (rule == WorkDirectoryRule::short_suite && !fs::exists(ini_file)) std::ofstream{ini_file};
  std::optional<std::string> last = read_last_directory(ini_file);
  if (auto kept = kept_directories().find(ini_file); !last && kept != kept_directories().end())
    last = kept->second.directory;
  if (last) {
    assign_fixed(directory, *last);
    entered = (once_set && change_directory(once_directory)) ||
              change_directory(trimmed_text(directory));
  }
  if (!entered) {
    if (with_prompt) warn(*services, last_directory_warning);
    std::fill(directory.begin(), directory.end(), ' ');
  }
  if (with_prompt) {
    say("");
    say(std::string(" ").append(trimmed_text(prompt)));
    say("");
  }
  const std::string start_directory = start_directory_of(directory);
  assign_fixed(directory, start_directory);
  std::fill(file_name.begin(), file_name.end(), ' ');

  FileDialogRequest request;
  request.title = std::string(prompt);
  request.filters = dialog_filters(filter, style.joined_descriptions);
  if (once_set) {
    request.initial_directory = mapped_path(once_directory);
    once.flag = 0;
  } else {
    request.initial_directory =
        start_directory.empty() ? fs::current_path().string() : mapped_path(start_directory);
  }
  request.initial_selection = selection_for(request.filters);
  request.default_extension = style.default_extension;
  const std::optional<FileChoice> choice = services->open_file_dialog(request);
  if (!choice) return;
  std::string path = choice->path.substr(0, choice->path.find('\0'));
  path.resize(std::min(path.size(), dialog_path_length));
  previous_selection() = path;
  if (choice->read_only)
    say(std::string(style.indented_read_only_line ? " " : "").append(read_only_text));
  const auto [chosen_directory, chosen_name] = split_chosen_path(path);
  if (!fits(directory, chosen_directory) || !fits(file_name, chosen_name)) {
    std::fill(directory.begin(), directory.end(), ' ');
    warn(*services, long_path_warning);
    return;
  }
  if (!change_directory(chosen_directory)) {
    std::fill(directory.begin(), directory.end(), ' ');
    std::fill(file_name.begin(), file_name.end(), ' ');
    warn(*services, selected_directory_warning);
    warn(*services, save_directory_warning);
    return;
  }
  assign_fixed(directory, chosen_directory);
  assign_fixed(file_name, chosen_name);
  if (!save_last_directory(*services, ini_file, chosen_directory, rule)) {
    KeptDirectory& kept = kept_directories()[ini_file];
    kept.directory = chosen_directory;
    if (!kept.warned) warn(*services, save_directory_warning);
    kept.warned = true;
    return;
  }
  kept_directories().erase(ini_file);
  report(*services, " File to be opened: " + chosen_name);
}

}  // namespace pelmo
