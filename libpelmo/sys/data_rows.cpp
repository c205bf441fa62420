// The rows of the suite's number files: word cutting after the rule of the word taker r02tnw1
// (blank soft, comma and semicolon hard), numbers from its real converter, and the refusal of
// a data row whose numbers cannot be computed with.
#include "sys/data_rows.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace pelmo::detail {

// Words are counted to the end of the line even after one fails, and an empty word counts too.
// "1,,3" gives count 3 and first {1, 0, 3}, with both flags false because the empty word is
// neither a number nor a non-finite one.
LineWords split_line(std::string_view line, std::size_t word_limit) {
  LineWords words;
  for_each_word(line, [&](std::string_view word) {
    const RealParse real = row_word_value(word, word_limit);
    if (real.status != c2r_converted) {
      words.all_numbers = false;
      // A refused "nan" clears only all_numbers, so "1 nan" still passes is_block_line but not
      // is_numeric_line. Testing the flag first spares the second conversion once it is lost.
      if (words.all_numbers_or_non_finite && !is_non_finite_word(word)) {
        words.all_numbers_or_non_finite = false;
      }
    } else if (words.count < 3) {
      // The slot follows the word's position, so a refused word leaves its 0 there and later
      // values do not move up.
      words.first[static_cast<std::size_t>(words.count)] = real.value;
    }
    ++words.count;
    return true;
  });
  return words;
}

// strtod needs a terminated text, which a view does not promise, hence the copy; a word of 64 or
// more characters is answered false. The whole word must be consumed: "1e400" overflows to
// infinity and is true, "nanx" stops short and is false, "1e-400" underflows to a finite value and
// is false.
bool is_non_finite_word(std::string_view word) {
  char text[64];
  if (word.empty() || word.size() >= sizeof text) return false;
  word.copy(text, word.size());
  text[word.size()] = '\0';
  char* end = nullptr;
  const double value = std::strtod(text, &end);
  return end == text + word.size() && !std::isfinite(value);
}

std::string unusable_value_reason(std::string_view what, std::string_view written, double value) {
  // This test must come first: a NaN compares false with any limit and would pass the next one as
  // usable.
  if (!std::isfinite(value))
    return std::string(what) + " " + std::string(written) + " is not a finite number";
  if (std::fabs(value) > largest_data_value) {
    return std::string(what) + " " + std::string(written) + " is too large (beyond 1e150)";
  }
  return {};
}

std::string refusal_at_line(std::string_view file_name, std::size_t line_number,
                            const std::string& reason) {
  if (reason.empty()) return {};
  return " Error: " + std::string(file_name) + ": line " + std::to_string(line_number) + ": " +
         reason;
}

// Stops at the first unusable word, so a row with several names only the leftmost. A word that is
// no number at all counts as 0 and passes here; refused_data_row rules such rows out beforehand
// through is_block_line.
std::string unusable_row_text(std::string_view line, std::size_t line_number,
                              std::string_view file_name, std::span<const std::string_view> names,
                              int wanted) {
  std::string text;
  int k = 0;
  for_each_word(line, [&](std::string_view word) {
    if (k >= wanted) return false;
    const RealParse real = parse_real(word);
    // A word C reads as not finite ("nan", "inf", "1e400") is so whatever the converter says.
    const double value = is_non_finite_word(word)       ? std::numeric_limits<double>::infinity()
                         : real.status == c2r_converted ? real.value
                                                        : 0.0;
    const std::string name = k < static_cast<int>(names.size())
                                 ? std::string(names[static_cast<std::size_t>(k)])
                                 : "column " + std::to_string(k + 1);
    // Stays empty while the words are usable, which keeps the walk going.
    text = refusal_at_line(file_name, line_number, unusable_value_reason(name, word, value));
    ++k;
    return text.empty();
  });
  return text;
}

std::string unusable_point_text(std::string_view line, std::size_t line_number,
                                std::string_view file_name, int wanted) {
  static constexpr std::string_view names[] = {"s", "the intensity", "the error"};
  return unusable_row_text(line, line_number, file_name, names, wanted);
}

std::string refused_data_row(std::string_view line, std::size_t line_number,
                             std::string_view file_name, int wanted, std::size_t word_limit) {
  if (line.size() > curve_line_length) line = line.substr(0, curve_line_length);
  // A header such as "sample nan" fails this test because of "sample", and a lone "nan" because it
  // is one word; neither is refused.
  if (!is_block_line(split_line(line, word_limit))) return {};
  return unusable_point_text(line, line_number, file_name, wanted);
}

// Scans for itself because for_each_word hands out glued numbers already taken apart.
bool holds_glued_numbers(std::string_view line) {
  std::size_t k = 0;
  while (k < line.size()) {
    while (k < line.size() && curve_char_class(line[k]) != CharClass::word) ++k;
    const std::size_t begin = k;
    while (k < line.size() && curve_char_class(line[k]) == CharClass::word) ++k;
    const std::string_view word = line.substr(begin, k - begin);
    if (sign_follows_digit(word) && !glued_numbers(word).empty()) return true;
  }
  return false;
}

int leading_numbers(std::string_view line, std::span<double> values, std::size_t word_limit) {
  int count = 0;
  for_each_word(line, [&](std::string_view word) {
    // Checked before the store, so a full or empty span is never overrun; elements past the
    // returned count keep their old values.
    if (static_cast<std::size_t>(count) >= values.size()) return false;
    const RealParse real = row_word_value(word, word_limit);
    if (real.status != c2r_converted) return false;
    values[static_cast<std::size_t>(count++)] = real.value;
    return true;
  });
  return count;
}

}  // namespace pelmo::detail
