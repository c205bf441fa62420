// Numbers to blank-padded texts as the suite shows them in defaults, messages and captions:
// reals with integer and fraction widths and six layout codes (r02r2c1 and its wrappers),
// integers left-justified (r02i2c1) and single digits (r02d2c1).
#pragma once

#include <cstddef>
#include <span>
#include <string>

namespace pelmo {

// Layout codes of r02r2c1; the negative codes drop trailing fraction zeros.
inline constexpr int exponential_layout = 0;  // sign position, I.F digits, e, padded exponent
inline constexpr int mixed_layout = 1;        // fixed for 0.1 <= |x| when it fits, else short e
inline constexpr int decimals_layout = 2;     // fixed with F decimals
inline constexpr int significant_layout = 3;  // fixed with I+F significant digits

// Statuses of r02r2c1.
inline constexpr int r2c_converted = 0;
inline constexpr int r2c_wrong_format = 1;
inline constexpr int r2c_negative_width = 10;
inline constexpr int r2c_too_many_digits = 2;
inline constexpr int r2c_adjusted = 3;
inline constexpr int r2c_zero_mantissa = -1;
inline constexpr int r2c_zero_output = -2;
inline constexpr int r2c_no_space = -3;
inline constexpr int r2c_overflow = -4;
// A status below this on entry asks r02r2c1 to print its diagnostics.
inline constexpr int r2c_message_request = -9;

// Writes value into the fixed-length text with integer width I and fraction width F in the
// layout code `format` (precision 1: single-precision digit and exponent limits, else
// double); length is the count of characters written, status as the r2c_ constants (in: a
// value below -9 asks for messages).
void r02r2c1(double value, std::string& text, int integer_width, int fraction_width,
             int& length, int precision, int format, int& status);

// Places digit_count digits into the work text from position 1 (2 after a sign or in the
// exponential layout) with integer_digits before the point (negative: leading zeros after
// it); returns the last position written (1-based).
int r2c_expres(std::string& work, int digit_count, int integer_digits, std::span<const int> digits,
               int format, int integer_width);

// r02r2c1 into a text of result_length characters; a result too short for the number gives
// status -3 and "*" (with a message when status was below -5 on entry).
std::string r02r2c2(double value, int integer_width, int fraction_width, int& length,
                    int precision, int format, int& status, std::size_t result_length);

// r02r2c1 with one integer and three fraction digits in double precision, into a text of
// result_length characters; too short a result gives status -3 and "*" of length 1.
std::string r02r2c3(double value, int& length, int format, int& status,
                    std::size_t result_length);

// Writes n left-justified into the fixed-length text; status 0, -2 for a text of length 0
// (always reported), -4 when the digits do not fit ("*").
void r02i2c1(int n, std::string& text, int& length, int& status);

// Writes n left-justified into the fixed-length text as r02i2c1 does; digits that do not fit
// (or a text of length 0) give "*" (nothing for length 0), length 1, status -4 and the console
// line "R02I2C2 --E- Unsufficient length of R02I2C2: " with the text's length.
void r02i2c2(std::string& text, int n, int& length, int& status);

// The character "0" to "9" of a digit value, "*" for anything else.
char r02d2c1(int digit);

// Statuses and text of a conversion done by convert_real_to_text.
struct RealText {
  std::string text;  // `width` characters, blank-padded; empty when the caller's text stays
  int length = 0;    // characters written
  int status = 0;
};

// The conversion of r02r2c1 as a value: into a text of `width` characters; `verbose` prints
// the diagnostics.
RealText convert_real_to_text(double value, std::size_t width, int integer_width,
                              int fraction_width, bool single_precision, int format,
                              bool verbose = false);

}  // namespace pelmo
