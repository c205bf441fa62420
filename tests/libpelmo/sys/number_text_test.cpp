// Text to numbers: the suite's syntax and statuses as case tables, correct rounding checked
// against the compiler's own literals and against std::to_chars round trips of random
// doubles, the integer converter, the list reader and the diagnostics byte for byte.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "sys/number_text.hpp"
#include "sys/units.hpp"

namespace pelmo {
namespace {

struct RealRow {
  const char* text;
  double expected;  // compiler literal: correctly rounded
  int status;
  const char* reason;  // "" when converted
};

// Each row read by parse_real: status, reason and, when converted, the value with its sign.
template <std::size_t N>
void expect_reads(const RealRow (&rows)[N]) {
  for (const RealRow& row : rows) {
    const RealParse result = parse_real(row.text);
    EXPECT_EQ(result.status, row.status) << '"' << row.text << '"';
    EXPECT_EQ(std::string(result.reason), row.reason) << '"' << row.text << '"';
    if (row.status >= 0) {
      EXPECT_EQ(result.value, row.expected) << '"' << row.text << '"';
      EXPECT_EQ(std::signbit(result.value), std::signbit(row.expected)) << '"' << row.text << '"';
    }
  }
}

TEST(NumberText, RealSyntax) {
  const RealRow rows[] = {
      {"1.5-3", 1.5e-3, 0, ""},
      {"1E", 1.0, 0, ""},
      {".5", 0.5, 0, ""},
      {"5-", 5.0, 0, ""},
      {"1d2", 100.0, 0, ""},
      {"+0", 0.0, 0, ""},
      {" 1 2 . 5 e 1 ", 125.0, 0, ""},
      {"\t-0.1234567E-01\r", -0.01234567, 0, ""},
      {"5E307", 5e307, 0, ""},  // mended: every finite double is accepted
      {"1.5E308", 1.5e308, 0, ""},
      {"0.001E310", 1e307, 0, ""},
      {"1.7976931348623157E308", 1.7976931348623157e308, 0, ""},
      {"2.2250738585072014D-308", 2.2250738585072014e-308, 0, ""},
      {"4.9E-324", 4.9e-324, 0, ""},
      {"9007199254740993", 9007199254740992.0, 0, ""},  // tie to even above 2^53
      {"123456789012345678901234567890", 123456789012345678901234567890.0, 0, ""},
      {"0.000000000000000000000000000001234", 1.234e-30, 0, ""},
      {"", 0.0, 2, ""},
      {"    ", 0.0, 2, ""},
      {"-", 0.0, -2, " --E- No digits in the string:"},
      {"1..2", 0, -1, " --E- Period dot is not unique:"},
      {"1E2.5", 0, -1, " --E- Period dot is not unique:"},
      {"--5", 0, -1, " --E- No digits in the string:"},
      {"++5", 0, -1, " --E- Not a numeric format:"},
      {"E5", 0, -1, " --E- No digits in the string:"},
      {".", 0, -1, " --E- No digits in the string:"},
      {"1,5", 0, -1, " --E- String is not a number:"},
      {"1E5E3", 0, -1, " --E- Exponent character is not unique:"},
      {"1-5E3", 0, -1, " --E- Exponent character is not unique:"},
      {"1E5-3", 0, -1, " --E- Exponent sign in not unique:"},
      {"1.5E--3", 0, -1, " --E- Exponent sign in not unique:"},
      {"1.7976931348623159E308", 0, -1, " --E- Float-point (mantissa) overflow in"},
      {"2E308", 0, -1, " --E- Float-point (mantissa) overflow in"},
      {"1000E306", 0, -1, " --E- Float-point (exponent) overflow in"},
      {"1E309", 0, -1, " --E- Exponent overflow in"},
      {"1E-400", 0, -1, " --E- Exponent overflow in"},
      {"0.00000000000000000001E-307", 0, -1, " --E- Float-point (exponent) overflow in"},
  };
  expect_reads(rows);
}

// Data-file fields at the edges of the short-field reading and the scanner behind it: Fortran
// D exponents, a leading "+", a sign alone as the exponent, trailing junk, C's words for
// non-finite values and hexadecimal (not the suite's), signed zeros and exponents of many
// digits. Values are the compiler's literals, the sign of zero checked too.
TEST(NumberText, DataFieldEdges) {
  const RealRow rows[] = {
      {"+1.5E+03", 1500.0, 0, ""},
      {"1.5D+03", 1500.0, 0, ""},
      {"-1.0d-2", -0.01, 0, ""},
      {"1.5+3", 1500.0, 0, ""},
      {"+.5", 0.5, 0, ""},
      {"-.5E1", -5.0, 0, ""},
      {"1.e2", 100.0, 0, ""},
      {"00012.500", 12.5, 0, ""},
      {"1e+", 1.0, 0, ""},
      {"0.5e", 0.5, 0, ""},
      {"1.0000000000e-20", 1e-20, 0, ""},  // power beyond 10^22 before the zeros are dropped
      {"1234567890123456789", 1234567890123456789.0, 0, ""},
      {"12345678901234567890123e-3", 12345678901234567890.123, 0, ""},
      {"9007199254740993e-3", 9007199254740.993, 0, ""},
      {"1e23", 1e23, 0, ""},
      {"2.2250738585072011e-308", 2.2250738585072011e-308, 0, ""},
      {"-0", -0.0, 0, ""},
      {"-0.0e0", -0.0, 0, ""},
      {"-.0", -0.0, 0, ""},
      {"-0e400", -0.0, 0, ""},
      {"0e-99999999999999999999", 0.0, 0, ""},
      {"1.5e3x", 0, -1, " --E- String is not a number:"},
      {"2.5E-3junk", 0, -1, " --E- String is not a number:"},
      {"1.5E3,", 0, -1, " --E- String is not a number:"},
      {"inf", 0, -1, " --E- String is not a number:"},
      {"nan", 0, -1, " --E- String is not a number:"},
      {"-infinity", 0, -1, " --E- String is not a number:"},
      {"0x1p3", 0, -1, " --E- String is not a number:"},
      {"+-1", 0, -1, " --E- No digits in the string:"},
      {"-.", 0, -1, " --E- No digits in the string:"},
      {"1.5e+-3", 0, -1, " --E- Exponent sign in not unique:"},
      {"1e-99999999999999999999", 0, -1, " --E- Exponent overflow in"},
      {"1e99999999999999999999", 0, -1, " --E- Exponent overflow in"},
      {"2.4703282292062327e-324", 0, -1, " --E- Exponent overflow in"},
  };
  expect_reads(rows);
}

// A number out of the range of doubles fails with the value 0, whatever its digits: "1e400"
// gave 1 with its failure status.
TEST(NumberText, OutOfRangeGivesZero) {
  for (const char* text : {"1e400", "-7.5E400", "2E308", "1E-400", "3.25e-999", "1000E306"}) {
    int status = 0;
    EXPECT_EQ(r02c2r1(text, status), 0.0) << text;
    EXPECT_EQ(status, c2r_not_a_number) << text;
  }
}

// Random bit patterns of finite doubles, written shortest (std::to_chars round-trips), with
// 17 digits, and in the suite's data-file form; each must read back to the same double, as
// std::from_chars reads it.
TEST(NumberText, CorrectlyRoundedRoundTrips) {
  std::mt19937_64 bits(20261218);
  for (int k = 0; k < 20000; ++k) {
    std::uint64_t pattern = bits();
    double x;
    std::memcpy(&x, &pattern, sizeof x);
    if (!std::isfinite(x)) continue;
    char buffer[64];
    for (int form = 0; form < 3; ++form) {
      char* end = (form == 0) ? std::to_chars(buffer, buffer + 64, x).ptr
                              : std::to_chars(buffer, buffer + 64, x,
                                              std::chars_format::scientific, 16).ptr;
      std::string text(buffer, end);
      if (form == 2) {
        const auto e = text.find('e');
        if (text[e + 1] == '-') text.erase(e, 1);  // "1.5-3": the sign alone starts it
      }
      double standard = 0;
      std::from_chars(buffer, end, standard);
      int status = 0;
      const double ours = r02c2r1(text, status);
      ASSERT_EQ(status, 0) << text;
      ASSERT_EQ(ours, standard) << text;
      if (form == 0) {
        ASSERT_EQ(ours, x) << text;
      }
    }
  }
}

// Short data-file fields, read by one exact operation when digits and power of ten are exact
// doubles: the same doubles as std::from_chars gives.
TEST(NumberText, ShortFieldsMatchFromChars) {
  std::mt19937 random(1141);
  std::uniform_int_distribution<long long> mantissa(0, 999999999999999LL);
  std::uniform_int_distribution<int> exponent(-40, 40);
  for (int k = 0; k < 20000; ++k) {
    const std::string text =
        "0." + std::to_string(mantissa(random)) + "E" + std::to_string(exponent(random));
    double standard = 0;
    std::from_chars(text.data(), text.data() + text.size(), standard);
    int status = 0;
    ASSERT_EQ(r02c2r1(text, status), standard) << text;
    ASSERT_EQ(status, 0) << text;
  }
}

TEST(NumberText, RealMessages) {
  std::istringstream in;
  std::ostringstream out;
  {
    ConsoleRedirect redirect(in, out);
    int status = -10;
    r02c2r1(" 1. .2", status);
    EXPECT_EQ(status, -1);
    status = -10;
    EXPECT_EQ(r02c2r1("2.5", status), 2.5);
    status = 0;
    r02c2r1("1..2", status);  // no request, no message
  }
  EXPECT_EQ(out.str(),
            " R02C2R1 --E- Period dot is not unique: \"1..2\".\n"
            "              No conversion is possible.\n");
}

TEST(NumberText, Integers) {
  struct Row {
    const char* text;
    int value, status;
  };
  const Row rows[] = {
      {"12.7", 12, 1},       {"1e3", 1000, 1},       {"0.5", 0, -4},
      {" 1 234 ", 1234, 0},  {"000", 0, 0},          {"+", 0, -3},
      {"12-3", 0, -1},       {"2147483648", 0, -2},  {"", 0, 2},
      {"2147483647", 2147483647, 0}, {"-2147483647", -2147483647, 0},
      {"12345678901", 0, -2}, {"0000000000000012", 12, 0}, {"1x", 0, -1},
      {".", 0, -3},          {"1.5.2", 0, -1},       {"-12.7", -12, 1},
      {"3E9", 0, -2},        {"0.0", 0, -4},
      // Mended: the integer part of a ten-digit value is truncated, never rounded up.
      {"1999999999.7", 1999999999, 1},
  };
  for (const Row& row : rows) {
    int status = 0;
    EXPECT_EQ(r02c2i1(row.text, status), row.value) << '"' << row.text << '"';
    EXPECT_EQ(status, row.status) << '"' << row.text << '"';
  }
  std::istringstream in;
  std::ostringstream out;
  {
    ConsoleRedirect redirect(in, out);
    int status = -10;
    r02c2i1("12-3    ", status);
    status = -10;
    r02c2i1("  12.7", status);
  }
  EXPECT_EQ(out.str(),
            " R02C2I1 --E- Not a number: \"12-3\".\n"
            " R02C2I1 --W- Not an integer number: \"  12.7\".\n");
}

TEST(NumberText, ListsAndDigits) {
  struct Row {
    const char* text;
    int wanted, status, count;
    double first, last;
  };
  const Row rows[] = {
      {"1.0, 2.0", 3, -1, 2, 1.0, 2.0},
      {"1 2;3", 3, 0, 3, 1.0, 3.0},
      {" 1.5-3 ,  -2E1 ; 7  ", 3, 0, 3, 1.5e-3, 7.0},
      {"1 x 3", 3, -2, 1, 1.0, 1.0},
      {"1,,2", 3, 0, 3, 1.0, 2.0},  // an empty word between hard delimiters reads as 0
      {"   ", 3, -3, 0, 0, 0},
      {"1 2", 0, -4, 0, 0, 0},
  };
  for (const Row& row : rows) {
    double values[3] = {0, 0, 0};
    int count = -1, status = -1;
    r02c2ra1(row.text, values, row.wanted, count, status);
    EXPECT_EQ(status, row.status) << '"' << row.text << '"';
    EXPECT_EQ(count, row.count) << '"' << row.text << '"';
    if (count > 0) {
      EXPECT_EQ(values[0], row.first) << '"' << row.text << '"';
      EXPECT_EQ(values[count - 1], row.last) << '"' << row.text << '"';
    }
  }
  for (char c = '0'; c <= '9'; ++c) EXPECT_EQ(r02c2d1(c), c - '0');
  EXPECT_EQ(r02c2d1('a'), -1);
  EXPECT_EQ(r02c2d1(' '), -1);
}

// Fixed-width fields that a sign filled, met without a blank: the numbers apart; nothing for
// a word that is a number itself or does not come apart into written reals.
TEST(NumberText, GluedNumbersOfFixedWidthFields) {
  struct Row {
    const char* word;
    std::vector<std::string_view> numbers;
  };
  const Row rows[] = {
      {"0.50564E+00-0.16736E-04", {"0.50564E+00", "-0.16736E-04"}},
      {"0.1E+01-0.2E+01+0.3E+01", {"0.1E+01", "-0.2E+01", "+0.3E+01"}},
      {"-12.500-3.250", {"-12.500", "-3.250"}},
      {"0.10000-149-0.16736E-04", {"0.10000-149", "-0.16736E-04"}},  // exponent without E
      {"0.12345E-01", {}},                                            // one number
      {"1.5-3", {}},                                                  // one number, 1.5e-3
      {"2020-01-05", {}},                                             // no decimal point
      {"pH7-8.5", {}},
      {"0.5E+00-abc", {}},
      {"", {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.word);
    EXPECT_EQ(glued_numbers(row.word), row.numbers);
  }
}

}  // namespace
}  // namespace pelmo
