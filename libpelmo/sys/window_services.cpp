// The installed window services and the file names of the window programs on this system.
#include "sys/window_services.hpp"

#include <cctype>
#include <cerrno>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include <unistd.h>

#include "sys/fixed_text.hpp"  // for trimmed_text
#include "sys/shell.hpp"       // for detail::running_program_file

namespace pelmo {

namespace {

WindowServices*& installed_services() {
  static WindowServices* services = nullptr;
  return services;
}

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}


// The user's own folder for the suite's working files; empty when there is no home to put it in.
std::filesystem::path user_work_directory() {
  const char* data_home = std::getenv("XDG_DATA_HOME");
  if (data_home && *data_home == '/') return std::filesystem::path(data_home) / "pelmo";
  const char* home = std::getenv("HOME");
  if (home && *home == '/') return std::filesystem::path(home) / ".local/share/pelmo";
  return {};
}

// Whether this user is refused the file: an existing file or an existing folder for a new one
// that does not let the user write (a folder that does not exist yet refuses nothing here:
// the programs make it or say they cannot).
bool write_refused(const std::filesystem::path& file) {
  std::error_code error;
  const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : ".";
  const std::filesystem::path& target = std::filesystem::exists(file, error) ? file : folder;
  if (!std::filesystem::exists(target, error)) return false;
  return ::access(target.c_str(), W_OK) != 0 && (errno == EACCES || errno == EROFS || errno == EPERM);
}

}  // namespace

static int& generation() {
  static int count = 0;
  return count;
}

void install_window_services(WindowServices* services) {
  installed_services() = services;
  ++generation();
}

int window_services_generation() { return generation(); }

WindowServices* window_services() { return installed_services(); }

std::string suite_directory() {
  const char* pelmo = std::getenv("PELMO");
  std::string dir(trimmed_text(pelmo ? std::string_view(pelmo) : std::string_view()));
  if (dir.empty()) {
    // The programs, their help texts and data files stand together: in the build tree's bin
    // folder and in an install's bin folder alike.
    const std::filesystem::path own = detail::running_program_file();
    dir = own.has_parent_path() ? own.parent_path().string() : std::string(".");
  }
  for (char& c : dir)
    if (c == '\\') c = '/';
  if (dir.back() != '/') dir += '/';
  return dir;
}

std::string suite_file(std::string_view name) { return suite_directory() + std::string(name); }

std::string missing_file_text(std::string_view message, const std::string& path) {
  const std::filesystem::path file(path);
  std::string text(message);
  if (path.empty()) return text;
  text += ": ";
  text += file.filename().string();
  if (file.has_parent_path()) text += " in " + file.parent_path().string();
  return text;
}

std::string mapped_path(std::string_view path) {
  // The programs name their suite files under "c:\Pelmo\" (the Windows install); here that
  // directory is the suite directory.
  constexpr std::string_view windows_suite = "c:\\pelmo";
  std::string result;
  if (path.size() >= windows_suite.size() &&
      equal_ignoring_case(path.substr(0, 2), "c:") &&
      equal_ignoring_case(path.substr(3, 5), "pelmo") &&
      (path[2] == '\\' || path[2] == '/') &&
      (path.size() == windows_suite.size() || path[8] == '\\' || path[8] == '/')) {
    result = suite_directory();
    path.remove_prefix(std::min(path.size(), windows_suite.size() + 1));
  }
  result += path;
  for (char& c : result)
    if (c == '\\') c = '/';
  return result;
}


std::string mapped_work_path(std::string_view path) {
  const std::string mapped = mapped_path(path);
  const std::filesystem::path file(mapped);
  const std::filesystem::path suite(suite_directory());
  if (file.parent_path().lexically_normal() != suite.parent_path().lexically_normal() ||
      !write_refused(file))
    return mapped;
  const std::filesystem::path own = user_work_directory();
  if (own.empty()) return mapped;
  std::error_code error;
  std::filesystem::create_directories(own, error);
  if (error) return mapped;
  return (own / file.filename()).string();
}

}  // namespace pelmo
