// The pieces the numerical routines build their message lines from: a number in the suite's
// real-to-text form, the message writer for one or several lines and the fatal stop after a
// message.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace pelmo::detail {

// A real as the suite's real-to-text converter writes it in format code 1 with integer width
// integer_digits and fraction width fraction_digits, trailing blanks removed (-3.000, 1.235e-2).
std::string message_number(double x, int integer_digits, int fraction_digits);
// Each line through i05mes (one leading blank each), cut at 80 characters.
void print_message_lines(std::initializer_list<std::string_view> lines);
// The suite's pause with a text: returns on "go" or a blank answer, otherwise stops.
void pause_with(std::string_view text);

}  // namespace pelmo::detail
