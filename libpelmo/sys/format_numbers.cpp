// The numeric edit descriptors of the format layer: Iw.m, Fw.d, Ew.dEe, Dw.d and Gw.d as Fortran
// writes them. Digits come from std::to_chars, which rounds the exact binary value to nearest
// with ties to even, as gfortran does (0.125 in F5.2 is " 0.12", 0.375 is " 0.38").
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "sys/format_program.hpp"

namespace pelmo::detail {

namespace {

// Copies a text into the field buffer; returns its length.
int put_text(char* out, const char* text, int length) {
  std::memcpy(out, text, static_cast<std::size_t>(length));
  return length;
}

// Infinity and NaN as gfortran writes them: "Infinity" when it fits, else "Inf", with the sign
// of a negative infinity (or a "+" under SP); NaN as "NaN".
int special_value(char* out, double x, int width, bool plus) {
  if (std::isnan(x)) return (width == 0 || width >= 3) ? put_text(out, "NaN", 3) : -1;
  const bool sign = std::signbit(x) || plus;
  int n = 0;
  if (sign) out[n++] = std::signbit(x) ? '-' : '+';
  const int room = width == 0 ? 8 : width - n;
  if (room >= 8) return n + put_text(out + n, "Infinity", 8);
  if (room >= 3) return n + put_text(out + n, "Inf", 3);
  return -1;
}

// Appends the exponent part of an E or D field; false when it does not fit its digits.
bool put_exponent(char* out, int& n, int exponent, int exponent_digits, char letter) {
  const int magnitude = std::abs(exponent);
  int digits = exponent_digits;
  if (digits <= 0) {
    // Without "Ee": two digits after the letter, three without the letter up to 999.
    if (magnitude <= 99) {
      digits = 2;
      out[n++] = letter;
    } else if (magnitude <= 999) {
      digits = 3;
    } else {
      return false;
    }
  } else {
    out[n++] = letter;
  }
  out[n++] = exponent < 0 ? '-' : '+';
  int limit = 1;
  for (int i = 0; i < digits; ++i) limit *= 10;
  if (magnitude >= limit) return false;
  for (int i = digits - 1, m = magnitude; i >= 0; --i, m /= 10) out[n + i] = char('0' + m % 10);
  n += digits;
  return true;
}

}  // namespace

int edit_integer(char* out, long long value, int width, int min_digits, bool plus) {
  char digits[24];
  unsigned long long magnitude = value < 0 ? 0ULL - static_cast<unsigned long long>(value)
                                           : static_cast<unsigned long long>(value);
  int count = static_cast<int>(std::to_chars(digits, digits + 24, magnitude).ptr - digits);
  if (min_digits == 0 && value == 0) count = 0;  // Iw.0 of zero is all blanks
  int n = 0;
  if (min_digits > max_field - 2) return -1;
  if (value < 0) {
    out[n++] = '-';
  } else if (plus) {
    out[n++] = '+';
  }
  for (int i = count; i < min_digits; ++i) out[n++] = '0';
  if (n + count > max_field) return -1;
  std::memcpy(out + n, digits, static_cast<std::size_t>(count));
  n += count;
  return (width > 0 && n > width) ? -1 : n;
}

int edit_fixed(char* out, double x, int width, int decimals, int scale, bool plus) {
  if (!std::isfinite(x)) return special_value(out, x, width, plus);
  const bool negative = std::signbit(x);
  double magnitude = std::fabs(x);
  // A positive scale factor moves the point of the exact digits; a negative one divides.
  int precision = decimals;
  if (scale > 0) {
    precision += scale;
  } else if (scale < 0) {
    magnitude /= std::pow(10.0, -scale);
  }
  char digits[max_field + 8];
  auto result =
      std::to_chars(digits, digits + max_field, magnitude, std::chars_format::fixed, precision);
  if (result.ec != std::errc()) return -1;
  int length = static_cast<int>(result.ptr - digits);
  char* point = static_cast<char*>(std::memchr(digits, '.', static_cast<std::size_t>(length)));
  int integer_digits = point ? static_cast<int>(point - digits) : length;
  if (scale > 0) {
    // Shift the point `scale` places to the right; drop the leading zeros this leaves.
    std::memmove(digits + integer_digits, digits + integer_digits + 1,
                 static_cast<std::size_t>(scale));
    integer_digits += scale;
    digits[integer_digits] = '.';
    int first = 0;
    while (first < integer_digits - 1 && digits[first] == '0') ++first;
    std::memmove(digits, digits + first, static_cast<std::size_t>(length - first));
    integer_digits -= first;
    length -= first;
  }
  const int fraction_digits = decimals;
  const bool zero_integer = integer_digits == 1 && digits[0] == '0';
  const bool sign = negative || plus;
  int needed = (sign ? 1 : 0) + integer_digits + 1 + fraction_digits;
  bool keep_zero = true;
  // Fortran keeps the "0" before the point unless the field is too narrow for it (and F0.d
  // writes the shortest form, as gfortran does: ".500").
  if (zero_integer && (width == 0 || needed > width) && fraction_digits > 0) {
    keep_zero = false;
    --needed;
  }
  if (needed > max_field || (width > 0 && needed > width)) return -1;
  int n = 0;
  if (sign) out[n++] = negative ? '-' : '+';
  if (keep_zero || !zero_integer) {
    std::memcpy(out + n, digits, static_cast<std::size_t>(integer_digits));
    n += integer_digits;
  }
  out[n++] = '.';
  if (fraction_digits > 0) {
    std::memcpy(out + n, digits + integer_digits + 1, static_cast<std::size_t>(fraction_digits));
    n += fraction_digits;
  }
  return n;
}

int edit_exponential(char* out, double x, int width, int decimals, int exponent_digits,
                     int scale, char letter, bool plus) {
  if (!std::isfinite(x)) return special_value(out, x, width, plus);
  // Significant digits: d+1 with a positive scale factor (k digits before the point), d+k
  // otherwise ("0." then -k zeros); Fortran allows -d < k < d+2.
  const int significant = scale > 0 ? decimals + 1 : decimals + scale;
  if (significant <= 0 || scale >= decimals + 2) return -1;
  if (decimals > max_field - 32) return -1;  // wider than any field we build
  const bool negative = std::signbit(x);
  char buffer[max_field + 32];
  char digits[max_field];
  int exponent = 0;
  if (x == 0) {
    std::memset(digits, '0', static_cast<std::size_t>(significant));
  } else {
    auto result = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(x),
                                std::chars_format::scientific, significant - 1);
    if (result.ec != std::errc()) return -1;
    // buffer holds "D.DDDe+XX" (or "De+XX" for one digit).
    digits[0] = buffer[0];
    int count = 1;
    const char* p = buffer + 1;
    if (*p == '.') {
      ++p;
      while (*p != 'e') digits[count++] = *p++;
    }
    ++p;  // 'e'
    const bool negative_exponent = *p++ == '-';
    int decimal = 0;
    while (p < result.ptr) decimal = decimal * 10 + (*p++ - '0');
    exponent = (negative_exponent ? -decimal : decimal) + 1 - scale;
  }
  char mantissa[max_field];
  int m = 0;
  if (negative) {
    mantissa[m++] = '-';
  } else if (plus) {
    mantissa[m++] = '+';
  }
  const int zero_at = m;
  if (scale > 0) {
    std::memcpy(mantissa + m, digits, static_cast<std::size_t>(scale));
    m += scale;
    mantissa[m++] = '.';
    std::memcpy(mantissa + m, digits + scale, static_cast<std::size_t>(significant - scale));
    m += significant - scale;
  } else {
    mantissa[m++] = '0';
    mantissa[m++] = '.';
    for (int i = 0; i < -scale; ++i) mantissa[m++] = '0';
    std::memcpy(mantissa + m, digits, static_cast<std::size_t>(significant));
    m += significant;
  }
  char tail[16];
  int t = 0;
  if (!put_exponent(tail, t, exponent, exponent_digits, letter)) return -1;
  // The optional zero before the point goes when the field is one short.
  const bool drop_zero = scale <= 0 && width > 0 && m + t > width;
  if (width > 0 && m + t - (drop_zero ? 1 : 0) > width) return -1;
  int n = 0;
  for (int i = 0; i < m; ++i) {
    if (!(drop_zero && i == zero_at)) out[n++] = mantissa[i];
  }
  std::memcpy(out + n, tail, static_cast<std::size_t>(t));
  return n + t;
}

