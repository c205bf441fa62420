// Formatted and list-directed input of the format layer. Expected values are what gfortran 12
// reads from the same records (checked once with small Fortran programs), or exact decimal
// values where the row says so.
#include <gtest/gtest.h>

#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "sys/format.hpp"
#include "sys/units.hpp"

namespace pelmo {
namespace {

struct RealInputCase {
  std::string record;
  std::string format;
  double expected;
  const char* source;
};

TEST(FormatInput, NumericFields) {
  const std::vector<RealInputCase> cases = {
      {"   12", "(I5)", 12, "gfortran"},
      {" 1 2 ", "(BZ,I5)", 1020, "gfortran: BZ reads blanks as zeros"},
      {" 1 2 ", "(BN,I5)", 12, "gfortran"},
      {" 1 2 ", "(I5)", 12, "gfortran: BN is the default"},
      {"     ", "(I5)", 0, "gfortran: a blank field is 0"},
      {"", "(I5)", 0, "a short record reads as blanks"},
      {"  -42", "(I5)", -42, "gfortran"},
      {"  +1.25", "(F7.0)", 1.25, "exact decimal"},
      {" 1.0E-999", "(E9.0)", 0, "underflow reads as zero"},
      {"   -Inf", "(F7.0)", -std::numeric_limits<double>::infinity(), "gfortran"},
      {"  12345", "(F7.2)", 123.45, "gfortran: d implied decimals"},
      {"  1.5E2", "(F7.2)", 150, "gfortran"},
      {"  15+02", "(F7.2)", 15, "gfortran: exponent without its letter"},
      {"  15d-1", "(F7.2)", 0.015, "gfortran"},
      {"1.5", "(1P,F7.2)", 0.15, "gfortran: kP divides a field without exponent"},
      {"1.5E0", "(1P,F7.2)", 1.5, "gfortran: an exponent overrides kP"},
      {"150", "(2P,F7.2)", 0.015, "gfortran"},
      {"1 .5", "(F4.0)", 1.5, "gfortran"},
      {"1 .5", "(BZ,F4.0)", 10.5, "gfortran"},
      {"       0.1234567E-01", "(E20.7)", 0.01234567, "exact decimal, correctly rounded"},
      {"  0.1000000+101", "(E15.7)", 1e100, "exact decimal"},
      {"  12.5", "(BN,F10.0)", 12.5, "exact decimal"},
      {"   7", "(G4.1)", 0.7, "exact decimal: d implied decimals also under G"},
      {"xx  3.25", "(2X,F6.0)", 3.25, "exact decimal"},
      {"abc 3.25", "(T5,F4.0)", 3.25, "exact decimal"},
  };
  for (const RealInputCase& c : cases) {
    double value = -1;
    EXPECT_EQ(read_formatted(c.record, c.format, {&value}), 0) << c.format << " " << c.record;
    EXPECT_EQ(value, c.expected) << c.format << " \"" << c.record << "\" (" << c.source << ")";
  }
  int integer = 0;
  EXPECT_EQ(read_formatted("  12345", "(I7)", {&integer}), 0);
  EXPECT_EQ(integer, 12345);
  for (const char* bad : {"  1.5", " 12x", "   - "}) {
    EXPECT_EQ(read_formatted(bad, "(I5)", {&integer}), io_bad_record) << bad;
  }
  double real = 0;
  for (const char* bad : {"  1.5E", " 1.2.3", "  abc", " +-1.5", "1.5E+", "1.0E999"}) {
    EXPECT_EQ(read_formatted(bad, "(F7.0)", {&real}), io_bad_record) << bad;
  }
  // Integer targets take a field only inside their range: an I field beyond int wrapped with
  // status 0, and a real field was converted to long long even for a real target (undefined
  // beyond ±9.2e18, as for the "-Inf" row above).
  struct IntegerCase {
    const char* record;
    const char* format;
    int status;
    long long value;  // of the int target when the status is 0
  };
  for (const IntegerCase& c : {IntegerCase{" 2147483647", "(I11)", 0, 2147483647},
                               IntegerCase{"-2147483648", "(I11)", 0, -2147483648LL},
                               IntegerCase{" 2147483648", "(I11)", io_bad_record, 0},
                               IntegerCase{"-4294967297", "(I11)", io_bad_record, 0},
                               IntegerCase{"    -12.75", "(F10.0)", 0, -12},
                               IntegerCase{"    3.0E09", "(F10.0)", io_bad_record, 0},
                               IntegerCase{"      -Inf", "(F10.0)", io_bad_record, 0},
                               IntegerCase{"       NaN", "(F10.0)", io_bad_record, 0}}) {
    integer = 77;
    EXPECT_EQ(read_formatted(c.record, c.format, {&integer}), c.status) << c.record;
    EXPECT_EQ(integer, c.status == 0 ? c.value : 77) << c.record;
  }
  long long wide = 0;
  EXPECT_EQ(read_formatted("  9.2E18", "(F8.0)", {&wide}), 0);
  EXPECT_EQ(wide, 9200000000000000000LL);
  EXPECT_EQ(read_formatted("  9.3E18", "(F8.0)", {&wide}), io_bad_record);
  EXPECT_EQ(read_formatted(" 1.0E300", "(F8.0)", {&real}), 0);
  EXPECT_EQ(real, 1.0e300);
}

TEST(FormatInput, ListsTextsAndRecords) {
  double x = 0, y = 0, z = 0;
  EXPECT_EQ(read_formatted("  1.0  2.0  3.0", "(3F5.1)", {&x, &y, &z}), 0);
  EXPECT_EQ(std::vector<double>({x, y, z}), std::vector<double>({1.0, 2.0, 3.0}));

  std::vector<int> n(12, -1);
  EXPECT_EQ(read_formatted("       1       2     -30\n       4", "(10i8)",
                           {&n[0], &n[1], &n[2], &n[3], &n[4], &n[5], &n[6], &n[7], &n[8],
                            &n[9], &n[10]}),
            0);
  // the short first record reads as blanks (zeros); reversion takes the second record
  EXPECT_EQ(n, (std::vector<int>{1, 2, -30, 0, 0, 0, 0, 0, 0, 0, 4, -1}));

  // fixed-length texts: rightmost characters when the field is wider, else padded
  std::string eight(8, ' '), three(3, ' '), three_b(3, ' '), any;
  EXPECT_EQ(read_formatted("abcdefghij", "(A)", {&eight}), 0);
  EXPECT_EQ(eight, "abcdefgh");
  EXPECT_EQ(read_formatted("abcdefghij", "(A10)", {&three}), 0);
  EXPECT_EQ(three, "hij");
  EXPECT_EQ(read_formatted("ab", "(A2)", {&three_b}), 0);
  EXPECT_EQ(three_b, "ab ");
  EXPECT_EQ(read_formatted(" a file name  ", "(A)", {&any}), 0);
  EXPECT_EQ(any, " a file name  ");

  // a list built at run time: (3F8.3) over several records
  std::vector<double> column(7, -1.0);
  std::vector<FormatTarget> targets;
  for (double& value : column) targets.push_back(&value);
  EXPECT_EQ(read_formatted("   1.000   2.000   3.000\n   4.000   5.000   6.000\n   7.500",
                           "(3F8.3)", std::span<const FormatTarget>(targets)),
            0);
  EXPECT_EQ(column, (std::vector<double>{1, 2, 3, 4, 5, 6, 7.5}));
  EXPECT_EQ(read_list_directed("1 2 3 4 5\n6 7.5", std::span<const FormatTarget>(targets)), 0);
  EXPECT_EQ(column, (std::vector<double>{1, 2, 3, 4, 5, 6, 7.5}));

  bool flag = false;
  EXPECT_EQ(read_formatted(" .TRUE.", "(L7)", {&flag}), 0);
  EXPECT_TRUE(flag);

  int a = 0, b = 0;
  EXPECT_EQ(read_formatted("  1\n  2", "(I3/I3)", {&a, &b}), 0);
  EXPECT_EQ(a * 10 + b, 12);
  EXPECT_EQ(read_formatted("  1", "(I3/I3)", {&a, &b}), io_end_of_file);
}

TEST(FormatInput, ListDirected) {
  int i = 0, j = 0, k = 0;
  double x = 0, y = 0;
  std::string name;
  std::string fixed(6, ' ');
  bool flag = false;

  EXPECT_EQ(read_list_directed("  1, 2.5e1  'it''s' T", {&i, &x, &name, &flag}), 0);
  EXPECT_EQ(i, 1);
  EXPECT_EQ(x, 25.0);
  EXPECT_EQ(name, "it's");
  EXPECT_TRUE(flag);

  // values across records; the rest of the last record is not used
  EXPECT_EQ(read_list_directed("1\n\n  2\n3 99", {&i, &j, &k}), 0);
  EXPECT_EQ(i * 100 + j * 10 + k, 123);

  // nulls keep their targets, "/" ends the list, r*value repeats
  i = 7, j = 8, k = 9;
  EXPECT_EQ(read_list_directed("1,,3", {&i, &j, &k}), 0);
  EXPECT_EQ(i * 100 + j * 10 + k, 183);
  i = 7, j = 8, k = 9;
  EXPECT_EQ(read_list_directed("1 / 5 6", {&i, &j, &k}), 0);
  EXPECT_EQ(i * 100 + j * 10 + k, 189);
  EXPECT_EQ(read_list_directed("3*4", {&i, &j, &k}), 0);
  EXPECT_EQ(i * 100 + j * 10 + k, 444);
  i = 7, j = 8, k = 9;
  EXPECT_EQ(read_list_directed("2* 5", {&i, &j, &k}), 0);
  EXPECT_EQ(i * 100 + j * 10 + k, 785);
  i = 7, j = 8, k = 9;
  EXPECT_EQ(read_list_directed(",2", {&i, &j}), 0);
  EXPECT_EQ(i * 10 + j, 72);
  EXPECT_EQ(read_list_directed("1 , 2", {&i, &j}), 0);
  EXPECT_EQ(i * 10 + j, 12);

  // texts: unquoted up to a separator; a fixed-length target is cut or padded
  EXPECT_EQ(read_list_directed("data.dat 1.5d-3", {&fixed, &y}), 0);
  EXPECT_EQ(fixed, "data.d");
  EXPECT_EQ(y, 1.5e-3);

  // errors and the end of input
  EXPECT_EQ(read_list_directed("1.5", {&i}), io_bad_record);
  EXPECT_EQ(read_list_directed("abc", {&x}), io_bad_record);
  EXPECT_EQ(read_list_directed("1 2", {&i, &j, &k}), io_end_of_file);
  EXPECT_EQ(read_list_directed("", {&i}), io_end_of_file);
}

TEST(FormatInput, FromUnits) {
  {
    std::ofstream file("input.txt");
    file << "   1.500   2.250\n title line\n 4 5\n";
  }
  ASSERT_EQ(open_unit(20, "input.txt", {.status = FileStatus::existing, .read_only = true}), 0);
  double x = 0, y = 0;
  std::string title;
  int a = 0, b = 0;
  EXPECT_EQ(read_formatted(20, "(2F8.3)", {&x, &y}), 0);
  EXPECT_EQ(read_formatted(20, "(A)", {&title}), 0);
  EXPECT_EQ(read_list_directed(20, {&a, &b}), 0);
  EXPECT_EQ(read_formatted(20, "(A)", {&title}), io_end_of_file);
  close_unit(20);
  EXPECT_EQ(x + y, 3.75);
  EXPECT_EQ(title, " title line");
  EXPECT_EQ(a * 10 + b, 45);
}

}  // namespace
}  // namespace pelmo
