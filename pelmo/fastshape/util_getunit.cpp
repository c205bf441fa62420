// Unit numbers and file status bits. The permission test reads the mode bits only (octal 0444
// for reading, 0222 for writing), as the program's input check expects.
#include "util_getunit.hpp"

#include <sys/stat.h>

#include <string>

#include "sys/units.hpp"  // for unit_is_open, flush_unit
#include "util_die.hpp"   // for trim_trailing

namespace pelmo::fastshape {
namespace {

// Units above this number are never handed out by a run that takes them one at a time.
constexpr int highest_flushed_unit = 256;

}  // namespace

int util_getunit() {
  int unit = 1;
  while (unit_is_open(unit)) ++unit;
  return unit;
}

void util_flush(std::optional<int> unit) {
  if (unit) {
    flush_unit(*unit);
    return;
  }
  flush_unit(console_output_unit);
  for (int u = 1; u <= highest_flushed_unit; ++u) {
    if (u != console_input_unit && u != console_output_unit && unit_is_open(u)) flush_unit(u);
  }
}

file_status_flags file_status(std::string_view path) {
  const std::string name(trim_trailing(path));
  struct stat info{};
  if (name.empty() || ::stat(name.c_str(), &info) != 0) return {};
  file_status_flags flags;
  flags.readable = (info.st_mode & 0444) != 0;
  flags.writable = (info.st_mode & 0222) != 0;
  flags.directory = (info.st_mode & 0040000) != 0;
  return flags;
}

bool is_readable(std::string_view path) { return file_status(path).readable; }

bool is_directory(std::string_view path) { return file_status(path).directory; }

}  // namespace pelmo::fastshape
