// Status files: two or three text lines, written through the record layer.
#include "sys/status_file.hpp"

#include <initializer_list>

#include "sys/fixed_text.hpp"  // for printable_text
#include "sys/format.hpp"      // for write_formatted
#include "sys/units.hpp"       // for open_unit, close_unit

namespace pelmo {
namespace {

// Asks nothing about files that failed earlier; only the status-line and normal-status writers
// make that check before they open the unit.
bool write_lines(const std::string& path, std::initializer_list<std::string_view> lines) {
  OpenSpec spec;
  spec.status = FileStatus::replace;
  if (open_unit(status_file_unit, path, spec) != 0) return false;
  bool ok = true;
  for (std::string_view line : lines) {
    // The write stands left of && so that later lines are still tried after one fails, while ok
    // stays false.
    ok = write_formatted(status_file_unit, "(A)", {line}) == 0 && ok;
  }
  // Closing comes first in the test, so the unit is released even after a failed write.
  return close_unit(status_file_unit) == 0 && ok;
}

}  // namespace

bool write_status_lines(const std::string& path, std::span<const std::string> lines) {
  stop_if_a_file_was_not_written();
  OpenSpec spec;
  spec.status = FileStatus::replace;
  if (open_unit(status_file_unit, path, spec) != 0) return false;
  bool ok = true;
  for (const std::string& line : lines) {
    ok = write_formatted(status_file_unit, "(A)", {line}) == 0 && ok;
  }
  return close_unit(status_file_unit) == 0 && ok;
}

bool write_normal_status(const std::string& path) {
  stop_if_a_file_was_not_written();
  // The empty second line gives this file two records, as a fatal status has.
  return write_lines(path, {" Normal termination", ""});
}

bool write_fatal_status(const std::string& path, std::string_view program,
                        std::string_view message, std::size_t width) {
  return write_fatal_status(path, program, message, width, FatalLayout{});
}

bool write_fatal_status(const std::string& path, std::string_view program,
                        std::string_view message, std::size_t width, const FatalLayout& layout) {
  std::string text = printable_text(message.substr(0, width));
  if (layout.full_width) {
    // With width 8, "abc" gets five blanks here; without full_width a wholly blank message becomes
    // an empty line.
    text.resize(width, ' ');
  } else {
    while (!text.empty() && text.back() == ' ') text.pop_back();
  }
  std::string first(" ");
  first.append(program).append(" --E- Fatal error running the program");
  if (layout.free_format) {
    // Added after the padding, so a full-width message line holds width + 1 characters.
    first.insert(0, 1, ' ');
    text.insert(0, 1, ' ');
  }
  return write_lines(path, {first, text});
}

}  // namespace pelmo
