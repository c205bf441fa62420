// Real, integer and digit to text: the suite's table of layouts (with rounding at an exact
// remainder of one half), exact ties and carries worked by hand, the "*" fills of failures,
// the wrappers and the diagnostics, byte for byte.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <sstream>
#include <string>

#include "sys/number_format.hpp"
#include "sys/units.hpp"

namespace pelmo {
namespace {

// Checks number-to-text conversion on two levels. Tables and random values go straight to
// convert_real_to_text, which returns text, length and status together; the r02 routines are then
// called with length and status passed by reference, and their console messages are captured
// through a ConsoleRedirect. For the real-number routines the status is also an input: the tests
// set it to -10 or -6 before a call that should print its diagnostics, and to 0 where a failure
// should stay silent, so it has to be set again before each such call.
struct RealRow {
  double value;
  // Under format 1 the two widths add up to the significant digits: 1 and 3 turn 123.456 into
  // "123.5". Under format 2 the second is the number of decimals: 3 and 2 give "123.46".
  int integer_width, fraction_width, format;
  // Size of the returned text, which can cost digits: 2.5e10 would be "2.500e+10", nine
  // characters, so a width of 8 gives "2.50e+10" and status 3.
  std::size_t width;
  const char* text;
  int status;
  // More than a label for failure output: the test compares it with one fixed string to choose
  // single precision, so rewording that row's source changes how the row is converted.
  const char* source;
};

TEST(NumberFormat, RealLayouts) {
  const RealRow rows[] = {
      {1.0, 1, 3, 1, 32, "1.000", 0, "suite table"},
      {123.456, 1, 3, 1, 32, "123.5", 0, "suite table"},
      {0.0123456, 1, 3, 1, 32, "1.235e-2", 0, "suite table"},
      {12345.6, 1, 3, 1, 32, "1.235e+4", 0, "suite table"},
      {-0.5, 1, 3, 1, 32, "-0.5000", 0, "suite table"},
      {9.99996, 1, 3, 1, 32, "10.00", 0, "suite table"},
      {0.0, 1, 3, 1, 32, "0.0", 0, "suite table"},
      {0.0, 1, 3, 0, 32, " 0.000e+000", 0, "suite table"},
      {123.456, 1, 3, 0, 32, " 1.235e+002", 0, "suite table"},
      {-2.5e-10, 1, 3, 0, 32, "-2.500e-010", 0, "suite table"},
      {123.456, 3, 2, 2, 32, "123.46", 0, "suite table"},
      {0.0123, 3, 2, 2, 32, "0.01", 0, "suite table"},
      {0.001, 3, 2, 2, 32, "0.00", -3, "suite table"},
      {12345.6, 3, 2, 2, 32, "*******", -4, "suite table"},
      {99.96, 2, 1, 2, 32, "*****", -4, "suite table: rounds to 100.0"},
      {0.045, 1, 1, 2, 32, "0.0", -3, "mended: 0.045 to one decimal is 0.0"},
      {1.23446, 1, 3, 1, 32, "1.234", 0, "mended: remainder 0.46 rounds down"},
      {1.23444, 1, 3, 1, 32, "1.234", 0, "suite table"},
      {0.0046, 1, 2, 2, 32, "0.00", -3, "mended: 0.0046 to two decimals is 0.00"},
      {0.5, 1, 3, 3, 32, ".5000", 0, "suite table"},
      {0.0123456, 1, 3, 3, 32, ".0123", 0, "mended: 0.0123456 to four decimals"},
      {100.0, 1, 3, -1, 32, "100.0", 0, "suite table"},
      {100.0, 1, 2, 1, 32, "100.", 0, "suite table"},
      {100.0, 3, 3, -2, 32, "100", 0, "suite table"},
      {0.0, 3, 3, -2, 32, "0", 0, "suite table"},
      {1.0e-5, 1, 3, -1, 32, "1.0e-5", 0, "suite table"},
      {2.5e10, 1, 3, 1, 8, "2.50e+10", 3, "suite table"},
      {0.1, 1, 20, 1, 32, "0.1000000000000000", 2, "suite table"},
      {7.0, 0, 0, 1, 32, "", -1, "suite table"},
      {12.5, 1, 3, 5, 32, "12.50", 1, "suite: code 5 acts as 1"},
      {0.5, 1, 3, 5, 32, "0.5000", 1, "suite: code 5 acts as 1"},
      // Exact binary ties round up; carries worked by hand.
      {0.125, 1, 2, 2, 32, "0.13", 0, "exact half rounds up"},
      {2.5, 1, 0, -2, 32, "3", 0, "exact half rounds up"},
      {1234.5, 1, 3, -3, 32, "1235", 0, "exact half, four significant digits"},
      {0.005, 1, 2, 2, 32, "0.01", 0, "a rounding that produces the only digit"},
      {0.0996, 3, 2, 2, 32, "0.10", 0, "carry keeps two decimals"},
      {0.09996, 1, 3, 3, 32, ".1000", 0, "carry keeps four decimals"},
      {9.9996e10, 1, 3, 1, 32, "1.000e+11", 0, "carry raises the exponent"},
      {-12345.6, 3, 2, 2, 32, "-******", -4, "the leading minus stays"},
      {1.0e308, 1, 3, 1, 32, "***********", -4, "decimal exponent 309 beyond 308"},
      {123.456, 1, 3, 1, 2, "**", -3, "no room after two adjustments"},
      {-0.25, 1, 3, -3, 32, "-.25", 0, "trailing zeros dropped"},
      {3.0e-20, 1, 3, 0, 32, " 3.000e-020", 0, "exponent padded to three digits"},
      {1.0e30, 1, 3, 0, 32, " 1.000e+30", 0, "single precision: two exponent digits"},
  };
  for (const RealRow& row : rows) {
    const bool single = row.source == std::string("single precision: two exponent digits");
    const RealText result = convert_real_to_text(row.value, row.width, row.integer_width,
                                                 row.fraction_width, single, row.format);
    // The table leaves out the trailing blanks, and they are added here up to the row's width. A
    // row text longer than its width would make the unsigned subtraction wrap around.
    const std::string expected = std::string(row.text) +
                                 std::string(row.width - std::string(row.text).size(), ' ');
    EXPECT_EQ(result.text, expected) << row.value << " (" << row.source << ")";
    // The length leaves out the padding but counts the blank that format 0 puts in the sign
    // position: " 0.000e+000" has length 11.
    EXPECT_EQ(result.length, static_cast<int>(std::string(row.text).size())) << row.value;
    EXPECT_EQ(result.status, row.status) << row.value << " (" << row.source << ")";
  }
}

// Away from exact ties the suite's rounding is the C library's: fixed decimals against
// printf's %.*f and exponential mantissas against %.*e, for random values of every magnitude.
TEST(NumberFormat, AgreesWithPrintfAwayFromTies) {
  // The fixed seed repeats the same values on each run with the same library, so a failure can be
  // reproduced.
  std::mt19937_64 random(1106);
  std::uniform_real_distribution<double> unit(1.0, 10.0);
  // Values stay between 1e-4 and 1e6, at most six digits before the point, which fits the integer
  // width of 8 used below.
  std::uniform_int_distribution<int> decade(-4, 5);
  std::uniform_int_distribution<int> decimals(0, 6);
  char expected[64];
  for (int k = 0; k < 5000; ++k) {
    // A tie would split the two sides: 0.125 to two decimals is "0.13" in the table above, but
    // "0.12" from a printf that rounds half to even.
    const double value = unit(random) * std::pow(10.0, decade(random));
    const int f = decimals(random);
    std::snprintf(expected, sizeof expected, "%#.*f", f, value);  // '#': "6." for F = 0
    RealText fixed = convert_real_to_text(value, 32, 8, f, false, decimals_layout);
    // Only the text is compared. A small value with few decimals can print as zero, which the
    // table above pairs with status -3 and not 0.
    EXPECT_EQ(fixed.text.substr(0, fixed.length), expected) << value << " F=" << f;
    std::snprintf(expected, sizeof expected, "%#.*e", f, value);
    RealText exponential = convert_real_to_text(value, 32, 1, f, false, exponential_layout);
    const std::string mantissa(expected, std::string_view(expected).find('e'));
    // Position 0 is skipped because it is kept for the sign. The exponents are left out, since
    // this layout pads them to three digits and printf writes at least two.
    EXPECT_EQ(exponential.text.substr(1, mantissa.size()), mantissa) << value << " F=" << f;
  }
  const double infinity = std::numeric_limits<double>::infinity();
  // Infinity is treated as an overflow: stars fill the field and the minus keeps its place.
  EXPECT_EQ(convert_real_to_text(-infinity, 8, 1, 3, false, 1).text, "-*******");
  EXPECT_EQ(convert_real_to_text(std::nan(""), 4, 1, 1, false, 2).status, -4);
}

TEST(NumberFormat, RoutineArgumentsAndMessages) {
  std::istringstream in;
  std::ostringstream out;
  // Declared after both streams, so it is destroyed before them.
  ConsoleRedirect redirect(in, out);
  // The '#' fill shows which characters a call writes: a successful one must also blank the rest
  // of the string.
  std::string text(10, '#');
  int length = 0;
  int status = 0;
  r02r2c1(1.0, text, 1, 3, length, 2, 1, status);
  EXPECT_EQ(text, "1.000     ");
  EXPECT_EQ(length, 5);
  EXPECT_EQ(out.str(), "");
  status = -10;
  r02r2c1(12345.6, text, 3, 2, length, 2, 2, status);
  EXPECT_EQ(text, "*******   ");
  EXPECT_EQ(status, -4);
  status = -10;
  // Two arguments are replaced here, width -1 by 1 and format 7 by 1. Both warnings are printed,
  // the one for the format first, and the status is 10.
  r02r2c1(0.5, text, -1, 3, length, 2, 7, status);
  EXPECT_EQ(text, "0.5000    ");
  EXPECT_EQ(status, 10);
  // Fixed, then 2500.e+7, then 2.e+10: still too long after two adjustments, the text stays.
  std::string short_text = "#####";
  status = 0;
  r02r2c1(2.5e10, short_text, 4, 7, length, 2, 1, status);
  EXPECT_EQ(short_text, "#####");
  // The length is that of the string passed in, although nothing was written to it.
  EXPECT_EQ(length, 5);
  EXPECT_EQ(status, -3);
  EXPECT_EQ(out.str(),
            " R02R2C1 --E- Overflow, use exponential format.\n"
            "              No conversion REAL->CHAR is possible.\n"
            " R02R2C1 --W- Wrong format, must be 0, +-1, +-2, or +-3, assumed 1.\n"
            " R02R2C1 --W- Negative integer field width, assumed positive.\n");
}

TEST(NumberFormat, Wrappers) {
  std::istringstream in;
  std::ostringstream out;
  ConsoleRedirect redirect(in, out);
  int length = 0;
  int status = 0;
  EXPECT_EQ(r02r2c2(123.456, 3, 2, length, 2, 2, status, 8), "123.46  ");
  EXPECT_EQ(length, 6);
  status = -6;
  // "123.5" needs five characters and only three are allowed, so a single star comes back, padded
  // with blanks; the message names both numbers.
  EXPECT_EQ(r02r2c2(123.456, 1, 3, length, 2, 1, status, 3), "*  ");
  EXPECT_EQ(status, -3);
  status = 0;
  // This wrapper takes no digit widths, only the format and the size of the result.
  EXPECT_EQ(r02r2c3(0.5, length, -1, status, 6), "0.5   ");
  EXPECT_EQ(length, 3);
  status = -6;
  EXPECT_EQ(r02r2c3(123.456, length, 0, status, 4), "*   ");
  EXPECT_EQ(length, 1);
  EXPECT_EQ(status, -3);
  EXPECT_EQ(out.str(),
            " R02R2C2 --E- Unsufficient length of R02R2C2: 3, required: 5\n"
            " R02R2C3 --E- Unsufficient length of R02R2C3.\n");
}

TEST(NumberFormat, IntegersAndDigits) {
  struct Row {
    int n;
    std::size_t width;
    const char* text;
    int length, status;
  };
  // The sign counts towards the width, so -5 just fits in two. On overflow r02i2c1 writes one star
  // but reports the full width, 4, as the length.
  const Row rows[] = {
      {0, 4, "0   ", 1, 0},          {-123, 6, "-123  ", 4, 0},
      {2147483647, 10, "2147483647", 10, 0}, {12345, 4, "*   ", 4, -4},
      {-5, 2, "-5", 2, 0},
  };
  for (const Row& row : rows) {
    std::string text(row.width, '#');
    // No row expects -9, so an output the routine failed to set would show up.
    int length = -9, status = -9;
    r02i2c1(row.n, text, length, status);
    EXPECT_EQ(text, row.text) << row.n;
    EXPECT_EQ(length, row.length) << row.n;
    EXPECT_EQ(status, row.status) << row.n;
  }
  std::istringstream in;
  std::ostringstream out;
  {
    ConsoleRedirect redirect(in, out);
    std::string empty;
    int length = 0, status = 0;
    // The message is printed even though the status goes in as 0, unlike in r02r2c1.
    r02i2c1(5, empty, length, status);
    EXPECT_EQ(status, -2);
  }
  EXPECT_EQ(out.str(), " R02I2C1 --E- Zero string length dimensioned.\n");
  for (int d = 0; d <= 9; ++d) EXPECT_EQ(r02d2c1(d), static_cast<char>('0' + d));
  EXPECT_EQ(r02d2c1(10), '*');
  EXPECT_EQ(r02d2c1(-1), '*');
}

// The text comes first and the number second, the reverse of r02i2c1, and on overflow the length
// is 1, the star alone.
TEST(NumberFormat, R02i2c2LeftJustifiesOrGivesAStar) {
  const struct {
    int n;
    std::size_t size;
    std::string text;
    int length, status;
  } rows[] = {{42, 6, "42    ", 2, 0}, {-7, 3, "-7 ", 2, 0}, {123456, 5, "*    ", 1, -4}, {0, 1, "0", 1, 0}};
  std::istringstream in;
  std::ostringstream out;
  {
    ConsoleRedirect redirect(in, out);
    for (const auto& row : rows) {
      std::string text(row.size, 'x');
      int length = 0, status = 0;
      r02i2c2(text, row.n, length, status);
      EXPECT_EQ(text, row.text) << row.n;
      EXPECT_EQ(length, row.length) << row.n;
      EXPECT_EQ(status, row.status) << row.n;
    }
  }
  // Only the row with 123456 in five characters prints a message; -7 in three and 0 in one fit.
  EXPECT_EQ(out.str(), " R02I2C2 --E- Unsufficient length of R02I2C2: 5\n");
}

}  // namespace
}  // namespace pelmo
