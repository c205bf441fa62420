// Text helpers of guinfit: line reduction, number words, blank-separated words and the number
// formatter. std::to_chars with a precision produces exactly the text of the matching printf
// conversion; only the special values are spelled by hand.
#include "guinfit_text.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace pelmo::guinfit {
namespace {

bool is_white(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Whether the word is one number in fixed or exponent notation: an optional sign, digits with
// an optional decimal point (at least one digit), an optional exponent "e" or "E" with an
// optional sign and at least one digit. Words such as "nan", "inf" or "0x10" are text.
bool is_number_word(std::string_view word) {
  std::size_t k = 0;
  if (k < word.size() && (word[k] == '+' || word[k] == '-')) ++k;
  std::size_t digits = 0;
  while (k < word.size() && is_digit(word[k])) ++k, ++digits;
  if (k < word.size() && word[k] == '.') {
    ++k;
    while (k < word.size() && is_digit(word[k])) ++k, ++digits;
  }
  if (digits == 0) return false;
  if (k < word.size() && (word[k] == 'e' || word[k] == 'E')) {
    ++k;
    if (k < word.size() && (word[k] == '+' || word[k] == '-')) ++k;
    std::size_t exponent_digits = 0;
    while (k < word.size() && is_digit(word[k])) ++k, ++exponent_digits;
    if (exponent_digits == 0) return false;
  }
  return k == word.size();
}

// "nan", "inf" or "infinity" in any case, with an optional sign.
bool is_non_finite_word(std::string_view word) {
  if (!word.empty() && (word[0] == '+' || word[0] == '-')) word.remove_prefix(1);
  if (word.size() != 3 && word.size() != 8) return false;
  std::string lower(word);
  for (char& c : lower) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  return lower == "nan" || lower == "inf" || lower == "infinity";
}

double non_finite_value(std::string_view word) {
  const bool negative = word[0] == '-';
  if (word[0] == '+' || word[0] == '-') word.remove_prefix(1);
  if (word[0] == 'n' || word[0] == 'N') return std::nan("");
  return negative ? -HUGE_VAL : HUGE_VAL;
}

// The white-space separated words of a line, in order.
std::vector<std::string_view> white_separated_words(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t k = 0;
  while (k < line.size()) {
    while (k < line.size() && is_white(line[k])) ++k;
    const std::size_t start = k;
    while (k < line.size() && !is_white(line[k])) ++k;
    if (k > start) words.push_back(line.substr(start, k - start));
  }
  return words;
}

// The value of a checked number word; std::from_chars reads it without allocating, and strtod
// gives the usual ±HUGE_VAL or 0 for a value out of the range of doubles.
double number_of_word(std::string_view word) {
  if (!word.empty() && word.front() == '+') word.remove_prefix(1);
  double value = 0;
  const auto outcome = std::from_chars(word.data(), word.data() + word.size(), value);
  if (outcome.ec == std::errc()) return value;
  const std::string text(word);
  return std::strtod(text.c_str(), nullptr);
}

std::string convert(double value, std::chars_format form, int precision) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  // 400 characters hold any double in fixed form with the few decimals used here.
  std::array<char, 400> buffer{};
  const auto outcome =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, form, precision);
  if (outcome.ec != std::errc()) return "*";
  return std::string(buffer.data(), outcome.ptr);
}

}  // namespace

std::string trimline(std::string_view line) {
  const std::size_t start = line.find_first_not_of(' ');
  if (start == std::string_view::npos) return {};
  const std::size_t bang = line.find('!', start);
  const std::size_t end = bang == std::string_view::npos ? line.size() : bang;
  return std::string(line.substr(start, end - start));
}

std::vector<double> leading_numbers(std::string_view line, bool non_finite) {
  std::vector<double> numbers;
  for (std::string_view word : white_separated_words(line)) {
    if (is_number_word(word)) {
      numbers.push_back(number_of_word(word));
    } else if (non_finite && is_non_finite_word(word)) {
      numbers.push_back(non_finite_value(word));
    } else {
      break;
    }
  }
  return numbers;
}

bool is_number_line(std::string_view line, std::size_t* width, bool non_finite) {
  const std::vector<std::string_view> words = white_separated_words(line);
  bool all_numbers = !words.empty();
  for (std::string_view word : words) {
    all_numbers = all_numbers && (is_number_word(word) || (non_finite && is_non_finite_word(word)));
  }
  if (width != nullptr) *width = all_numbers ? words.size() : 0;
  return all_numbers;
}

std::vector<std::string> blank_separated_words(std::string_view text) {
  std::vector<std::string> words;
  std::size_t k = 0;
  while (k < text.size()) {
    while (k < text.size() && (text[k] == ' ' || text[k] == '\t')) ++k;
    const std::size_t start = k;
    while (k < text.size() && text[k] != ' ' && text[k] != '\t') ++k;
    if (k > start) words.emplace_back(text.substr(start, k - start));
  }
  return words;
}

std::string valueafter(std::string_view line, std::string_view label) {
  const std::size_t at = line.find(label);
  if (at == std::string_view::npos) return {};
  const std::size_t start = line.find_first_not_of(" \t", at + label.size());
  if (start == std::string_view::npos) return {};
  const std::size_t end = line.find_first_of(" \t", start);
  return std::string(line.substr(start, end == std::string_view::npos ? end : end - start));
}

std::string format_general(double value, int digits) {
  return convert(value, std::chars_format::general, digits);
}

std::string format_fixed(double value, int decimals) {
  return convert(value, std::chars_format::fixed, decimals);
}

std::string format_exponent(double value, int decimals) {
  return convert(value, std::chars_format::scientific, decimals);
}

std::string align_right(std::string_view text, std::size_t width) {
  if (text.size() >= width) return std::string(text);
  return std::string(width - text.size(), ' ') + std::string(text);
}

std::string align_left(std::string_view text, std::size_t width) {
  std::string padded(text);
  if (padded.size() < width) padded.append(width - padded.size(), ' ');
  return padded;
}

}  // namespace pelmo::guinfit
