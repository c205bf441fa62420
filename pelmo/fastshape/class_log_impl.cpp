// The log object: its line layout and its two outputs.
#include "class_log_impl.hpp"

#include "sys/format.hpp"    // for format_text
#include "sys/units.hpp"     // for open_unit, write_line, console_err
#include "util_date.hpp"     // for util_date, util_time
#include "util_die.hpp"      // for trim_trailing, padded
#include "util_getunit.hpp"  // for util_getunit, util_flush

#include <ostream>

namespace pelmo::fastshape {
namespace {

// A key of 10 characters is followed by one blank and 39 stops, which makes 50 columns, so the
// text of an entry starts in column 54. A key longer than 49 characters pushes the separator to
// the right.
constexpr std::size_t key_column = 49;

std::string now_text() { return util_date() + ", " + util_time(); }

}  // namespace

std::string log_entry_line(std::string_view key, std::string_view text) {
  std::string line(key);
  line += ' ';
  // The comparison guards the unsigned subtraction, which would wrap round to a huge count for a
  // key longer than 49.
  if (key.size() < key_column) line.append(key_column - key.size(), '.');
  line += " : ";
  line += text;
  return std::string(trim_trailing(line));
}

// A log that was not closed has its unit discarded, without a "Log closed" entry. After close()
// the unit is -1 and nothing happens here.
log::~log() {
  if (unit_ != -1) discard_unit(unit_);
}

void log::open(std::string_view file_name, const log_kind& kind, bool quiet) {
  file_name_ = padded(file_name, 255);
  kind_ = kind;
  quiet_ = quiet;
  const int unit = util_getunit();
  const std::string name(trim_trailing(file_name_));
  OpenSpec spec;
  spec.status = FileStatus::replace;
  spec.role = FileRole::log;
  if (open_unit(unit, name, spec) == 0) {
    unit_ = unit;
  } else {
    // -1 means no file; emit, close and the destructor test for it before they touch the unit.
    unit_ = -1;
    console_err() << " log: cannot create the log file " << name << "; logging to the console only\n";
  }
  write("fastshape", fastshape_version);
  write("Log opened", now_text());
}

// The entry goes out while the unit is still open. Resetting the unit to -1 then keeps the
// destructor from discarding a unit that is already closed.
void log::close() {
  write("Log closed", now_text());
  if (unit_ != -1) close_unit(unit_);
  unit_ = -1;
}

void log::emit(std::string_view line) const {
  if (!quiet_) write_line(console_output_unit, line);
  if (unit_ != -1) write_line(unit_, line);
  util_flush();
}

void log::write(std::string_view key, std::string_view text) const {
  emit(log_entry_line(key, text));
}

void log::write_real(std::string_view key, double x) const {
  write(key, trim_leading(format_text("(G12.3)", {x})));
}

void log::write_real4(std::string_view key, float x) const {
  write(key, trim_leading(format_text("(G12.3)", {x})));
}

void log::write_integer(std::string_view key, int n) const {
  // Twelve columns are enough for a 32-bit integer with its sign, since -2147483648 takes 11.
  write(key, trim_leading(format_text("(I12)", {n})));
}

void log::write_logical(std::string_view key, bool flag) const { write(key, flag ? "yes" : "no"); }

void log::message(std::string_view text) const { emit(trim_trailing(text)); }

}  // namespace pelmo::fastshape
