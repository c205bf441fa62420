// Text helpers of guinfit, which does not link libpelmo: the line reduction and number-line
// rules of the curve readers, word splitting, and a small number formatter giving the printf
// conversions g, f and e (built on std::to_chars, which follows them) with "nan" for every NaN.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pelmo::guinfit {

// The line from its first character that is not a space up to, not including, the first "!"
// from there on; a line of spaces (or one that starts with "!") becomes empty.
std::string trimline(std::string_view line);
// The numbers at the start of a line, read from the left up to the first word that is not a
// number in fixed or exponent notation (words are separated by white space). With
// non_finite, the words "nan", "inf" and "infinity" (any case, with a sign) count as numbers
// too: the curve readers keep such a row in its place instead of ending the block there.
std::vector<double> leading_numbers(std::string_view line, bool non_finite = false);
// Whether the line consists of numbers only, separated by white space, up to its end; the
// count of its numbers is then its width (0 when it is not a number line or is empty).
// non_finite as for leading_numbers.
bool is_number_line(std::string_view line, std::size_t* width = nullptr, bool non_finite = false);
// The words of a text separated by blanks (spaces and tabs).
std::vector<std::string> blank_separated_words(std::string_view text);
// The word that starts at the first non-blank character after the first occurrence of the
// label and ends before the next blank or the line end; empty when the label is absent or
// nothing follows it.
std::string valueafter(std::string_view line, std::string_view label);

// A number in general notation with `digits` significant digits (printf conversion g).
std::string format_general(double value, int digits);
// A number in fixed notation with `decimals` decimals, rounded to nearest (printf conversion f).
std::string format_fixed(double value, int decimals);
// A number in exponent notation with `decimals` mantissa decimals (printf conversion e).
std::string format_exponent(double value, int decimals);
// The text right-aligned in a field of `width` characters; a longer text is kept whole.
std::string align_right(std::string_view text, std::size_t width);
// The text left-aligned in a field of `width` characters; a longer text is kept whole.
std::string align_left(std::string_view text, std::size_t width);

}  // namespace pelmo::guinfit
