// The installed window services and the file names of the window programs on this system.
#include "sys/window_services.hpp"

#include <cctype>
#include <algorithm>
#include <cstdlib>

#include "sys/fixed_text.hpp"  // for trimmed_text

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
    const char* home = std::getenv("HOME");
    dir = std::string(home ? home : "") + "/.local/share/pelmo/";
  }
  for (char& c : dir)
    if (c == '\\') c = '/';
  if (dir.back() != '/') dir += '/';
  return dir;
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

}  // namespace pelmo
