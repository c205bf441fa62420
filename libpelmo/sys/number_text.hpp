// Texts to numbers as the suite reads answers, command-line words and data fields: reals in
// the suite's syntax ("1.5-3" is 1.5e-3, "D" for "E", blanks anywhere ignored) converted
// correctly rounded, integers with their own checks, lists of reals and single digits.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

namespace pelmo {

// Statuses of r02c2r1.
inline constexpr int c2r_converted = 0;
inline constexpr int c2r_empty = 2;
inline constexpr int c2r_not_a_number = -1;
inline constexpr int c2r_lone_sign = -2;
// Statuses of r02c2i1 besides 0 and 2.
inline constexpr int c2i_not_integer = 1;  // a point, an exponent or a cut fraction
inline constexpr int c2i_not_a_number = -1;
inline constexpr int c2i_overflow = -2;  // too many digits, or beyond 2147483647
inline constexpr int c2i_no_digit = -3;
inline constexpr int c2i_below_one = -4;
// A status below this on entry asks the converters to print their diagnostics.
inline constexpr int c2x_message_request = -9;

// Converts a text (its first 256 characters, blanks removed) to a double, correctly rounded;
// status 0, 2 for a blank text (result 0), -2 for a lone sign, -1 when it is not a number or
// out of the range of finite doubles (in: a value below -9 prints the reason).
double r02c2r1(std::string_view text, int& status);

// Converts a text (its first 32 characters, blanks removed) to a 32-bit integer; status 0, 2
// for a blank text, 1 when it came through the real path (point or exponent; the fraction
// is truncated), -1 to -4 for the failures above (in: a value below -9 prints the reason).
int r02c2i1(std::string_view text, int& status);

// Reads `wanted` reals from the words of a text (delimiters blank, comma, semicolon) into
// values; status 0, -1 for too few words, -2 for a word that is not a number, -3 for a blank
// text, -4 for wanted below 1; count is the number stored.
void r02c2ra1(std::string_view text, std::span<double> values, int wanted, int& count,
              int& status);

// The value 0 to 9 of the characters "0" to "9", -1 for any other character.
int r02c2d1(char c);

// Outcome of parse_real: the value, the status of r02c2r1 and, for a failure, the reason
// text that follows "R02C2R1" in the message.
struct RealParse {
  double value = 0;
  int status = 0;
  std::string_view reason;
};

// The conversion of r02c2r1 without messages.
RealParse parse_real(std::string_view text);

// True when the character at k (k >= 1) is a sign right after a digit: the one place where a
// fixed-width field filled by its sign meets the number before it without a blank
// ("0.50564E+00-0.16736E-04").
inline bool sign_after_digit(std::string_view word, std::size_t k) {
  return (word[k] == '-' || word[k] == '+') && word[k - 1] >= '0' && word[k - 1] <= '9';
}

// True when a sign follows a digit somewhere in the word. A quick test before glued_numbers.
inline bool sign_follows_digit(std::string_view word) {
  for (std::size_t k = 1; k < word.size(); ++k) {
    if (sign_after_digit(word, k)) return true;
  }
  return false;
}

// The numbers of a word in which fixed-width fields were written without a blank between
// them: the word is cut before each sign that follows a digit, and neighbouring pieces are
// joined again, from the left and as many as possible, while they read as one number (so
// "0.10000-149", an exponent written without its letter, stays whole). Every number must read
// and hold a decimal point, as a written real field does; otherwise, and for a word that is a
// number itself, the result is empty. The pieces are views into the word.
std::vector<std::string_view> glued_numbers(std::string_view word);

}  // namespace pelmo
