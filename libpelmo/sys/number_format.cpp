// Real to text by the suite's layout rules (widths, six layout codes, adjustment of widths to
// the text, "*" fills on failure); integers and digits to text. The decimal digits come exactly
// from std::to_chars, and a number is rounded up when its remainder beyond the last kept digit
// is at least one half.
#include "sys/number_format.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "num/machine_constants.hpp"  // for x02imdc, x02rmdc and their single twins
#include "sys/fixed_text.hpp"         // for assign_fixed
#include "sys/messages.hpp"           // for i05mes

namespace pelmo {

namespace {

constexpr std::string_view no_conversion_line =
    "             No conversion REAL->CHAR is possible.";

// Digit and exponent limits of one precision: N significant digits, the smallest magnitude
// S treated as non-zero, the exponent limit E and the width L of the exponent field.
struct DigitLimits {
  int digits;
  double smallest;
  int exponent_limit;
  int exponent_field;
};

DigitLimits limits_from(int digits, double smallest, double log10_safe_large) {
  const double m = log10_safe_large + 1;
  return {digits, smallest, static_cast<int>(m), static_cast<int>(std::log10(m) + 1)};
}

const DigitLimits& digit_limits(bool single_precision) {
  static const DigitLimits double_limits =
      limits_from(x02imdc(4), x02rmdc(smallest_normalized_code), x02rmdc(log10_safe_large_code));
  static const DigitLimits single_limits = limits_from(
      x02imdcs(4), x02rmdcs(smallest_normalized_code), x02rmdcs(log10_safe_large_code));
  return single_precision ? single_limits : double_limits;
}

// Exact leading decimal digits of a positive finite value: |x| = 0.d1 d2 ... x 10^exponent.
// Forty digits settle every rounding decision except for values within 1e-39 (relative) of
// a boundary, far inside the few units in the last place the suite leaves open.
struct DecimalDigits {
  int digit[40];
  int exponent;
};

DecimalDigits decimal_digits(double magnitude) {
  char buffer[64];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific, 39);
  DecimalDigits d{};
  int count = 0;
  const char* p = buffer;
  for (; p != result.ptr && *p != 'e'; ++p) {
    if (*p >= '0' && *p <= '9' && count < 40) d.digit[count++] = *p - '0';
  }
  int exponent = 0;
  std::from_chars(p + 1 + (p[1] == '+'), result.ptr, exponent);
  d.exponent = exponent + 1;
  return d;
}

int absolute_format(int format) { return std::abs(format); }

// Status 4: the fixed form leaves no digit; it ends as 0 (rounding gave a digit) or -3.
constexpr int r2c_too_small = 4;

// One conversion of r02r2c1, step by step as the suite lays numbers out.
class RealWriter {
 public:
  RealWriter(double value, std::size_t width, int i, int f, bool single, int format, bool verbose)
      : value_(value), width_(static_cast<int>(std::min<std::size_t>(width, 1 << 20))),
        i_(i), f_(f), format_(format), verbose_(verbose), limits_(digit_limits(single)) {}

  // Runs the conversion; the result text has `width` characters.
  RealText run();

 private:
  void warn(std::string_view text) const {
    if (verbose_) i05mes(std::string("R02R2C1") + std::string(text));
  }
  // Sets an error status and its message for the error exit.
  void error(int status, std::string_view message) {
    status_ = status;
    message_ = message;
  }
  bool attempt();  // steps 5 to 12; false at an error exit
  void write_zero_form();
  RealText error_exit();
  RealText copy_out(int length);

