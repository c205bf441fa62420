// The pool file: the value field against Fortran's E14.6 (three-digit exponents without the
// letter E), the headers' columns, N curves written and read back, and the reader's checks on
// the edge cases poolselect meets (one curve, none, n = 0, a gap, a blank last line, a curve
// header first, a field without a number, a block cut short).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "failure_text.hpp"  // for failure_of
#include "pool_file.hpp"
#include "sys/failure.hpp"
#include "sys/units.hpp"
#include "text_files.hpp"  // for file_contents, write_text

namespace pelmo::pool {
namespace {

namespace fs = std::filesystem;
using pelmo::testing::failure_of;
using pelmo::testing::file_contents;
using pelmo::testing::write_text;

// Gives each test an empty folder of its own. path() returns full names inside it, so the working
// folder stays unchanged. The folder name is the same for all these tests, so they must not run at
// the same time in one working folder.
class PoolFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::current_path() / "pool_file_test";
    // Clears what an aborted run may have left, since MissingFileIsNamed relies on none.int being
    // absent.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  fs::path dir_;
};

TEST(PoolValueField, MatchesFortranE14_6) {
  struct Case {
    double value;
    const char* field;
    const char* source;
  };
  // The mantissa lies in [0.1, 1), so the exponent is one above that of scientific notation: 1e99
  // is 0.1·10^100 and already needs three digits, while 1e-100 is 0.1·10^-99 and still fits two.
  // For 0.9999999 the six digits round to 1.000000, which is renormalised to 0.100000 with the
  // exponent raised to 1.
  const Case cases[] = {
      {0.0, "  0.000000E+00", "zero"},
      {0.0125, "  0.125000E-01", "the layout's example"},
      {-0.0125, " -0.125000E-01", "the layout's example"},
      {123456789.0, "  0.123457E+09", "rounded to six digits"},
      {1.0, "  0.100000E+01", "exact"},
      {0.9999999, "  0.100000E+01", "rounds up into the next decade"},
      {1e99, "  0.100000+100", "E+100 needs three digits: the E goes"},
      {-2.5e120, " -0.250000+121", "three digits, negative"},
      {5e-101, "  0.500000-100", "E-100 needs three digits"},
      {1e-100, "  0.100000E-99", "E-99 still fits two digits"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pool_value_field(c.value), c.field) << c.value << ": " << c.source;
  }
}

TEST(PoolHeaders, KeepTheirColumns) {
  // The number is right-aligned in six columns after the label, so a longer number takes up blanks
  // and the line keeps its length.
  EXPECT_EQ(pool_s_header(101), "    S values   101");
  EXPECT_EQ(pool_s_header(0), "    S values     0");
  EXPECT_EQ(pool_curve_header(7), " Curve no.     7");
  EXPECT_EQ(pool_curve_header(15000), " Curve no. 15000");
}

// Half a unit of the sixth mantissa digit: 5e-7 relative to the value's decade 10^e of the
// written 0.dddddd·10^e, the most that rounding to the field can move it.
double half_last_digit(double value) {
  // Zero is written exactly, so no deviation is allowed.
  if (value == 0.0) return 0.0;
  // For 123 the floor of log10 is 2, so the decade is 10^3 and the tolerance 5e-4: half of the
  // last digit of 0.123000E+03.
  return 5e-7 * std::pow(10.0, std::floor(std::log10(std::abs(value))) + 1.0);
}

TEST_F(PoolFileTest, CurvesReadBackAsWritten) {
  std::mt19937 random(12345);
  // Drawing the exponent rather than the value spreads the curve values evenly over 60 decades.
  std::uniform_real_distribution<double> exponent(-30.0, 30.0);
  const int point_count = 51, curve_count = 7;
  std::vector<double> s(point_count);
  for (int k = 0; k < point_count; ++k) s[k] = 0.01 * k;
  std::vector<std::vector<double>> curves(curve_count, std::vector<double>(point_count));
  for (auto& curve : curves) {
    for (double& value : curve) value = std::pow(10.0, exponent(random));
  }
  // The powers of ten are all positive; this one value takes a minus sign through the round trip.
  curves[3][5] = -curves[3][5];
  ASSERT_EQ(open_unit(21, path("pool.int"), {.status = FileStatus::replace}), 0);
  ASSERT_EQ(write_pool_s_block(21, s), 0);
  // Curves are numbered from 1 without a gap, because the reader stops at a number out of
  // sequence.
  for (int m = 0; m < curve_count; ++m) ASSERT_EQ(write_pool_curve(21, m + 1, curves[m]), 0);
  ASSERT_EQ(close_unit(21), 0);

  const std::string text = file_contents(path("pool.int"));
  // 18 columns of header and the line end, with no blank or extra record before them.
  EXPECT_EQ(text.substr(0, 19), "    S values    51\n");
  EXPECT_EQ(text.back(), '\n');
  EXPECT_EQ(text.find(" \n"), std::string::npos) << "no trailing blanks";

  const Pool pool = read_pool_file(path("pool.int"));
  ASSERT_EQ(pool.s.size(), s.size());
  ASSERT_EQ(pool.curves.size(), curves.size());
  for (int k = 0; k < point_count; ++k) {
    EXPECT_NEAR(pool.s[k], s[k], half_last_digit(s[k])) << "s " << k + 1;
  }
  for (int m = 0; m < curve_count; ++m) {
    for (int k = 0; k < point_count; ++k) {
      EXPECT_NEAR(pool.curves[m][k], curves[m][k], half_last_digit(curves[m][k]))
          << "curve " << m + 1 << " point " << k + 1;
    }
  }
}

// A curve block of the given number and two values.
std::string block(int number, const char* first = "  0.100000E+01",
                  const char* second = "  0.200000E+01") {
  // Pads to six columns for numbers 1 to 99. The two values match the count in two_point_s_block.
  return " Curve no." + std::string(number < 10 ? "     " : "    ") + std::to_string(number) +
         "\n" + first + "\n" + second + "\n";
}

const std::string two_point_s_block = "    S values     2\n  0.000000E+00\n  0.100000E-01\n";

TEST_F(PoolFileTest, ReaderEdgeCases) {
  struct Case {
    std::string text;
    int curves;           // curves read, or -1 for a stop
    // Left empty, and not compared, where curves is 0 or more.
    std::string message;  // the stop's text
    const char* source;
  };
  const std::string path_text = path("edge.int");
  // A wrong number in a header's place stops the reader, but a correct header followed by too few
  // values only drops that last block. The 102-point file holds no values at all, yet expects the
  // text about too many points, so the count must be checked before any value is read.
  const Case cases[] = {
      {two_point_s_block + block(1), 1, "", "one curve is a valid pool"},
      {two_point_s_block, 0, "", "ends right after the s block: no curve"},
      {"    S values     0\n Curve no.     1\n Curve no.     2\n", 2, "", "n = 0"},
      {two_point_s_block + block(1) + block(2) + block(4), -1,
       " Something wrong with the curve number", "a gap at the third block"},
      {two_point_s_block + block(1) + "\n", -1, " Something wrong with the curve number",
       "a blank last line reads as curve number 0"},
      {block(1) + block(2), -1, " Something is wrong with the S values", "a curve header first"},
      {"", -1, " Something is wrong with the S values", "an empty file"},
      {two_point_s_block + block(1) + " Curve no.     2\n  0.5E+00\n", 1, "",
       "a block cut short by the end is not part of the pool"},
      {two_point_s_block + block(1, "  0.1x0000E+01"), -1,
       std::string(bad_pool_value_text) + path_text, "a field without a number"},
      {"    S values     5\n  0.000000E+00\n", -1, " Something is wrong with the S values",
       "fewer s values than the count"},
      {"    S values   102\n", -1, std::string(too_many_pool_points_text) + path_text,
       "more points than the caller holds (101)"},
  };
  for (const Case& c : cases) {
    // Every case overwrites the same file, so path_text fits each message that ends in the file
    // name.
    write_text(path_text, c.text);
    if (c.curves >= 0) {
      const Pool pool = read_pool_file(path_text, 101);
      EXPECT_EQ(static_cast<int>(pool.curves.size()), c.curves) << c.source;
    } else {
      EXPECT_EQ(failure_of([&] { read_pool_file(path_text, 101); }), c.message) << c.source;
    }
  }
}

TEST_F(PoolFileTest, MissingFileIsNamed) {
  EXPECT_EQ(failure_of([&] { read_pool_file(path("none.int")); }),
            " Pool file does not exist: " + path("none.int"));
}

TEST_F(PoolFileTest, DigitsWithoutPointReadWithSixImpliedDecimals) {
  // The digits end in column 14, the field's width, and 12345 becomes 12345·10^-6 = 0.012345. An
  // explicit point overrides the implied decimals, so 1.5 stays 1.5.
  write_text(path("implied.int"), "    S values     1\n         12345\n Curve no.     1\n  1.5\n");
  const Pool pool = read_pool_file(path("implied.int"));
  EXPECT_DOUBLE_EQ(pool.s[0], 0.012345);
  EXPECT_DOUBLE_EQ(pool.curves[0][0], 1.5);
}

}  // namespace
}  // namespace pelmo::pool
