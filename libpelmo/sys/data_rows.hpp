// The rows of the suite's number files (curves, tables, intensity files) as every reader of
// them sees them: words cut by the separators blank, comma and semicolon, numbers glued by
// fixed-width fields taken apart, and the one rule for what a line is. A line of at least two
// words that are all numbers is a data row wherever it stands, also when a number in it is
// not finite ("nan", "-inf", "1e400"): such a row is refused with its line and value, never
// taken for a header line, so that no reader drops the points around it without a word.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sys/fixed_text.hpp"   // for is_blank_char
#include "sys/number_text.hpp"  // for sign_follows_digit, glued_numbers, parse_real

namespace pelmo::detail {

// Characters of a line buffer of the loaders (longer lines are cut).
inline constexpr std::size_t curve_line_length = 1024;
// The separators of the words of a curve file.
inline constexpr std::string_view curve_separators = " ,;";

// s, I and σ of one point (σ stays 0 for two columns).
using PointValues = std::array<double, 3>;

// The words of one line: their number, whether every one is a number, the first three values.
struct LineWords {
  int count = 0;
  bool all_numbers = true;
  bool all_numbers_or_non_finite = true;  // words like "nan", "-inf" or "1e400" count as well
  PointValues first{};
};

// What a character is to the word cutting of a curve file: part of a word, a blank (soft
// separator) or a comma or semicolon (hard separator).
enum class CharClass : unsigned char { word, blank, hard };

// The class of every character, looked up instead of compared: the loaders cut every
// character of a file.
inline constexpr std::array<CharClass, 256> curve_char_classes = [] {
  std::array<CharClass, 256> classes{};
  for (int c = 0; c < 256; ++c) {
    const char ch = static_cast<char>(c);
    classes[static_cast<std::size_t>(c)] = ch == ',' || ch == ';' ? CharClass::hard
                                           : is_blank_char(ch)    ? CharClass::blank
                                                                  : CharClass::word;
  }
  return classes;
}();

inline CharClass curve_char_class(char c) {
  return curve_char_classes[static_cast<unsigned char>(c)];
}

// Calls on_word(word) for each word of the line, cut as the word taker r02tnw1 cuts with the
// delimiters " ,;": blanks soft, a comma or semicolon hard, so that two hard separators hold
// an empty word between them and a line ending in one ends with an empty word; a word of
// numbers glued together by fixed-width fields comes as its numbers (glued_numbers); stops when
// on_word returns false. Scanned in place: the loaders cut every line of a file, and the
// general taker, which rebuilds its delimiter lists at each call, took three quarters of the
// loading time of a 2048-point curve (curve_files_bench).
template <typename OnWord>
void for_each_word(std::string_view line, OnWord on_word) {
  const std::size_t n = line.size();
  std::size_t k = 0;
  bool after_hard = false;  // a hard separator with no word after it yet
  for (;;) {
    while (k < n && curve_char_class(line[k]) == CharClass::blank) ++k;
    if (k == n) {
      if (after_hard) on_word(std::string_view{});
      return;
    }
    if (curve_char_class(line[k]) == CharClass::hard) {
      // A hard separator at the start or right after another one: an empty word before it.
      if (!on_word(std::string_view{})) return;
      after_hard = true;
      ++k;
      continue;
    }
    const std::size_t begin = k;
    while (k < n && curve_char_class(line[k]) == CharClass::word) ++k;
    const std::string_view word = line.substr(begin, k - begin);
    // A file written with fixed-width fields that a sign filled: its glued numbers apart.
    const std::vector<std::string_view> numbers =
        sign_follows_digit(word) ? glued_numbers(word) : std::vector<std::string_view>{};
    if (numbers.empty()) {
      if (!on_word(word)) return;
    } else {
      for (std::string_view number : numbers)
        if (!on_word(number)) return;
    }
    // A hard separator behind the word (after blanks or not) is the word's own end.
    while (k < n && curve_char_class(line[k]) == CharClass::blank) ++k;
    after_hard = k < n && curve_char_class(line[k]) == CharClass::hard;
    if (after_hard) ++k;
  }
}

// Cuts a line into words by the curve separators and converts each (a word longer than the
// word buffer, or an empty word between two hard separators, is not a number).
LineWords split_line(std::string_view line, std::size_t word_limit);

// A numeric line: at least two words, all numbers.
inline bool is_numeric_line(const LineWords& words) {
  return words.count >= 2 && words.all_numbers;
}

// A data row: at least two words, each a number or one that is not finite ("nan", "inf",
// "1e400"). Such a row is data wherever it stands, never a header line: one with a number that
// is not finite is refused (refused_data_row), and it does not end the run of numeric lines
// that finds the block, so the points around it are not taken for header lines either.
inline bool is_block_line(const LineWords& words) {
  return words.count >= 2 && words.all_numbers_or_non_finite;
}

// True for a word that C reads as a number that is not finite (NaN, an infinity, or a value
// beyond the doubles).
bool is_non_finite_word(std::string_view word);

// The largest magnitude of a data value: fits and error estimates sum the squares of the
// intensities and errors of up to thousands of points, and squares of values up to 1e150
// still sum to a double (about 1.8e308) for up to 1e8 points.
inline constexpr double largest_data_value = 1e150;

// Why one value, as written, cannot be data: "<what> <written> is not a finite number" when the
// value is NaN or infinite (or beyond the doubles), "<what> <written> is too large (beyond
// 1e150)" beyond the largest data value; empty for a usable value. The one test of a value
// that every reader of numbers makes, whatever its layout (rows, fixed columns, binary
// records); `value` is the value read from `written`.
std::string unusable_value_reason(std::string_view what, std::string_view written, double value);

// The reason as a refusal naming the file and the line (1-based): " Error: <file>: line <n>:
// <reason>"; empty for an empty reason.
std::string refusal_at_line(std::string_view file_name, std::size_t line_number,
                            const std::string& reason);

// The refusal of a data row whose s, intensity or error (the first `wanted` words; columns beyond
// the third are named by their number, "column 4") is NaN, infinite or beyond the largest data
// value, naming the file, the line (1-based) and the value as written: " Error: <file>: line <n>:
// the intensity nan is not a finite number", or "... the intensity 1e308 is too large (beyond
// 1e150)"; empty for a usable row. Taken as a point such a value comes out as a result that is no
// number, and taken as a header line or as the end of the block it drops points without a word.
std::string unusable_point_text(std::string_view line, std::size_t line_number,
                                std::string_view file_name, int wanted);

// The refusal of a row whose first `wanted` words hold a value that cannot be data
// (unusable_value_reason), the words named in order by `names` and those past them "column
// <k>"; as unusable_point_text for the rows of any table.
std::string unusable_row_text(std::string_view line, std::size_t line_number,
                              std::string_view file_name, std::span<const std::string_view> names,
                              int wanted);

// The refusal of the line when it is a data row (is_block_line) whose first `wanted` numbers
// hold one that is not finite or too large (unusable_point_text); empty for any other line.
// The one test every reader makes of a row, wherever the row stands in its file.
std::string refused_data_row(std::string_view line, std::size_t line_number,
                             std::string_view file_name, int wanted, std::size_t word_limit);

// True when a word of the line is numbers glued by fixed-width fields (glued_numbers).
bool holds_glued_numbers(std::string_view line);

// A word as a real: not a number when it is longer than the word buffer or empty.
inline RealParse row_word_value(std::string_view word, std::size_t word_limit) {
  if (word.empty() || word.size() > word_limit) return RealParse{0, c2r_not_a_number, {}};
  return parse_real(word);
}

// The values of the leading words of a row that are finite numbers, up to values.size(); the
// count stored. A word that is no number ends them.
int leading_numbers(std::string_view line, std::span<double> values, std::size_t word_limit);

}  // namespace pelmo::detail