  double value_;
  int width_;
  int i_, f_, format_;
  bool verbose_;
  const DigitLimits& limits_;
  int status_ = 0;
  int estimate_ = 0;
  bool integer_width_negative_ = false;
  std::string_view message_;
  std::string work_ = std::string(64, ' ');
  int built_ = 0;                 // characters built in work_
  bool single_character_ = false; // step 12 returned one character at once
};

void RealWriter::write_zero_form() {
  std::string zero;
  if (format_ < 0) {
    zero = "0";
  } else {
    if (format_ == 0) zero += ' ';
    if (i_ > 0) zero += (format_ == 0) ? std::string(i_, '0') : std::string("0");
    zero += '.';
    if (f_ > 0) zero += (format_ == 1) ? std::string("0") : std::string(f_, '0');
    if (format_ == 0) zero += "e+" + std::string(limits_.exponent_field, '0');
  }
  work_.replace(0, zero.size(), zero);
  built_ = static_cast<int>(zero.size());
}

bool RealWriter::attempt() {
  const int n = limits_.digits;
  int g = i_ + f_;
  if (g > n) {
    if (absolute_format(format_) == 2) {
      f_ = std::min(f_, n);
      i_ = std::min(i_, n);
    } else {
      warn(" --W- Too many significant digits specified.");
      status_ = r2c_too_many_digits;
      const int excess = g - n;
      estimate_ -= excess;
      const int from_fraction = std::min(f_, excess);
      f_ -= from_fraction;
      i_ -= excess - from_fraction;
    }
    g = n;
  }
  const double magnitude = std::abs(value_);
  if (magnitude < limits_.smallest) {
    write_zero_form();
    return true;
  }
  if (value_ < 0) {
    work_[0] = '-';
  } else if (format_ == 0 || absolute_format(format_) == 2) {
    work_[0] = ' ';
  }
  if (!std::isfinite(value_)) {
    // Infinity and NaN have no decimal exponent within the limit.
    error(r2c_overflow, " --E- Exponent overflow.");
    return false;
  }
  DecimalDigits exact = decimal_digits(magnitude);
  int e = exact.exponent;
  if (std::abs(e) > limits_.exponent_limit) {
    error(r2c_overflow, " --E- Exponent overflow.");
    return false;
  }
  bool too_small = false;
  if (absolute_format(format_) == 2) {
    if (e < 0) {
      g = f_ + e;
      too_small = g < 1;
      if (too_small) status_ = r2c_too_small;
    } else if (e < i_) {
      g = std::min(n, f_ + e);
    }
    if (g < e) {
      error(r2c_overflow, " --E- Overflow, use exponential format.");
      return false;
    }
  } else if (absolute_format(format_) == 3) {
    if (e < 0) {
      g = g + e;
      too_small = g < 1;
      if (too_small) status_ = r2c_too_small;
    } else if (g < e) {
      error(r2c_overflow, " --E- Overflow, use exponential format.");
      return false;
    }
  }
  // Digits and the remainder beyond them; at full precision the remainder is noise and only
  // a remainder of 0.7 or more rounds up.
  int digits[40] = {};
  for (int k = 0; k < g; ++k) digits[k] = exact.digit[k];
  bool round_up = false;
  if (g >= 0) {
    const int next = exact.digit[g];
    round_up = (g == n) ? next >= 7 : next >= 5;
  }
  if (round_up) {
    if (g == 0) {
      g = 1;
      e += 1;
      digits[0] = 1;
    } else {
      int k = g - 1;
      while (k >= 0 && digits[k] == 9) digits[k--] = 0;
      if (k >= 0) {
        digits[k] += 1;
      } else {
        digits[0] = 1;
        e += 1;
        const int a = absolute_format(format_);
        if (a == 2 || (a == 3 && e < 1)) digits[g++] = 0;
      }
    }
    if (status_ == r2c_too_small) status_ = r2c_converted;
    too_small = false;
  }
  if (g < 1 || too_small) {
    if (estimate_ != 1) {
      status_ = r2c_no_space;
      write_zero_form();
      return true;
    }
    work_[0] = (magnitude >= 1 && magnitude < 10) ? r02d2c1(digits[0]) : '*';
    if (work_[0] == '*') status_ = r2c_no_space;
    single_character_ = true;
    return true;
  }
  const int a = absolute_format(format_);
  if ((a == 1 && e >= 0 && e <= g) || (a == 3 && e <= g)) {
    built_ = r2c_expres(work_, g, e, {digits, 40}, format_, i_);
  } else if (a == 2 || a == 3) {
    // Format 3 reaches here only when rounding carried the integer part past its digits.
    if (a == 3 || i_ < e) {
      error(r2c_overflow, " --E- Overflow, use exponential format.");
      return false;
    }
    built_ = r2c_expres(work_, g, e, {digits, 40}, format_, i_);
  } else {
    built_ = r2c_expres(work_, g, i_, {digits, 40}, format_, i_);
    const int x = e - i_;
    if (x != 0 || format_ == 0) {
      std::string exponent = std::to_string(std::abs(x));
      if (static_cast<int>(exponent.size()) > limits_.exponent_field) {
        error(r2c_overflow, " --E- Exceeded exponent field length.");
        return false;
      }
      if (format_ == 0) exponent.insert(0, limits_.exponent_field - exponent.size(), '0');
      exponent.insert(0, x < 0 ? "e-" : "e+");
      work_.replace(built_, exponent.size(), exponent);
      built_ += static_cast<int>(exponent.size());
    }
  }
  return true;
}

RealText RealWriter::copy_out(int length) {
  RealText result;
  result.text = std::string(static_cast<std::size_t>(width_), ' ');
  result.text.replace(0, length, work_.substr(0, length));
  result.length = length;
  result.status = status_;
  return result;
}

RealText RealWriter::error_exit() {
  if (verbose_ && !message_.empty()) {
    i05mes(std::string("R02R2C1") + std::string(message_));
    i05mes(no_conversion_line);
  }
  const int length = std::max(0, std::min(estimate_, width_));
  if (length > 1) {
    for (int k = 0; k < length; ++k) {
      if (!(k == 0 && work_[0] == '-')) work_[k] = '*';
    }
  } else if (length == 1) {
    if (work_[0] == '-' || work_[0] == '.' || integer_width_negative_) work_[0] = '*';
  }
  return copy_out(length);
}

RealText RealWriter::run() {
  if (width_ == 0) {
    error(r2c_zero_output, " --E- Zero output string length specified.");
    return error_exit();
  }
  if (i_ + f_ < 1) {
    error(r2c_zero_mantissa, " --E- Zero mantissa length specified.");
    return error_exit();
  }
  if (format_ < -3 || format_ > 3) {
    warn(" --W- Wrong format, must be 0, +-1, +-2, or +-3, assumed 1.");
    status_ = r2c_wrong_format;
    format_ = 1;
  }
  if (i_ < 0) {
    warn(" --W- Negative integer field width, assumed positive.");
    status_ = r2c_negative_width;
    i_ = -i_;
  }
  if (f_ < 0) {
    warn(" --W- Negative fractional field width, assumed positive.");
    status_ = r2c_negative_width;
    f_ = -f_;
  }
  const int d = std::min(limits_.digits, i_ + f_);
  estimate_ = (absolute_format(format_) >= 2) ? d + 2 : d + limits_.exponent_field + 4;
  std::fill_n(work_.begin(), std::min(width_, estimate_), '*');
  for (int adjustments = 0;; ++adjustments) {
    if (!attempt()) return error_exit();
    if (single_character_) return copy_out(1);
    if (built_ <= width_) return copy_out(built_);
    if (adjustments == 2) {
      // No fit after two adjustments: the caller's text stays as it was.
      RealText result;
      result.length = width_;
      result.status = r2c_no_space;
      return result;
    }
    warn(" --W- Unsufficient space for mantissa field, will be adjusted...");
    status_ = r2c_adjusted;
    const int excess = built_ - width_;
    const int from_fraction = std::min(f_, excess);
    f_ -= from_fraction;
    i_ -= excess - from_fraction;
    estimate_ = width_;
    if (i_ < 0 || i_ + f_ < 1) {
      integer_width_negative_ = i_ < 0;
      error(r2c_no_space, " --E- No space for mantissa field.");
      return error_exit();
    }
  }
}

}  // namespace

