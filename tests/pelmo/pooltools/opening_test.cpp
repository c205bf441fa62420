// The numbering rule of `opening`: the plain and padded names by the digit ranges, no name past
// five digits, and padded names tried only while no plain name has been found in the run.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "opening.hpp"
#include "sys/units.hpp"
#include "text_files.hpp"  // for write_text

namespace pelmo::pool {
namespace {

namespace fs = std::filesystem;

TEST(NumberedNames, FollowTheDigitRanges) {
  struct Case {
    int number;
    const char* plain;
    const char* padded;
  };
  const Case cases[] = {
      {1, "1_x.int", "00001_x.int"},         {12, "12_x.int", "00012_x.int"},
      {123, "123_x.int", "00123_x.int"},     {1234, "1234_x.int", "01234_x.int"},
      {12345, "12345_x.int", "12345_x.int"}, {99999, "99999_x.int", "99999_x.int"},
      {100000, "", ""},                      {0, "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(plain_numbered_name(c.number, "_x.int"), c.plain) << c.number;
    EXPECT_EQ(padded_numbered_name(c.number, "_x.int"), c.padded) << c.number;
  }
}

class OpeningTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::current_path() / "opening_test";
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    saved_ = fs::current_path();
    // The names are relative to the working folder, as in the programs.
    fs::current_path(dir_);
  }
  void TearDown() override {
    close_unit(31);
    fs::current_path(saved_);
    fs::remove_all(dir_);
  }
  fs::path dir_, saved_;
};

TEST_F(OpeningTest, PaddedNamesOnlyUntilAPlainNameIsFound) {
  pelmo::testing::write_text("1.int", "one\n");
  pelmo::testing::write_text("00002.int", "two\n");
  pelmo::testing::write_text("00003.int", "three\n");
  int found = 0, plain_found = 0;
  opening(3, 31, ".int", found, plain_found);
  EXPECT_EQ(found, 1) << "padded name while no plain name was found";
  EXPECT_EQ(plain_found, 0);
  close_unit(31);
  found = 0;
  opening(1, 31, ".int", found, plain_found);
  EXPECT_EQ(found, 1);
  EXPECT_EQ(plain_found, 1);
  std::string line;
  EXPECT_EQ(read_line(31, line), 0);
  EXPECT_EQ(line, "one") << "left open at its first line";
  close_unit(31);
  found = 0;
  opening(2, 31, ".int", found, plain_found);
  EXPECT_EQ(found, 0) << "00002.int no longer tried";
  EXPECT_EQ(plain_found, 1) << "never reset";
}

}  // namespace
}  // namespace pelmo::pool
