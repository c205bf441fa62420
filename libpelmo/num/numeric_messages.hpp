// The pieces the numerical routines build their message lines from: a number converted by the
// suite's real-to-text converter, the message writer for one or several lines and the pause.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

namespace pelmo::detail {

// A real as r02r2c1 writes it in layout code 1 with integer width integer_digits and fraction
// width fraction_digits into a text of `width` characters, trailing blanks removed (-3.000,
// 1.235e-2); single_precision selects the single-precision digit limits.
std::string message_number(double x, int integer_digits, int fraction_digits,
                           std::size_t width = 32, bool single_precision = false);
// Each line through i05mes (one leading blank each), cut at 80 characters.
void print_message_lines(std::initializer_list<std::string_view> lines);

}  // namespace pelmo::detail
