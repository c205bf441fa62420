// Text to numbers: the scanner of the suite's real syntax, the exact conversion (a single
// correctly rounded operation when the digits and the power of ten are exact doubles, as in
// Clinger's fast path, otherwise std::from_chars), the integer converter and the list reader.
#include "sys/number_text.hpp"

#include <algorithm>
#include <array>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>

#include "num/machine_constants.hpp"  // for x02imdc, a01dint
#include "sys/fixed_text.hpp"         // for is_blank_char, significant_part
#include "sys/messages.hpp"           // for i05mes
#include "sys/word_parser.hpp"        // for r02tnw1

namespace pelmo {

namespace {

// Reasons of r02c2r1, printed after "R02C2R1".
constexpr std::string_view period_not_unique = " --E- Period dot is not unique:";
constexpr std::string_view exponent_not_unique = " --E- Exponent character is not unique:";
constexpr std::string_view no_digits = " --E- No digits in the string:";
constexpr std::string_view not_numeric_format = " --E- Not a numeric format:";
constexpr std::string_view exponent_sign_not_unique = " --E- Exponent sign in not unique:";
constexpr std::string_view not_a_number_text = " --E- String is not a number:";
constexpr std::string_view exponent_overflow = " --E- Exponent overflow in";
constexpr std::string_view mantissa_underflow = " --E- Float-point (mantissa) underflow in";
constexpr std::string_view mantissa_overflow = " --E- Float-point (mantissa) overflow in";
constexpr std::string_view exponent_range_overflow = " --E- Float-point (exponent) overflow in";

constexpr std::size_t real_text_limit = 256;
constexpr std::size_t integer_text_limit = 32;
// Exponent digits beyond this only tell that the number is out of range.
constexpr int exponent_saturation = 100000000;

// Decimal exponent limits of the finite doubles, x02imdc codes 9 and 10 (-307 and 308).
struct ExponentLimits {
  int smallest;
  int largest;
};

const ExponentLimits& exponent_limits() {
  static const ExponentLimits limits{x02imdc(9), x02imdc(10)};
  return limits;
}

// Powers of ten held exactly in a double (10^22 is the last).
constexpr double exact_powers_of_ten[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                          1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                          1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The text with its blanks removed, at most `limit` characters of the original.
struct Compact {
  char text[real_text_limit];
  std::size_t size = 0;
  std::string_view view() const { return {text, size}; }
};

void compact_text(std::string_view text, std::size_t limit, Compact& out) {
  const std::size_t n = std::min(text.size(), limit);
  out.size = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (!is_blank_char(text[i])) out.text[out.size++] = text[i];
  }
}

// The significant digits (leading zeros dropped) with the count C of the suite: the number is
// 0.digits x 10^(C + exponent).
struct DecimalNumber {
  char digits[real_text_limit];
  int count = 0;
  std::uint64_t leading = 0;  // value of the first 19 digits
  int position = 0;           // C
  int exponent = 0;           // the exponent field, signed
};

// digits x 10^power, correctly rounded; out_of_range when it is not a finite double (or is
// rounded to zero).
double decimal_value(const DecimalNumber& d, bool& out_of_range) {
  out_of_range = false;
  int count = d.count;
  while (count > 0 && d.digits[count - 1] == '0') --count;
  if (count == 0) return 0;
  const long power = static_cast<long>(d.position) + d.exponent - count;
  if (count <= 19) {
    std::uint64_t m = d.leading;
    for (int k = count; k < std::min(d.count, 19); ++k) m /= 10;  // drop trailing zeros
    if (m <= (std::uint64_t{1} << 53) && power >= -22 && power <= 22) {
      const double mantissa = static_cast<double>(m);
      return power < 0 ? mantissa / exact_powers_of_ten[-power]
                       : mantissa * exact_powers_of_ten[power];
    }
  }
  char buffer[real_text_limit + 16];
  std::copy(d.digits, d.digits + count, buffer);
  char* end = buffer + count;
  *end++ = 'e';
  end = std::to_chars(end, buffer + sizeof buffer, power).ptr;
  double value = 0;
  const auto result = std::from_chars(buffer, end, value);
  if (result.ec == std::errc::result_out_of_range) out_of_range = true;
  return value;
}

// The reason for a number that is not a finite double, by the suite's range classes: the
// exponent field alone past the largest decimal exponent, a total exponent at the limit or
// one past it (mantissa), or further out (exponent).
std::string_view range_reason(const DecimalNumber& d) {
  const ExponentLimits& limits = exponent_limits();
  const long total = static_cast<long>(d.position) + d.exponent;
  if (std::abs(static_cast<long>(d.exponent)) > limits.largest) return exponent_overflow;
  const long limit = total < 0 ? -limits.smallest : limits.largest;
  if (std::abs(total) <= limit + 1) return total < 0 ? mantissa_underflow : mantissa_overflow;
  return exponent_range_overflow;
}

// The value of the digits read before a failure, without exponent and sign.
double value_so_far(const DecimalNumber& d) {
  DecimalNumber plain = d;
  plain.exponent = 0;
  bool out_of_range = false;
  return decimal_value(plain, out_of_range);
}

// Reads the common short field at once: [sign] digits [. digits] [E, D or a sign, then
// digits] with at most 19 significant digits whose value and power of ten are exact doubles
// (Clinger's fast path, one correctly rounded operation: the value the scanner gives, to the
// last bit). False for anything else, which the scanner then reads; the scanner's character
// by character bookkeeping took a third of the time of loading a curve file.
bool read_short_decimal(std::string_view s, double& value) {
  const std::size_t n = s.size();
  std::size_t k = 0;
  const bool negative = s[0] == '-';
  if (negative || s[0] == '+') ++k;
  std::uint64_t m = 0;
  int significant = 0, power = 0;
  bool any_digit = false;
  auto take_digits = [&](bool fraction) {
    for (; k < n && s[k] >= '0' && s[k] <= '9'; ++k) {
      any_digit = true;
      m = m * 10 + static_cast<std::uint64_t>(s[k] - '0');
      if (m != 0) ++significant;
      if (fraction) --power;
      if (significant > 19) return false;
    }
    return true;
  };
  if (!take_digits(false)) return false;
  if (k < n && s[k] == '.') {
    ++k;
    if (!take_digits(true)) return false;
  }
  if (!any_digit) return false;
  if (k < n) {
    const char c = s[k];
    const bool letter = c == 'e' || c == 'E' || c == 'd' || c == 'D';
    if (!letter && c != '-' && c != '+') return false;
    ++k;
    bool exponent_negative = c == '-';
    if (letter && k < n && (s[k] == '-' || s[k] == '+')) exponent_negative = s[k++] == '-';
    // One to three exponent digits: longer ones are left to the scanner's range rules.
    const std::size_t digits_start = k;
    int exponent = 0;
    for (; k < n && s[k] >= '0' && s[k] <= '9' && k - digits_start < 3; ++k) {
      exponent = exponent * 10 + (s[k] - '0');
    }
    if (k == digits_start || k != n) return false;
    power += exponent_negative ? -exponent : exponent;
  }
  if (m == 0) {
    value = negative ? -0.0 : 0.0;
    return true;
  }
  if (m > (std::uint64_t{1} << 53) || power < -22 || power > 22) return false;
  const double mantissa = static_cast<double>(m);
  const double magnitude =
      power < 0 ? mantissa / exact_powers_of_ten[-power] : mantissa * exact_powers_of_ten[power];
  value = negative ? -magnitude : magnitude;
  return true;
}

RealParse parse_compact(std::string_view s) {
  RealParse result;
  if (s.empty()) {
    result.status = c2r_empty;
    return result;
  }
  double plain = 0;
  if (read_short_decimal(s, plain)) {
    result.value = plain;
    return result;
  }
  std::size_t pos = 0;
  bool negative = false;
  if (s[0] == '-' || s[0] == '+') {
    negative = s[0] == '-';
    pos = 1;
    if (s.size() == 1) {
      result.status = c2r_lone_sign;
      result.reason = no_digits;
      return result;
    }
  }
  DecimalNumber d;
  bool any_digit = false, in_fraction = false, in_exponent = false;
  bool exponent_sign = false, exponent_digit = false, exponent_negative = false;
  int exponent = 0;
  auto fail_with = [&](std::string_view reason) {
    result.status = c2r_not_a_number;
    result.reason = reason;
    d.exponent = 0;
    result.value = value_so_far(d);
    return result;
  };
  for (; pos < s.size(); ++pos) {
    const char c = s[pos];
    if (c >= '0' && c <= '9') {
      const int digit = c - '0';
      if (in_exponent) {
        exponent = std::min(exponent * 10 + digit, exponent_saturation);
        exponent_digit = true;
        continue;
      }
      any_digit = true;
      if (d.count == 0 && digit == 0) {
        if (in_fraction) --d.position;
        continue;
      }
      if (d.count < 19) d.leading = d.leading * 10 + static_cast<std::uint64_t>(digit);
      d.digits[d.count++] = c;
      if (!in_fraction) ++d.position;
      continue;
    }
    const char upper = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    if (upper == '.') {
      if (in_fraction || in_exponent) return fail_with(period_not_unique);
      in_fraction = true;
    } else if (upper == 'E' || upper == 'D') {
      if (in_exponent) return fail_with(exponent_not_unique);
      if (!any_digit) return fail_with(no_digits);
      in_exponent = true;
    } else if (upper == '-' || upper == '+') {
      if (!any_digit && !in_exponent) {
        return fail_with(upper == '-' ? no_digits : not_numeric_format);
      }
      if (exponent_sign || exponent_digit) return fail_with(exponent_sign_not_unique);
      in_exponent = true;
      exponent_sign = true;
      exponent_negative = upper == '-';
    } else {
      return fail_with(not_a_number_text);
    }
  }
  if (!any_digit) return fail_with(no_digits);
  d.exponent = exponent_negative ? -exponent : exponent;
  bool out_of_range = false;
  const double magnitude = decimal_value(d, out_of_range);
  if (out_of_range) {
    // No character was bad: the digits read so far mean nothing without their exponent, so
    // the failure gives 0, as a text without digits does ("1e400" gave 1).
    result.status = c2r_not_a_number;
    result.reason = range_reason(d);
    result.value = 0;
    return result;
  }
  result.value = negative ? -magnitude : magnitude;
  return result;
}

// "R02C2R1" or "R02C2I1", the reason, the text in double quotes and ".", cut to `keep`.
std::string message_line(std::string_view routine, std::string_view reason,
                         std::string_view text, std::size_t keep) {
  std::string line;
  line.reserve(routine.size() + reason.size() + text.size() + 4);
  line.append(routine).append(reason).append(" \"").append(text).append("\".");
  if (line.size() > keep) line.resize(keep);
  return line;
}

}  // namespace

RealParse parse_real(std::string_view text) {
  // Data-file fields seldom hold blanks: read those in place, without the compacting copy.
  if (text.size() <= real_text_limit && std::none_of(text.begin(), text.end(), is_blank_char)) {
    return parse_compact(text);
  }
  Compact compact;
  compact_text(text, real_text_limit, compact);
  return parse_compact(compact.view());
}

double r02c2r1(std::string_view text, int& status) {
  const bool verbose = status < c2x_message_request;
  Compact compact;
  compact_text(text, real_text_limit, compact);
  const RealParse result = parse_compact(compact.view());
  status = result.status;
  if (verbose && result.status < 0) {
    i05mes(message_line("R02C2R1", result.reason, compact.view(), 80));
    i05mes("             No conversion is possible.");
  }
  return result.value;
}

namespace {

// Reasons of r02c2i1, printed after "R02C2I1".
constexpr std::string_view empty_integer = " --E- Empty input string assumes zero,";
constexpr std::string_view not_a_number_integer = " --E- Not a number:";
constexpr std::string_view too_many_digits = " --E- Too many significant digits in";
constexpr std::string_view integer_overflow = " --E- Integer overflow at";
constexpr std::string_view not_an_integer_warning = " --W- Not an integer number:";
constexpr std::string_view not_an_integer_error = " --E- Not an integer number:";

struct IntegerParse {
  int value = 0;
  int status = 0;
  std::string_view reason;
};

// A number with a point or an exponent: read as a real, then its integer part (truncated).
IntegerParse parse_integer_as_real(std::string_view s) {
  if (s.size() == 1) return {0, c2i_no_digit, not_a_number_integer};
  const RealParse real = parse_compact(s);
  if (real.status < 0) return {0, c2i_not_a_number, not_a_number_integer};
  int ifail = 0;
  const double whole = a01dint(real.value, ifail);
  const double magnitude = std::abs(real.value);
  if (magnitude > x02imdc(12)) return {0, c2i_overflow, integer_overflow};
  if (magnitude < 1) return {0, c2i_below_one, not_an_integer_error};
  // The suite writes the value with ten digits and reads the part before the point again,
  // which rounds a ten-digit value with a fraction of one half or more up; the truncated
  // integer part is what is meant and what is returned.
  return {static_cast<int>(whole), c2i_not_integer, not_an_integer_warning};
}

IntegerParse parse_integer(std::string_view text) {
  Compact compact;
  compact_text(text, integer_text_limit, compact);
  const std::string_view s = compact.view();
  if (s.empty()) return {0, c2r_empty, empty_integer};
  bool negative = false;
  bool zero_seen = false;
  int significant = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c == 'E' || c == 'e' || c == 'D' || c == 'd' || c == '.') {
      return parse_integer_as_real(s);
    }
    if ((c == '-' || c == '+') && i == 0) {
      negative = c == '-';
    } else if (c < '0' || c > '9') {
      return {0, c2i_not_a_number, not_a_number_integer};
    } else if (c == '0' && significant == 0) {
      zero_seen = true;
    } else {
      ++significant;
    }
  }
  static const int largest = x02imdc(12);
  static const int largest_digits = x02imdc(13);
  if (significant > largest_digits) return {0, c2i_overflow, too_many_digits};
  if (significant == 0) {
    if (zero_seen) return {0, 0, {}};
    return {0, c2i_no_digit, not_a_number_integer};
  }
  double value = 0;
  for (const char c : s) {
    if (c < '0' || c > '9') continue;
    const double next = value * 10 + (c - '0');
    if (next > largest) return {0, c2i_overflow, integer_overflow};
    value = next;
  }
  const int magnitude = static_cast<int>(value);
  return {negative ? -magnitude : magnitude, 0, {}};
}

}  // namespace

