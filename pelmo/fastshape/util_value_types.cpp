// The symmetry value and the unit factor.
#include "util_value_types.hpp"

#include <charconv>

namespace pelmo::fastshape {

// Converts angular units to factors and packs point groups into a 32-bit code with a printable
// label. symmetry_from_word checks a word and passes its two orders to symmetry_make, which fills
// code and label together; the accessors then shift and mask the code alone.
double angular_unit_factor(const angular_unit& unit) {
  if (unit == unit_angstrom) return 1.0;
  if (unit == unit_nanometer) return 0.1;
  return 0.0;
}

std::string symmetry::name() const {
  std::string text(chars.begin(), chars.end());
  text.resize(10, ' ');
  return text;
}

symmetry symmetry_make(int main_order, int secondary_order) {
  symmetry s;
  // No order is checked here, so each must fit its byte or it would spill into the next one. P32
  // (orders 3 and 2) packs to 0x03020100.
  s.code = (static_cast<std::uint32_t>(main_order) << 24) |
           (static_cast<std::uint32_t>(secondary_order) << 16) | (1u << 8);
  std::string label(1, 'P');
  label.append(std::to_string(main_order));
  if (secondary_order == 2) label.push_back('2');
  s.chars.fill(' ');
  for (std::size_t i = 0; i < label.size() && i < s.chars.size(); ++i) s.chars[i] = label[i];
  return s;
}

int symmetry_main_order(const symmetry& s) { return static_cast<int>(s.code >> 24); }
int symmetry_secondary_order(const symmetry& s) { return static_cast<int>((s.code >> 16) & 0xff); }
int symmetry_byte1(const symmetry& s) { return static_cast<int>((s.code >> 8) & 0xff); }
bool symmetry_flag1(const symmetry& s) { return (s.code & 2u) != 0; }
bool symmetry_flag0(const symmetry& s) { return (s.code & 1u) != 0; }

std::optional<symmetry> symmetry_from_word(std::string_view word) {
  // The general rule below would refuse this word, since 222 / 10 is 22, above 12.
  if (word == "p222") return symmetry_make(2, 2);
  if (word.size() < 2 || word[0] != 'p') return std::nullopt;
  const std::string_view digits = word.substr(1);
  // Otherwise "p02" would pass as "p2".
  if (digits[0] == '0') return std::nullopt;
  int number = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  // Refuses overflow and trailing characters, such as "p3x".
  if (error != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
  // Tested first, so "p12" is the twelve-fold P12, while "p32" falls through to orders 3 and 2.
  if (number >= 1 && number <= 19) return symmetry_make(number, 1);
  // Pn2 for n = 2..12: the digits of n followed by 2.
  if (number % 10 == 2 && number / 10 >= 2 && number / 10 <= 12) {
    return symmetry_make(number / 10, 2);
  }
  return std::nullopt;
}

}  // namespace pelmo::fastshape