int edit_general(char* out, double x, int width, int decimals, int exponent_digits, int scale,
                 bool plus, int& trailing_blanks) {
  trailing_blanks = 0;
  if (!std::isfinite(x)) return special_value(out, x, width, plus);
  if (decimals < 0) decimals = width > 7 ? width - 7 : 1;  // Gw of a real: no d given
  // The F form is used when the value rounded to d digits lies in [0.1, 10^d): it gets d-X
  // decimals (X the number of digits before the point) and the width of the exponent as
  // trailing blanks; the scale factor is ignored there.
  const int blanks = exponent_digits > 0 ? exponent_digits + 2 : 4;
  int before_point = 0;
  bool use_fixed = x == 0;
  if (!use_fixed && decimals > 0 && decimals <= max_field - 32) {
    char buffer[max_field + 32];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(x),
                                std::chars_format::scientific, decimals - 1);
    const char* e = static_cast<const char*>(std::memchr(buffer, 'e', result.ptr - buffer));
    int decimal = 0;
    std::from_chars(e[1] == '+' ? e + 2 : e + 1, result.ptr, decimal);
    before_point = decimal + 1;
    use_fixed = before_point >= 0 && before_point <= decimals;
  }
  if (!use_fixed) {
    return edit_exponential(out, x, width, decimals, exponent_digits, scale, 'E', plus);
  }
  const int fixed_decimals = x == 0 ? std::max(decimals - 1, 0) : decimals - before_point;
  const int fixed_width = width == 0 ? 0 : width - blanks;
  if (width > 0 && fixed_width <= 0) return -1;
  const int n = edit_fixed(out, x, fixed_width, fixed_decimals, 0, plus);
  if (n < 0) return -1;
  trailing_blanks = width == 0 ? 0 : blanks;
  return n;
}

}  // namespace pelmo::detail