int r02c2i1(std::string_view text, int& status) {
  const bool verbose = status < c2x_message_request;
  const IntegerParse result = parse_integer(text);
  status = result.status;
  if (verbose && result.status != 0) {
    i05mes(message_line("R02C2I1", result.reason, significant_part(text), 79));
  }
  return result.value;
}

void r02c2ra1(std::string_view text, std::span<double> values, int wanted, int& count,
              int& status) {
  status = 0;
  count = 0;
  const std::string_view line = significant_part(text);
  if (line.empty()) {
    status = -3;
    return;
  }
  if (wanted < 1) {
    status = -4;
    return;
  }
  assert(static_cast<std::size_t>(wanted) <= values.size());
  // Words as the word taker cuts them: the blank soft, "," and ";" hard delimiters.
  std::array<int, 9> save{};
  save[0] = 1;
  std::string word(real_text_limit, ' ');
  for (int k = 0; k < wanted; ++k) {
    int word_length = 0;
    int word_status = 0;
    if (!r02tnw1(line, " ,;", word, word_length, save, word_status)) {
      status = -1;
      return;
    }
    const RealParse real = parse_real(std::string_view(word).substr(0, word_length));
    if (real.status < 0) {
      status = -2;
      return;
    }
    values[static_cast<std::size_t>(k)] = real.value;
    ++count;
  }
}

int r02c2d1(char c) { return (c >= '0' && c <= '9') ? c - '0' : -1; }

std::vector<std::string_view> glued_numbers(std::string_view word) {
  std::vector<std::string_view> numbers;
  if (!sign_follows_digit(word) || parse_real(word).status == c2r_converted) return numbers;
  std::vector<std::size_t> cuts{0};
  for (std::size_t k = 1; k < word.size(); ++k) {
    if (sign_after_digit(word, k)) cuts.push_back(k);
  }
  cuts.push_back(word.size());
  for (std::size_t first = 0; first + 1 < cuts.size();) {
    std::size_t last = cuts.size() - 1;
    while (last > first + 1 &&
           parse_real(word.substr(cuts[first], cuts[last] - cuts[first])).status != c2r_converted)
      --last;
    const std::string_view number = word.substr(cuts[first], cuts[last] - cuts[first]);
    if (parse_real(number).status != c2r_converted ||
        number.find('.') == std::string_view::npos)
      return {};
    numbers.push_back(number);
    first = last;
  }
  return numbers;
}

}  // namespace pelmo
