// The KALEP check of fracfit's data files, the header name and channel count of a data file,
// and the type-dispatched reader's ASCII path and wrong type word.
#include "kalep_files.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "console_capture.hpp"  // for console_text_of
#include "text_files.hpp"       // for write_text

namespace pelmo::fracfit {
namespace {

constexpr int unit = 31;
// Ten integers, each right-aligned in eight columns, split over two literals. As the third line of
// a header file the first one, 512, is the channel count that kalnchan returns below.
const std::string ten_fields =
    "     512       3       0       0       0       0       0       0"
    "       0       0\n";

TEST(KalepFiles, Classification) {
  struct Case {
    std::string content;
    const char* type;
    int status;
    const char* screen;
    // Printed when an expectation fails, to tell which of the cases broke, since all of them go
    // through the same k.dat.
    const char* source;
  } cases[] = {
      {"h1\nh2\n" + ten_fields + "A01001.sub\n", "KALEP", 0, "", "header with one data name"},
      {"title\n0.0100 1.0 0.1\n0.0100 1.0 0.1\n0.03 1 1\n", "ASCII", 0, "",
       "a data line with a fraction in columns 1-8"},
      {"h1\nh2\n" + ten_fields + "0.01 1.0 0.1\n", "ASCII", 0, "", "line 4 with three words"},
      {"h1\nh2\n" + ten_fields + "\n", "UNKNO", 0, "", "line 4 blank"},
      {"h1\nh2\n" + ten_fields + "A01001_sub\n", "UNKNO", 0, "", "character 7 not a full stop"},
      {"h1\nh2\n" + ten_fields + "ABCxyz.sub\n", "UNKNO", 0, "", "characters 4-6 not digits"},
      {"h1\nh2\n" + ten_fields, "ERROR", -3,
       "KALASCHK -E- End of file at 4-th line on \"k.dat\".\n", "three lines"},
      {"h1\n", "ERROR", -3, "KALASCHK -E- End of file at 4-th line on \"k.dat\".\n",
       "one line (taken as ending before line 4)"},
  };
  for (const Case& c : cases) {
    testing::write_text("k.dat", c.content);
    std::string type(5, ' ');
    // Starts at a value that no case expects, so a call that leaves the status unset can't pass
    // for a 0.
    int status = 99;
    const std::string screen =
        testing::console_text_of([&] { kalaschk("k.dat", unit, type, status); });
    EXPECT_EQ(type, c.type) << c.source;
    EXPECT_EQ(status, c.status) << c.source;
    EXPECT_EQ(screen, c.screen) << c.source;
  }
  std::filesystem::remove("k.dat");
  // Two characters longer than the type word and filled with asterisks: the result "UNKNO  " shows
  // that the rest of the caller's string is blanked, not left as it was.
  std::string type(7, '*');
  int status = 0;
  // The blanks that end the name don't appear in the message.
  const std::string screen =
      testing::console_text_of([&] { kalaschk("absent.dat  ", unit, type, status); });
  EXPECT_EQ(type, "UNKNO  ");
  EXPECT_EQ(status, -1);
  EXPECT_EQ(screen, "KALASCHK -E- Error opening data file \"absent.dat\".\n");
  // A run of blanks separates words once, and blanks at either end add no word.
  EXPECT_EQ(r02numw2("  one  two   three ", " "), 3);
  EXPECT_EQ(r02numw2("A01001.sub", " "), 1);
}

TEST(KalepFiles, HeaderNameAndChannels) {
  EXPECT_EQ(kalep_header_name("A01007.sub"), "A01000.sub");
  EXPECT_EQ(kalep_header_name("X12345.abc"), "X12000.abc");
  // Positions count from the start of the string, folder included: characters 4-6, "/A0", become
  // "000" and the result ends after ten characters, "dir" + "000" + "1007".
  EXPECT_EQ(kalep_header_name("dir/A01007.sub"), "dir0001007");
  testing::write_text("X12000.abc", "h1\nh2\n" + ten_fields + "X12001.abc\n");
  int nchan = -1, status = 99;
  std::string screen =
      testing::console_text_of([&] { kalnchan(unit, "X12345.abc", nchan, status); });
  EXPECT_EQ(nchan, 512);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(screen, "");
  // The header now opens but ends before its third line, which gives -2; once the file is removed
  // below, the status is -1.
  testing::write_text("X12000.abc", "h1\n");
  // Set back from 512, so that the -1 expected next shows a failed read leaves the count alone.
  nchan = -1;
  screen = testing::console_text_of([&] { kalnchan(unit, "X12345.abc", nchan, status); });
  EXPECT_EQ(nchan, -1);
  EXPECT_EQ(status, -2);
  EXPECT_EQ(screen, " KALNCHAN -E- Error reading header file \"X12000.abc\".\n");
  std::filesystem::remove("X12000.abc");
  screen = testing::console_text_of([&] { kalnchan(unit, "X12345.abc", nchan, status); });
  EXPECT_EQ(status, -1);
  EXPECT_EQ(screen, " KALNCHAN -E- Can't open header file \"X12000.abc\".\n");
}

TEST(KalepFiles, TypeDispatchedReader) {
  testing::write_text("curve.dat", "title\n0.01 10 1\n0.02 8 1\n0.03 6 1\n");
  std::vector<double> s(10), i(10), sigma(10);
  std::string title(80, ' ');
  int n = 0, frame = 0, status = 99;
  // The type word is accepted in lower case here.
  testing::console_text_of(
      [&] { kalascrd(unit, "curve.dat", "ascii", title, 1, 10, n, s, i, sigma, frame, status); });
  EXPECT_EQ(status, 0);
  ASSERT_EQ(n, 3);
  // Exact comparison: 0.03 that had passed through a float would differ.
  EXPECT_EQ(s[2], 0.03);
  EXPECT_EQ(i[0], 10.0);
  // The file is the one just read with success, so only the type word can cause the -1.
  const std::string screen = testing::console_text_of(
      [&] { kalascrd(unit, "curve.dat", "UNKNO", title, 1, 10, n, s, i, sigma, frame, status); });
  EXPECT_EQ(status, -1);
  EXPECT_EQ(screen, " KALASCRD -E- Wrong file type specifier: \"UNKNO\".\n");
  std::filesystem::remove("curve.dat");
}

}  // namespace
}  // namespace pelmo::fracfit
