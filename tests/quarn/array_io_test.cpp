// The array readers and writers: row layouts, the word arranger's columns, the list writer's
// indents, block reads with their premature end, and round trips through the text-line writers.
#include "quarn/array_io.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "console_capture.hpp"
#include "sys/units.hpp"

namespace pelmo::quarn {
namespace {

// Checks the array routines in two ways: output to unit 6 is captured and compared as exact text,
// and block files are read through unit 45 and compared by value. FileOnUnit brackets the file
// work, connecting the unit on construction and closing and deleting on leaving the block, so
// successive blocks can reuse the same unit and file name. Statuses are mostly preset to a value
// other than the expected one, so a routine that stores nothing fails the check.
constexpr int data_unit = 45;

// Connects a unit to a file written with the given text; closed and removed at the end.
class FileOnUnit {
 public:
  FileOnUnit(const std::string& name, const std::string& text, FileStatus status = FileStatus::existing)
      : name_(name) {
    // The temporary stream closes at the end of this statement, so the text is in the file before
    // the unit opens it. Empty text creates no file; the status must then permit a new one, as
    // FileStatus::unknown does in the round trip.
    if (!text.empty()) std::ofstream(name_) << text;
    OpenSpec spec;
    spec.status = status;
    // A failed open is recorded but does not stop the test, since the fatal ASSERT form cannot be
    // used in a constructor.
    EXPECT_EQ(open_unit(data_unit, name_, spec), io_success);
  }
  ~FileOnUnit() {
    // Closed first, because some platforms refuse to delete a file that is still open.
    close_unit(data_unit);
    std::filesystem::remove(name_);
  }