int r2c_expres(std::string& work, int digit_count, int integer_digits, std::span<const int> digits,
               int format, int integer_width) {
  const int a = absolute_format(format);
  std::size_t p = (format == 0 || work[0] == '-') && digit_count > 0 ? 1 : 0;  // 0-based
  auto put = [&work, &p](char c) {
    if (p >= work.size()) work.resize(p + 1, ' ');
    work[p++] = c;
  };
  if ((a == 1 || a == 2) && integer_digits < 1 && integer_width > 0) put('0');
  std::size_t point = 0;
  if (integer_digits < 0) {
    point = p;
    put('.');
    for (int k = 0; k < -integer_digits; ++k) put('0');
  }
  for (int k = 0; k < digit_count; ++k) {
    if (integer_digits >= 0 && k == integer_digits) {
      point = p;
      put('.');
    }
    put(r02d2c1(digits[static_cast<std::size_t>(k)]));
  }
  if (integer_digits >= digit_count) {
    for (int k = digit_count; k < integer_digits; ++k) put('0');
    point = p;
    put('.');
  }
  if (format < 0) {
    // Trailing zeros of the fraction go; -1 keeps "x.0" (or "x." when no digit followed the
    // point), -2 and -3 drop a point that would end the text.
    const bool placed_after_point = p > point + 1;
    while (p > point + 1 && work[p - 1] == '0') --p;
    if (p == point + 1) {
      if (format == -1) {
        if (placed_after_point) put('0');
      } else {
        p = point;
      }
    }
  }
  return static_cast<int>(p);
}

