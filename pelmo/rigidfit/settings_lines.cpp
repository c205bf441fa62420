// Screen and log lines through the library's caption writers and the record layer.
#include "settings_lines.hpp"

#include <cstring>

#include "sys/captions.hpp"       // for outcstr, outinum, outdnum
#include "sys/failure.hpp"        // for fail
#include "sys/number_format.hpp"  // for r02i2c1
#include "sys/units.hpp"          // for open_unit, close_unit, discard_unit, write_line

namespace pelmo::rigidfit {
namespace {

// Calls `write` once per chosen unit, the screen before the log. With `To::both` and a closed log
// the screen still gets its line.
template <class Write>
void to_units(To to, bool log_open, Write write) {
  if (to != To::log) write(console_output_unit);
  if (to != To::screen && log_open) write(log_unit);
}

std::string integer_text(int value) {
  // `r02i2c1` fills this blank 32-character buffer and sets `length`; only that many characters
  // are kept, and a negative length counts as 0, giving an empty text.
  std::string text(32, ' ');
  int length = 0, status = 0;
  r02i2c1(value, text, length, status);
  return text.substr(0, static_cast<std::size_t>(std::max(length, 0)));
}

}  // namespace

void RunReport::open_log(const std::string& name, bool append) {
  OpenSpec spec;
  spec.status = append ? FileStatus::unknown : FileStatus::replace;
  spec.position = append ? FilePosition::append : FilePosition::rewind;
  spec.role = FileRole::log;
  if (const int status = open_unit(log_unit, name, spec); status != io_success)
    fail(cannot_write_caption, name, ": ", std::strerror(status));
  // Set only once the unit is open, since this flag alone lets lines through to the log and makes
  // the destructor release the unit.
  log_open_ = true;
}

bool RunReport::close_log() {
  if (!log_open_) return true;
  // Cleared before closing, so that even after a failed close the destructor does not discard the
  // unit again.
  log_open_ = false;
  return close_unit(log_unit) == io_success;
}

RunReport::~RunReport() {
  if (log_open_) discard_unit(log_unit);
}

void RunReport::line(To to, std::string_view text) {
  to_units(to, log_open_, [&](int unit) { write_line(unit, text); });
}

void RunReport::text(To to, std::string_view label, std::string_view value) {
  to_units(to, log_open_, [&](int unit) { outcstr(unit, label, value); });
}

void RunReport::integer(To to, std::string_view label, int value) {
  to_units(to, log_open_, [&](int unit) { outinum(unit, label, value); });
}

void RunReport::real(To to, std::string_view label, double value) {
  to_units(to, log_open_, [&](int unit) { outdnum(unit, label, value); });
}

void RunReport::list(To to, std::initializer_list<FormatValue> values) {
  const std::string text = list_directed_text(values);
  line(to, text);
}

void RunReport::formatted(To to, std::string_view format,
                          std::initializer_list<FormatValue> values) {
  const std::string text = format_text(format, values);
  line(to, text);
}

std::string ordinal(int i) {
  const int last = i % 10;
  // The teens must be tested before the last digit: 12 ends in 2 but gives "12th", while 22 gives
  // "22nd".
  const bool teen = i % 100 >= 11 && i % 100 <= 13;
  const char* suffix = teen || last > 3 || last == 0 ? "th" : last == 1 ? "st" : last == 2 ? "nd" : "rd";
  return std::to_string(i) + suffix;
}

std::string computation_mode(std::string_view answer) {
  const std::size_t first = answer.find_first_not_of(' ');
  // A blank answer has no first letter, so `npos` is ruled out before indexing and the mode
  // becomes User. Both results are padded to eight characters.
  const bool expert = first != std::string_view::npos && (answer[first] == 'E' || answer[first] == 'e');
  return expert ? "Expert  " : "User    ";
}

// Writes straight to `unit` without checking `log_open_`, unlike the `RunReport` lines. With 1,
// "-" and 3 the value is "1-3".
void wrline(int unit, std::string_view label, int first, std::string_view join, int second) {
  std::string value = integer_text(first);
  value.append(join).append(integer_text(second));
  outcstr(unit, label, value);
}

}  // namespace pelmo::rigidfit
