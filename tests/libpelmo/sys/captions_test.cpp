// Caption lines: the documented column of the standard writers, shortening when the parts do
// not fit, right-justified captions and tails, and the three writers byte for byte.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "sys/captions.hpp"
#include "sys/sysinf.hpp"
#include "sys/units.hpp"

namespace pelmo {
namespace {

TEST(CaptionLine, Layouts) {
  struct Case {
    const char* caption;
    const char* value;
    const char* tail;
    int caption_column, tail_column;
    char fill;
    std::size_t width;
    const char* expected;  // without trailing blanks
    const char* source;
  };
  const std::vector<Case> cases = {
      {"Number of points", "512", " ", 60, 0, '.', 128,
       "Number of points ....................................... : 512",
       "documented: dots to column 56, colon 58, value from 60"},
      {"Caption is long", "VALUE", "TAIL!", 60, 0, '.', 20, "Caption: VALUE TAIL!",
       "the caption is shortened first"},
      {"AB", "123", "tailtail", 60, 0, '.', 12, " 123 tailtai",
       "then the tail, once the caption is gone"},
      {"Rg", "12.5", "", -20, 0, '.', 40, "               Rg: 12.5",
       "negative column: caption against the colon, no fill"},
      {"Size", "10", "nm", 10, 20, '.', 30, "Size . : 10        nm", "tail at its column"},
      {"Size", "10", "nm", 10, 11, '.', 30, "Size . : 10 nm", "tail moved right of the value"},
      {"Key", "v", "", 10, 0, ':', 20, "Key :::: v", "a colon fill runs into the colon"},
      {"Key", "v", "", 10, 0, ' ', 20, "Key    : v", "blank fill"},
      {"", "", "", 10, 0, '.', 20, "", "empty line"},
  };
  for (const Case& c : cases) {
    std::string line(c.width, '*');
    int used = -1;
    r02acl3(c.caption, c.value, c.tail, c.caption_column, c.tail_column, c.fill, line, used);
    const std::string expected(c.expected);
    EXPECT_EQ(line, expected + std::string(c.width - expected.size(), ' ')) << c.source;
    EXPECT_EQ(used, static_cast<int>(expected.size())) << c.source;
  }
}

TEST(CaptionLine, StandardWriters) {
  fill_sysinf();
  std::istringstream in;
  std::ostringstream out;
  {
    ConsoleRedirect redirect(in, out);
    outinum(6, "Number of points", 512);
    outinum(0, "Negative", -7);
    outdnum(5, "Zero", 0.0);
    outdnum(6, "Ratio", 2.5);
    outcstr(6, "Input file", "  run1.dat");
    int status = 1;
    i05wsc(6, "", "", 60, '.', status);
    EXPECT_EQ(status, 0);
  }
  const std::string dots39(39, '.');
  EXPECT_EQ(out.str(), " Number of points " + dots39 + " : 512\n" +
                           " Negative " + std::string(47, '.') + " : -7\n" +
                           " Zero " + std::string(51, '.') + " : 0.0\n" +
                           " Ratio " + std::string(50, '.') + " : 2.500\n" +
                           " Input file " + std::string(45, '.') + " : run1.dat\n" +
                           " \n");
  // The value stands in screen column 61: one further than in the composed line.
  EXPECT_EQ(out.str().find("512"), 60u);
}

// The range caption: the colon in column 46, a from column 48, b from column 60 or one blank
// after a long first part; units 5, 6, 0 and negative ones are the console. (0.5 in widths
// 1 and 3 of layout 1 is "0.5000": r02r2c1 keeps four significant digits below 1.)
TEST(CaptionLine, RangeOfTwoReals) {
  fill_sysinf();
  std::istringstream in;
  std::ostringstream out;
  {
    ConsoleRedirect redirect(in, out);
    outdnum2(6, "s range:", 0.0, "", 0.5);
    outdnum2(0, "Operable s range:", 0.0, "  to the end  ", 0.5);
    int status = 1;
    i05wdc2(-4, "Pair", ",", 0.0, 0.0, 0, 0, 1, 20, 30, '.', status);
    EXPECT_EQ(status, 0);
    outdnum2(5, "Zero", 0.0, "", 0.0);
  }
  const std::string lead = std::string(" s range: ") + std::string(35, '.') + " : ";
  EXPECT_EQ(out.str(),
            lead + "0.0" + std::string(9, ' ') + "0.5000\n" +
                " Operable s range: " + std::string(26, '.') + " : 0.0  to the end 0.5000\n" +
                " Pair " + std::string(11, '.') + " : 0.0," + std::string(6, ' ') + "0.0\n" +
                " Zero " + std::string(39, '.') + " : 0.0" + std::string(9, ' ') + "0.0\n");
}

}  // namespace
}  // namespace pelmo
