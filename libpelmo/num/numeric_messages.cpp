// Numbers in the numerical routines' messages and the message writer they share.
#include "num/numeric_messages.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "sys/failure.hpp"
#include "sys/messages.hpp"
#if __has_include("sys/line_input.hpp")
#include "sys/line_input.hpp"  // for pause
#define PELMO_HAS_PAUSE 1
#endif

namespace pelmo::detail {

std::string message_number(double x, int integer_digits, int fraction_digits) {
  // Format code 1 of the converter: fixed form when |x| >= 0.1 and its integer part fits in
  // the I + F significant digits, otherwise I integer digits and a minimal exponent.
  const int significant = std::clamp(integer_digits + fraction_digits, 1, 16);
  if (!std::isfinite(x)) return x != x ? "NaN" : (x < 0 ? "-Infinity" : "Infinity");
  if (std::fabs(x) < 2.2250738585072014e-308) return "0.0";
  char buffer[64];
  auto done = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(x),
                            std::chars_format::scientific, significant - 1);
  std::string scientific(buffer, done.ptr);
  std::size_t e_pos = scientific.find('e');
  std::string digits;
  for (std::size_t i = 0; i < e_pos; ++i) {
    if (scientific[i] != '.') digits += scientific[i];
  }
  const int exponent = std::atoi(scientific.c_str() + e_pos + 1) + 1;  // |x| = 0.d1d2... 10^e
  std::string text = x < 0 ? "-" : "";
  if (exponent >= 0 && exponent <= significant) {
    if (exponent == 0) text += "0";
    text += digits.substr(0, exponent);
    text += ".";
    text += digits.substr(exponent);
  } else {
    const int lead = std::clamp(integer_digits, 1, significant);
    text += digits.substr(0, lead);
    text += ".";
    text += digits.substr(lead);
    int shown = exponent - lead;
    if (shown != 0) text += (shown < 0 ? "e-" : "e+") + std::to_string(std::abs(shown));
  }
  return text;
}

void print_message_lines(std::initializer_list<std::string_view> lines) {
  for (std::string_view line : lines) i05mes(line.substr(0, 80));  // 80-character lines
}

void pause_with(std::string_view text) {
#ifdef PELMO_HAS_PAUSE
  pause(text);
#else
  fail("PAUSE ", text);
#endif
}

}  // namespace pelmo::detail
