// Message lines and the input/output error line.
#include "sys/messages.hpp"

#include <algorithm>

#include "sys/fixed_text.hpp"
#include "sys/format.hpp"  // for write_formatted
#include "sys/units.hpp"

namespace pelmo {

namespace {

// Writes " " + text cut to `keep` characters, without trailing blanks, on the console output.
int write_message(std::string_view text, std::size_t keep) {
  std::string line = " ";
  // The limit counts the text alone, so with the leading blank a line reaches keep + 1 characters.
  line += text.substr(0, keep);
  return write_formatted(console_output_unit, "( A )", {significant_part(line)});
}

}  // namespace

void i05mes(std::string_view text) {
  int status = write_message(text, 255);
  // No loop can arise when the unit keeps failing: z01err1 writes through i05mes2, which only
  // returns its status, and z01err1 drops it.
  if (status != io_success) z01err1("I05MES", status);
}

int i05mes2(std::string_view text) { return write_message(text, 79); }

std::string status_code_text(int code) { return "Error code: {" + std::to_string(code) + "}"; }

int s_error(int code, std::string& text, int& length) {
  assign_fixed(text, status_code_text(code));
  // Measured after the text was cut or padded, so it never exceeds the caller's size.
  length = static_cast<int>(significant_length(text));
  return length;
}

std::string io_error_line(std::string_view routine, int status) {
  std::string line(10, '-');
  std::string_view name = significant_part(routine);
  if (line.size() < name.size()) line.resize(name.size(), '-');
  line.replace(0, name.size(), name);
  // A name of ten or more characters fills the line, so one more place is made for the blank.
  if (line.size() < name.size() + 1) line.resize(name.size() + 1);
  line[name.size()] = ' ';
  const std::size_t tag_column = std::max<std::size_t>(name.size() + 2, 10);  // 1-based
  // For "I05RSL" and status 5 the tag column is 10: the line is cut to "I05RSL --" and ends as
  // "I05RSL ---E- Error code: {5}."
  line.resize(tag_column - 1, ' ');
  line += "-E- " + status_code_text(status) + ".";
  if (line.size() > 80) line.resize(80);
  return line;
}

void z01err1(std::string_view routine, int status) { i05mes2(io_error_line(routine, status)); }

}  // namespace pelmo