RealText convert_real_to_text(double value, std::size_t width, int integer_width,
                              int fraction_width, bool single_precision, int format,
                              bool verbose) {
  RealWriter writer(value, width, integer_width, fraction_width, single_precision, format,
                    verbose);
  return writer.run();
}

void r02r2c1(double value, std::string& text, int integer_width, int fraction_width,
             int& length, int precision, int format, int& status) {
  RealText result = convert_real_to_text(value, text.size(), integer_width, fraction_width,
                                         precision == 1, format, status < r2c_message_request);
  // After a failed second adjustment the caller's text stays untouched (an empty result).
  if (result.text.size() == text.size()) text = std::move(result.text);
  length = result.length;
  status = result.status;
}

std::string r02r2c2(double value, int integer_width, int fraction_width, int& length,
                    int precision, int format, int& status, std::size_t result_length) {
  const bool verbose = status < -5;
  std::string work(32, ' ');
  r02r2c1(value, work, integer_width, fraction_width, length, precision, format, status);
  if (static_cast<int>(result_length) < length) {
    if (verbose) {
      i05mes("R02R2C2 --E- Unsufficient length of R02R2C2: " + std::to_string(result_length) +
             ", required: " + std::to_string(length));
    }
    status = r2c_no_space;
    return padded_text("*", result_length);
  }
  return padded_text(work, result_length);
}

std::string r02r2c3(double value, int& length, int format, int& status,
                    std::size_t result_length) {
  const bool verbose = status < -5;
  std::string work(32, ' ');
  r02r2c1(value, work, 1, 3, length, 2, format, status);
  if (static_cast<int>(result_length) < length) {
    if (verbose) i05mes("R02R2C3 --E- Unsufficient length of R02R2C3.");
    status = r2c_no_space;
    length = 1;
    return padded_text("*", result_length);
  }
  return padded_text(std::string_view(work).substr(0, length), result_length);
}

void r02i2c1(int n, std::string& text, int& length, int& status) {
  assign_fixed(text, "");
  length = static_cast<int>(text.size());
  if (text.empty()) {
    i05mes("R02I2C1 --E- Zero string length dimensioned.");
    status = -2;
    return;
  }
  const std::string digits = std::to_string(n);  // a "-" first for a negative value
  if (digits.size() > text.size()) {
    // "R02I2C1 --E- Exceeded dimensioned string length." is composed by the suite but never
    // printed; only the status reports it.
    status = -4;
    text[0] = '*';
    return;
  }
  assign_fixed(text, digits);
  length = static_cast<int>(digits.size());
  status = 0;
}

void r02i2c2(std::string& text, int n, int& length, int& status) {
  const std::string digits = std::to_string(n);
  if (digits.size() > text.size()) {
    assign_fixed(text, "*");
    length = 1;
    status = -4;
    i05mes("R02I2C2 --E- Unsufficient length of R02I2C2: " + std::to_string(text.size()));
    return;
  }
  assign_fixed(text, digits);
  length = static_cast<int>(digits.size());
  status = 0;
}

char r02d2c1(int digit) {
  return (digit >= 0 && digit <= 9) ? static_cast<char>('0' + digit) : '*';
}

}  // namespace pelmo
