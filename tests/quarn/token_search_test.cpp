// The token search and the setting readers, on small files written by the test: the settings
// as the configuration file holds them, commented lines, keys inside longer words, the
// wrap-around search and lines holding only one of two tokens.
#include "quarn/token_search.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "console_capture.hpp"
#include "sys/units.hpp"

namespace pelmo::quarn {
namespace {

constexpr int file_unit = 44;
constexpr std::string_view comments = "!#~";

// A file of lines on a unit for one test; closed and removed at the end.
class LinesOnUnit {
 public:
  explicit LinesOnUnit(const std::vector<std::string>& lines, std::string name = "tokens.txt")
      : name_(std::move(name)) {
    std::ofstream out(name_);
    for (const std::string& line : lines) out << line << '\n';
    out.close();
    OpenSpec spec;
    spec.status = FileStatus::existing;
    EXPECT_EQ(open_unit(file_unit, name_, spec), io_success);
  }
  ~LinesOnUnit() {
    close_unit(file_unit);
    std::filesystem::remove(name_);
  }

 private:
  std::string name_;
};

TEST(TokenSearch, IntegerSettings) {
  struct Case {
    std::string line;
    std::string key;
    int value;  // on entry 77
    int status;
    std::string why;
  };
  const std::vector<Case> cases = {
      {"ScreenHight 50 ! lines of the terminal", "ScreenHight", 50, 0, "a comment after the number"},
      {"# ScreenHight 50", "ScreenHight", 0, -3, "a commented-out line gives 0"},
      {"xxScreenHight 9", "ScreenHight", 0, -1, "the key only inside a longer word"},
      {"ScreenWidth=100", "ScreenWidth", 100, 0, "\"=\" separates"},
      {"ScreenWidth : 132", "screenwidth", 132, 0, "\":\" separates, case ignored"},
      {"ScreenWidth", "ScreenWidth", 0, -2, "no room for a value"},
      {"ScreenWidth  abc", "ScreenWidth", 0, -5, "not an integer"},
  };
  for (const Case& c : cases) {
    LinesOnUnit file({"first line", c.line, "last line"});
    int value = 77, status = 99;
    testing::console_text_of([&] { i05rin2(file_unit, c.key, value, comments, status); });
    EXPECT_EQ(value, c.value) << c.why;
    EXPECT_EQ(status, c.status) << c.why;
  }
}

TEST(TokenSearch, IntegerSettingMissingKeyKeepsTheValue) {
  LinesOnUnit file({"ScreenHight 50"});
  int value = 25, status = 0;
  const std::string screen =
      testing::console_text_of([&] { i05rin2(file_unit, "CommandFileUnit", value, comments, status); });
  EXPECT_EQ(value, 25);
  EXPECT_EQ(status, setting_key_not_found);
  EXPECT_EQ(screen,
            " I05FTSF --E- NOT FOUND     : CommandFileUnit\n"
            " I05RIN2 --E- No data lines with \"CommandFileUnit\" found.\n");
  value = 3;
  EXPECT_EQ(testing::console_text_of([&] { i05rin2(file_unit, "  ", value, comments, status); }),
            " I05RIN2 --E- No token string specified.\n");
  EXPECT_EQ(status, setting_no_key);
}

TEST(TokenSearch, TextSettings) {
  LinesOnUnit file({"! a configuration", "HelpFile  /usr/share/quarn/quarn.hlp",
                    "#CPUtype  I486", "OStype=UNIX", "MyCPUtypes  X"});
  std::string value(32, '-');
  int status = 9;
  i05rs2(file_unit, "HelpFile", value, comments, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(value, "/usr/share/quarn/quarn.hlp      ");
  value.assign(16, '-');
  i05rs2(file_unit, "ostype", value, comments, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(value, "UNIX            ");
  value = "PENTIUM";
  const std::string screen =
      testing::console_text_of([&] { i05rs2(file_unit, "CPUtype", value, comments, status); });
  EXPECT_EQ(status, setting_commented_out);
  EXPECT_EQ(value, "PENTIUM");
  EXPECT_EQ(screen, " I05RS2 ---W- No data associated with \"CPUtype\".\n");
}

TEST(TokenSearch, WrapAroundAndTwoTokens) {
  LinesOnUnit file({"alpha xStart", "values 1 2 3", "beta gamma", "gamma only", "xStart DATA"});
  std::string line(80, ' ');
  int status = 1;
  // Stand after line 2, then search forward: "beta" is on line 3.
  i05ftsf(file_unit, "values", "", "SEQ", line, status);
  ASSERT_EQ(status, 0);
  // "alpha" stands before the current position: found after wrapping around.
  i05ftsf(file_unit, "ALPHA", "", "SEQ", line, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(line.substr(0, 12), "alpha xStart");
  // Two tokens: line 1 holds only xStart and is passed over.
  i05ftsf(file_unit, "xstart", "data", "REWIND", line, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(line.substr(0, 11), "xStart DATA");
  // A missing token is reported after one full pass.
  const std::string screen = testing::console_text_of(
      [&] { i05ftsf(file_unit, "delta", "", "SEQ", line, status); });
  EXPECT_EQ(status, token_not_found);
  EXPECT_EQ(screen, " I05FTSF --E- NOT FOUND     : delta\n");
  // The same token at the same place does not count twice.
  i05ftsf(file_unit, "gamma", "gamma", "R", line, status);
  EXPECT_EQ(status, token_not_found);
  i05ftsf(file_unit, "", "", "R", line, status);
  EXPECT_EQ(status, token_found);
}

TEST(TokenSearch, WordPositions) {
  int number = -1, status = 9;
  EXPECT_EQ(r02nthw("KEY", "a key 5", " ", 1, number, status), 6);
  EXPECT_EQ(number, 2);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(r02nthw("KEY", "a keys 5", " ", 1, number, status), 0);
  EXPECT_EQ(status, -1);
  EXPECT_EQ(number, 0);
  EXPECT_EQ(r02nthw("", "a", " ", 1, number, status), 0);
  EXPECT_EQ(status, -2);
  EXPECT_EQ(r02keyint("MaxN 500 ! comment", "maxn", " =", "!", status), 500);
  EXPECT_EQ(status, 0);
}

}  // namespace
}  // namespace pelmo::quarn
