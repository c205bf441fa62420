// In-process directory listing by wildcard pattern and removal of named files.
#include "sys/directory.hpp"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "sys/run_inputs.hpp"  // for note_named_file

namespace pelmo {

bool wildcard_match(std::string_view pattern, std::string_view name) {
  // Greedy match with one back-track point: the position after the last "*".
  std::size_t p = 0, n = 0;
  std::size_t star = std::string_view::npos, star_name = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      star_name = n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++star_name;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

std::vector<std::string> list_matching_files(std::string_view pattern) {
  namespace fs = std::filesystem;
  const std::size_t slash = pattern.find_last_of("/\\");
  const std::string prefix(slash == std::string_view::npos ? "" : pattern.substr(0, slash + 1));
  const std::string_view name_pattern =
      slash == std::string_view::npos ? pattern : pattern.substr(slash + 1);
  const bool show_hidden = !name_pattern.empty() && name_pattern.front() == '.';
  std::vector<std::string> names;
  std::error_code error;
  fs::directory_iterator entries(prefix.empty() ? fs::path(".") : fs::path(prefix), error);
  if (error) return names;
  for (const fs::directory_entry& entry : entries) {
    const std::string name = entry.path().filename().string();
    if (name.front() == '.' && !show_hidden) continue;
    if (wildcard_match(name_pattern, name)) names.push_back(prefix + name);
  }
  // The files a run lists are the ones it goes on to read: none is written under another name.
  for (const std::string& name : names) note_named_file(name);
  std::sort(names.begin(), names.end());
  return names;
}

int delete_files(std::span<const std::string> paths) {
  int first_error = 0;
  for (const std::string& path : paths) {
    std::error_code error;
    // A directory, even an empty one, is not a file to remove (rm without -r keeps it too).
    if (std::filesystem::is_directory(std::filesystem::symlink_status(path, error)))
      error = std::make_error_code(std::errc::is_a_directory);
    else
      std::filesystem::remove(path, error);
    if (error && first_error == 0) first_error = error.value();
  }
  return first_error;
}

}  // namespace pelmo
