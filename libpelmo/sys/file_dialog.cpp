// The file-name dialog with work-directory memory. The work-directory file holds one line, the
// directory of the last choice; it is read whether that line ends in "/" or in "\".
#include "sys/file_dialog.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "sys/fixed_text.hpp"       // for trimmed_text, assign_fixed
#include "sys/units.hpp"            // for write_line
#include "sys/window_services.hpp"  // for window_services, suite_directory

namespace pelmo {

namespace {

namespace fs = std::filesystem;

void warn(std::string_view text) {
  say("");
  say(text);
  say("");
}

bool change_directory(std::string_view directory) {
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

bool save_last_directory(const std::string& ini_file, std::string_view directory) {
  std::error_code error;
  fs::create_directories(fs::path(ini_file).parent_path(), error);
  if (error) return false;
  std::ofstream out(ini_file, std::ios::trunc);
  if (!out) return false;
  out << directory << '\n';
  out.flush();
  return static_cast<bool>(out);
}

// The choice shown again by the next call of the run.
std::string& previous_selection() {
  static std::string selection;
  return selection;
}

bool fits(const std::string& target, std::string_view value) {
  return value.size() <= target.size();
}

}  // namespace

std::vector<std::string> dialog_filters(std::string_view filter) {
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
  return items;
}

std::pair<std::string, std::string> split_chosen_path(std::string_view path) {
  const std::size_t separator = path.find_last_of("/\\");
  if (separator == std::string_view::npos) return {"", std::string(path)};
  return {std::string(path.substr(0, separator + 1)), std::string(path.substr(separator + 1))};
}

std::string work_directory_file(std::string_view program_word) {
  return suite_directory() + std::string(trimmed_text(program_word)) + ".ini";
}

void asknamqw(int /*unit*/, std::string_view program_word, std::string_view prompt,
              std::string_view filter, std::string_view /*status_word*/, std::string& directory,
              std::string& file_name) {
  WindowServices* services = window_services();
  if (!services) {
    std::fill(directory.begin(), directory.end(), ' ');
    std::fill(file_name.begin(), file_name.end(), ' ');
    return;
  }
  const bool with_prompt = !trimmed_text(prompt).empty();
  const std::string ini_file = work_directory_file(program_word);
  const std::optional<std::string> last = read_last_directory(ini_file);
  if (last) assign_fixed(directory, *last);
  if ((!last || !change_directory(*last)) && with_prompt) warn(last_directory_warning);
  if (with_prompt) {
    say("");
    std::string line = " ";
    line += trimmed_text(prompt);
    say(line);
    say("");
  }
  std::fill(file_name.begin(), file_name.end(), ' ');
  std::string start_directory;
  if (last && !last->empty()) {
    start_directory = last->substr(0, last->size() - 1);  // without its closing separator
  }
  assign_fixed(directory, start_directory);

  FileDialogRequest request;
  request.title = std::string(prompt);
  request.filters = dialog_filters(filter);
  request.initial_directory =
      start_directory.empty() ? fs::current_path().string() : mapped_path(start_directory);
  request.initial_selection = previous_selection();
  request.default_extension = "txt";
  const std::optional<FileChoice> choice = services->open_file_dialog(request);
  if (!choice) return;
  previous_selection() = choice->path;
  if (choice->read_only) say(" " + std::string(read_only_text));
  const auto [chosen_directory, chosen_name] = split_chosen_path(choice->path);
  if (!fits(directory, chosen_directory) || !fits(file_name, chosen_name)) {
    std::fill(directory.begin(), directory.end(), ' ');
    warn(long_path_warning);
    return;
  }
  if (!change_directory(chosen_directory)) {
    std::fill(directory.begin(), directory.end(), ' ');
    std::fill(file_name.begin(), file_name.end(), ' ');
    warn(selected_directory_warning);
    warn(save_directory_warning);
    return;
  }
  assign_fixed(directory, chosen_directory);
  assign_fixed(file_name, chosen_name);
  if (!save_last_directory(ini_file, chosen_directory)) {
    warn(save_directory_warning);
    return;
  }
  say(" Working directory: " + chosen_directory);
  say(" File to be opened: " + chosen_name);
}

}  // namespace pelmo
