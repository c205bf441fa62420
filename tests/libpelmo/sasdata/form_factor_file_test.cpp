// The form-factor file: the row layout byte for byte, the title cut at 256 characters, the rows
// dropped by range and by zeros, the write and read-back round trip, and loancur's cases
// (curve counts, commas, no data, a trailing text line, the capacity, a missing file, numbers
// that are not finite).
#include "sasdata/form_factor_file.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "console_capture.hpp"  // for console_text_of
#include "text_files.hpp"       // for file_lines, write_text

namespace pelmo {
namespace {

constexpr int unit = 23;

struct Read {
  int ncur = 0, npts = 0, status = 99;
  std::vector<double> s, table;
  std::string screen;
};

Read read_curves(const std::string& name, int ncur, int capacity) {
  Read r;
  r.ncur = ncur;
  r.npts = capacity;
  r.s.assign(capacity, -1.0);
  r.table.assign(static_cast<std::size_t>(capacity) * std::max(ncur, 5), -1.0);
  r.screen = testing::console_text_of(
      [&] { loancur(unit, name, r.ncur, r.npts, r.s, r.table, r.status); });
  return r;
}

TEST(FormFactorFile, RowAndTitle) {
  // The example row of the file's description: s = 0.01 with the intensities 123.4 and 56.7.
  const std::vector<double> values{123.4, 56.7};
  EXPECT_EQ(form_factor_row(0.01, values), " 0.10000E-01  0.12340E+03  0.56700E+02 ");
  EXPECT_EQ(form_factor_row(-2.5, std::vector<double>{0.0}), "-0.25000E+01  0.00000E+00 ");
  const std::vector<std::string> names{"a.dat  ", "dir/b.int"};
  EXPECT_EQ(form_factor_title(names), "FormFactor file for FRACFIT created from: a.dat dir/b.int");
  const std::vector<std::string> long_names(20, std::string(20, 'n'));
  const std::string title = form_factor_title(long_names);
  EXPECT_EQ(title.size(), 256u);
  EXPECT_EQ(title.substr(0, 42), "FormFactor file for FRACFIT created from: ");
}

TEST(FormFactorFile, WrittenAndReadBack) {
  const std::vector<double> s{0.0, 0.1, 0.2, 0.3, 0.4, 0.5};
  const std::vector<std::vector<double>> curves{{1.0, 2.0, 3.0, -4.0, 5.0, 6.0},
                                                {0.0, 0.5, 0.25, 0.125, 0.0, 1.0}};
  const std::vector<std::string> names{"one.dat", "two.dat"};
  ASSERT_EQ(write_form_factor_file("ff_test.dat", names, s, curves, 0.0, 0.45), 0);
  // s = 0 and s = 0.4 have a zero in the second curve, s = 0.5 is above smax; the negative
  // intensity is kept.
  const std::vector<std::string> lines = testing::file_lines("ff_test.dat");
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "FormFactor file for FRACFIT created from: one.dat two.dat");
  for (std::size_t i = 1; i < lines.size(); ++i) EXPECT_EQ(lines[i].size(), 13u * 3);
  EXPECT_EQ(lines[3], " 0.30000E+00 -0.40000E+01  0.12500E+00 ");
  const Read r = read_curves("ff_test.dat", 0, 10);
  EXPECT_EQ(r.status, loancur_counted);
  EXPECT_EQ(r.ncur, 2);
  ASSERT_EQ(r.npts, 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_DOUBLE_EQ(r.s[i], s[i + 1]);
    EXPECT_DOUBLE_EQ(r.table[i], curves[0][i + 1]);
    EXPECT_DOUBLE_EQ(r.table[i + 10], curves[1][i + 1]);
  }
  // No common range: the title alone, which the reader reports as no data.
  ASSERT_EQ(write_form_factor_file("ff_test.dat", names, s, curves, 0.41, 0.45), 0);
  EXPECT_EQ(testing::file_lines("ff_test.dat").size(), 1u);
  EXPECT_EQ(read_curves("ff_test.dat", 0, 10).status, loancur_no_data);
  std::filesystem::remove("ff_test.dat");
}

TEST(FormFactorFile, LoancurCases) {
  const std::string four = "title\n0.01 1.0 2.0 3.0\n0.02 4.0 5.0 6.0\n";
  struct Case {
    std::string content;
    int ncur_in, capacity;
    int status, ncur, npts;
    double last_value;  // I(npts, ncur), read back
    const char* screen;
  } cases[] = {
      {four, 0, 10, loancur_counted, 3, 2, 6.0, ""},
      {four, 2, 10, loancur_complete, 2, 2, 5.0, ""},
      {four, 5, 10, loancur_counted, 3, 2, 6.0, ""},
      {"t\n0.01,1.0\n0.02,2.0\n", 0, 10, loancur_counted, 1, 2, 2.0, ""},
      {"t\n0.01\n0.02\n", 0, 10, loancur_no_data, 0, 0, 0,
       " LOANCUR --E- No data found on \"lc.dat\".\n"},
      {"t\n", 0, 10, loancur_no_data, 0, 0, 0, " LOANCUR --E- No data found on \"lc.dat\".\n"},
      {four + "end of data\n0.03 7 8 9\n", 0, 10, loancur_stopped, 3, 2, 6.0, ""},
      {four + "0.03 7 8 9\n", 0, 2, loancur_stopped, 3, 2, 6.0, ""},
      // A short record continues on the next line, as list-directed input reads.
      {"t\n0.01 1 2\n0.02 3\n4\n", 0, 10, loancur_counted, 2, 2, 4.0, ""},
      // Fields of an older writer that a negative sign filled, glued to the one before: the
      // curves are counted and read whole.
      {"t\n 0.10000E-01 0.20000E+01-0.30000E+01\n 0.20000E-01-0.40000E+01-0.50000E+01\n", 0,
       10, loancur_counted, 2, 2, -5.0, ""},
      // A number that is not finite refuses the file, naming the first line of its row.
      // The value is named as written, with its column.
      {four + "0.03 nan 8 9\n", 0, 10, loancur_not_finite, 3, 0, 0,
       " LOANCUR --E- Not a finite number in line 4 of \"lc.dat\".\n"
       " Error: lc.dat: line 4: column 2 nan is not a finite number\n"},
      {"t\n0.01 1 2\n0.02 3\n-Infinity\n", 0, 10, loancur_not_finite, 2, 0, 0,
       " LOANCUR --E- Not a finite number in line 3 of \"lc.dat\".\n"
       " Error: lc.dat: line 3: column 3 -Infinity is not a finite number\n"},
      {"t\n0.01 1 2\n1e400 3 4\n", 0, 10, loancur_not_finite, 2, 0, 0,
       " LOANCUR --E- Not a finite number in line 3 of \"lc.dat\".\n"
       " Error: lc.dat: line 3: s 1e400 is not a finite number\n"},
      // A value beyond the largest one to compute with is refused with it.
      {"t\n0.01 1 2\n0.02 1e308 4\n", 0, 10, loancur_not_finite, 2, 0, 0,
       " Error: lc.dat: line 3: column 2 1e308 is too large (beyond 1e150)\n"},
      {"t\n0.01 1 2\n0.02 2*inf\n", 0, 10, loancur_not_finite, 2, 0, 0,
       " LOANCUR --E- Not a finite number in line 3 of \"lc.dat\".\n"},
  };
  for (const Case& c : cases) {
    testing::write_text("lc.dat", c.content);
    const Read r = read_curves("lc.dat", c.ncur_in, c.capacity);
    EXPECT_EQ(r.status, c.status) << c.content;
    EXPECT_EQ(r.npts, c.npts) << c.content;
    EXPECT_EQ(r.screen, c.screen) << c.content;
    if (c.npts > 0) {
      EXPECT_EQ(r.ncur, c.ncur) << c.content;
      EXPECT_EQ(r.table[(c.npts - 1) + static_cast<std::size_t>(c.ncur - 1) * c.capacity],
                c.last_value)
          << c.content;
    }
  }
  std::filesystem::remove("lc.dat");
  const Read missing = read_curves("missing.dat", 4, 10);
  EXPECT_EQ(missing.status, loancur_cannot_open);
  EXPECT_EQ(missing.ncur, 4);
  EXPECT_EQ(missing.npts, 10);
  EXPECT_EQ(missing.screen, " LOANCUR --E- Can't open file \"missing.dat\".\n");
}

// A table narrower than the file: the count handed back is the table's columns, never the
// file's, and nothing lands past the table.
TEST(FormFactorFile, LoancurCountStaysInsideTheCallersTable) {
  testing::write_text("wide.dat", "title\n0.01 1 2 3 4 5 6\n0.02 7 8 9 10 11 12\n");
  for (const int wanted : {0, 3, 6}) {
    Read r;
    r.ncur = wanted;
    r.npts = 4;
    r.s.assign(4, -1.0);
    r.table.assign(4 * 2 + 1, -1.0);  // two columns of 4 points, and a guard
    loancur(unit, "wide.dat", r.ncur, r.npts,
            r.s, std::span(r.table).first(8), r.status);
    EXPECT_EQ(r.ncur, 2) << "wanted " << wanted;
    EXPECT_EQ(r.status, loancur_stopped) << "wanted " << wanted;
    EXPECT_EQ(r.npts, 2);
    EXPECT_EQ(r.table[4 + 1], 8.0);
    EXPECT_EQ(r.table[8], -1.0);
  }
  std::filesystem::remove("wide.dat");
}

}  // namespace
}  // namespace pelmo