 private:
  std::string name_;
};

TEST(ArrayWriters, RowsOfFiveRealsAndTenIntegers) {
  const std::array<double, 7> row = {1, 2, 3, 4, 5, 6, -0.5};
  int status = -1;
  std::string screen = testing::console_text_of([&] { i5wra1(6, row, 1, 1, 7, "xStart", status); });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(screen,
            " xStart\n"
            "  1.000000E+00  2.000000E+00  3.000000E+00  4.000000E+00  5.000000E+00\n"
            "  6.000000E+00 -5.000000E-01\n"
            "\n");
  const std::array<int, 3> fixer = {1, 0, 2};
  // Three rows of one column, against one row of seven above: each matrix row starts its own line
  // and is followed by a blank one.
  screen = testing::console_text_of([&] { i5wia1(6, fixer, 3, 3, 1, "iFixer", status); });
  EXPECT_EQ(screen, " iFixer\n      1\n\n      0\n\n      2\n\n");
}

TEST(ArrayWriters, WordArrangerColumns) {
  const std::vector<std::string> words = {"A", "BB", "C"};
  std::string line(40, ' ');
  int length = 0, status = 9;
  r02awl(words, 3, ',', 8, line, length, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(line.substr(0, length), "A,      BB,     C");  // "BB," from 9, "C" at 17
  // Two full fields of 8 plus the single letter of the last word, which gets no separator: 2 * 8 +
  // 1 = 17.
  EXPECT_EQ(length, 17);
  // Field width 0 and a blank separator join words with single blanks.
  const std::vector<std::string> command = {"OPEN    ", "DATA    ", "READ    ", "        "};
  // Trailing blanks of the words are dropped, and the blank fourth word adds neither text nor
  // separator.
  r02awl(command, 4, ' ', 0, line, length, status);
  EXPECT_EQ(line.substr(0, length), "OPEN DATA READ");
  struct Case {
    std::vector<std::string> words;
    std::size_t line_length;
    int status;
    std::string message;
  };
  // Words of blanks only give the positive warning status, while a word of length zero is an
  // error. In the last case "AAAA" alone would fit into 6 columns, but the second field begins at
  // column 9.
  const std::vector<Case> faults = {
      {{"  ", " "}, 40, 1, " R02AWL ---W- All words are empty.\n"},
      {{"", "A"}, 40, -2, " R02AWL ---E- Zero word field length.\n"},
      {{"A"}, 0, -2, " R02AWL ---E- Zero line field length.\n"},
      {{"AAAA", "BBBB"}, 6, -1, " R02AWL ---E- Unsufficient output line length.\n"},
  };
  for (const Case& c : faults) {
    std::string out(c.line_length, ' ');
    EXPECT_EQ(testing::console_text_of([&] {
                r02awl(c.words, static_cast<int>(c.words.size()), ',', 8, out, length, status);
              }),
              c.message);
    EXPECT_EQ(status, c.status) << c.message;
  }
}

TEST(ArrayWriters, ListIndentsStartAgainAfterNineteen) {
  std::vector<double> values(20);
  for (int k = 0; k < 20; ++k) values[k] = k + 1;
  const std::string screen = testing::console_text_of([&] { i05wmd1(6, values, 20); });
  std::vector<std::string> lines;
  std::istringstream in(screen);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  // Twenty values between two blank lines. The check is fatal because the indexes below would run
  // past a shorter list.
  ASSERT_EQ(lines.size(), 22u);
  EXPECT_EQ(lines[0], "");
  // Each indent is followed by the 14-column field.
  EXPECT_EQ(lines[1], "   1.000000E+00");
  // The indent grows by 3 a line, 1 + 3 * (k - 1) for the k-th value: 4 for the second and 55 for
  // the nineteenth.
  EXPECT_EQ(lines[2], std::string(4, ' ') + "  2.000000E+00");
  EXPECT_EQ(lines[19], std::string(55, ' ') + "  1.900000E+01");
  EXPECT_EQ(lines[20], "   2.000000E+01");  // the 20th indented by 1 again
  EXPECT_EQ(lines[21], "");
}

TEST(BlockReaders, ValuesAfterTheTokenLine) {
  {
    FileOnUnit file("source.txt", "header\n  xStart values\n1 2\n3\n");
    std::array<double, 3> x = {9, 9, 9};
    int changed = 0, status = 9;
    // The token is found whatever its case and leading blanks, the rest of its line is skipped,
    // and the three values are gathered across two lines.
    i5lra1("", "XSTART", "", "REWIND", "source.txt", data_unit, x, 3, 3, 1, changed, status);
    EXPECT_EQ(status, block_read);
    EXPECT_EQ(changed, array_changed);
    EXPECT_EQ(x, (std::array<double, 3>{1, 2, 3}));
  }
  {
    FileOnUnit file("source.txt", "xStart\n1 2\n");
    std::array<double, 3> x = {9, 9, 9};
    int changed = 0, status = 9;
    const std::string screen = testing::console_text_of([&] {
      i5lra1("", "xStart", "", "R", "source.txt", data_unit, x, 3, 3, 1, changed, status);
    });
    EXPECT_EQ(status, block_premature_end);
    // Two of the three values were there, and the array still counts as changed; only the status
    // tells that the block is incomplete.
    EXPECT_EQ(changed, array_changed);
    EXPECT_EQ(screen, " I5LRA1 -E- PREMATURE END OF THE FILE \"source.txt\" !\n");
  }
  {
    FileOnUnit file("source.txt", "nVar\n1.5\n");
    std::array<int, 1> n = {0};
    int changed = 0, status = 9;
    testing::console_text_of([&] {
      i5lia1("", "nVar", "", "R", "source.txt", data_unit, n, 1, 1, 1, changed, status);
    });
    EXPECT_EQ(status, block_read_error);  // a real where an integer is wanted
    std::array<double, 1> missing = {0};
    const std::string screen = testing::console_text_of([&] {
      i5lra1("", "BL", "", "R", "source.txt", data_unit, missing, 1, 1, 1, changed, status);
    });
    EXPECT_EQ(status, -1);  // the search status, nothing read
    EXPECT_EQ(changed, 0);
  }
}

TEST(BlockReaders, RoundTripThroughTheTextLineWriters) {
  // A 3 x 4 matrix in a leading dimension of 5, values over many decades.
  std::vector<double> matrix(5 * 4, 0.0);
  std::vector<int> integers(5 * 4, 0);
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 3; ++i) {
      // Signs alternate by row and magnitudes run from about 2.4E-5 (i = 0, j = 0) to 1.3E+6 (i =
      // 2, j = 3).
      matrix[i + 5 * j] = std::pow(-7.3, i + 1) * std::pow(10.0, 3 * j - 5) / 3.0;
      integers[i + 5 * j] = (i + 1) * 1000 - 37 * j * (i % 2 == 0 ? 1 : -1);
    }
  {
    FileOnUnit file("stored.txt", "", FileStatus::unknown);
    int status = 9;
    r02wra1(data_unit, matrix, 5, 3, 4, "Hesse  DATA", status);
    r2wia1(data_unit, integers, 5, 3, 4, "iFixer DATA", status);
    EXPECT_EQ(status, 0);
    // Writing leaves the unit behind the last block, so it must go back to the start before the
    // search for the first title.
    rewind_unit(data_unit);
    std::vector<double> read_back(5 * 4, 0.0);
    std::vector<int> integers_back(5 * 4, 0);
    // Title and second word are passed separately and in capitals, yet match "Hesse  DATA" with
    // its two blanks. The blocks are read in the order they were written.
    i5lraw(data_unit, read_back, 5, 3, 4, "HESSE", "DATA", status);
    EXPECT_EQ(status, 0);
    i5liaw(data_unit, integers_back, 5, 3, 4, "IFIXER", "DATA", status);
    EXPECT_EQ(status, 0);
    for (int j = 0; j < 4; ++j)
      for (int i = 0; i < 3; ++i) {
        const double v = matrix[i + 5 * j];
        // The bound is relative because the text keeps a limited number of digits and an absolute
        // one could not suit all these decades. Integers must come back exactly.
        EXPECT_NEAR(read_back[i + 5 * j], v, std::abs(v) * 5e-6) << i << "," << j;
        EXPECT_EQ(integers_back[i + 5 * j], integers[i + 5 * j]);
      }
  }
  int status = 0;
  EXPECT_EQ(testing::console_text_of([&] { r02wra1(6, matrix, 0, 3, 4, "", status); }),
            " R02WRA1 --E- Zero array dimension (MD, m, n):     0     3     4\n");
  EXPECT_EQ(status, -1);
}

TEST(LabelledLines, ValueColumnsAndFailureLine) {
  int status = 0;
  EXPECT_EQ(testing::console_text_of([] { e4prval("E4FUN1", -3); }),
            "\n E4FUN1   -E- FAILURE WITH ERROR CODE    -3\n\n");
  const std::string zero = testing::console_text_of(
      [&] { e4msgr(6, "function value", "fStart", 0.0, 1, 6, 0, 52, 70, '.', status); });
  // Only this fragment is sought: a zero has to appear as 0.0, while the rest of the line is left
  // open.
  EXPECT_NE(zero.find(": 0.0"), std::string::npos) << zero;
}

}  // namespace
}  // namespace pelmo::quarn
