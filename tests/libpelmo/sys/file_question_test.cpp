// The table reader and writer on real measured curves with headers (SasView's conalbumin SANS
// curve, see data/README.md), on small files with misleading numeric headers, the row and
// column limits, the alternative detector layout, and a written table read back.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "sys/file_question.hpp"
#include "console_capture.hpp"  // for console_text_of
#include "sys/fixed_text.hpp"
#include "sys/keyed_words.hpp"  // for i05rod2
#include "sys/units.hpp"
#include "sys/word_parser.hpp"  // for r02numw1, r02tnw1

namespace pelmo {
namespace {

using testing::console_text_of;

// Holds all that one call of i05rra5 in READ mode gives back, so the tests can check it after the
// unit is closed. The table refers to the storage in values, so a copy of this struct would still
// point at the original's numbers. The tests take a measured file or write a small one, pass it
// through read_table, and compare cells, counts, header, status and console text with the expected
// ones. The starting status 99 and the header of asterisks show whether the reader set them.
struct TableRead {
  std::vector<double> values;
  RealTable table;
  int rows = 0, columns = 0, status = 99;
  std::string header = std::string(128, '*');
  std::string messages;
};

// Zero rows or columns leaves the count to the reader; a positive number is a request. The limits
// give the size of the table and so decide when the reader runs out of room.
TableRead read_table(const std::string& path, const char* mode, int row_limit, int column_limit,
                     int rows = 0, int columns = 0,
                     const TableReaderRoutines& routines = library_table_routines()) {
  TableRead read;
  // The cast comes before the multiplication, so the product is not formed in int. The fill of
  // -1.0 marks cells the reader did not touch.
  read.values.assign(static_cast<std::size_t>(row_limit) * column_limit, -1.0);
  // The table is bound after assign, which allocates the storage; bound earlier, it would refer to
  // the empty vector.
  read.table = {read.values, row_limit, column_limit};
  read.rows = rows;
  read.columns = columns;
  OpenSpec spec;
  spec.status = FileStatus::existing;
  spec.read_only = true;
  // ASSERT_EQ returns without a value and so cannot be used in a function that returns a
  // TableRead.
  EXPECT_EQ(open_unit(41, path, spec), 0) << path;
  read.messages = console_text_of([&] {
    // rows and columns go in as the request and come out as the counts found, so the tests read
    // them from the result.
    i05rra5(mode, 41, read.table, read.rows, read.columns, read.header, read.status, routines);
  });
  // Unit 41 is used for every read, so it is released before the next call opens another file on
  // it.
  close_unit(41);
  return read;
}

// The temporary stream is destroyed at the end of its statement, so the content is on file before
// the name is returned and can be opened within the same expression.
std::string write_file(const std::string& name, const std::string& content) {
  std::ofstream(name, std::ios::binary) << content;
  return name;
}

// The rows of a whitespace-separated numeric file from line `first_line` on: the truth the
// reader is compared with.
std::vector<std::vector<double>> numeric_rows(const std::string& path, int first_line) {
  std::ifstream file(path);
  std::string line;
  std::vector<std::vector<double>> rows;
  for (int number = 1; std::getline(file, line); ++number) {
    if (number < first_line) continue;
    std::istringstream words(line);
    std::vector<double> row;
    // Extraction stops at the first word that is no number. A blank line past the header still
    // adds an empty row, so the row count compared with the reader's includes such lines.
    for (double value; words >> value;) row.push_back(value);
    rows.push_back(row);
  }
  return rows;
}

TEST(TableFile, MeasuredCurvesWithHeaders) {
  const std::string txt = std::string(PELMO_TEST_DATA_DIR) + "/conalbumin_sans.txt";
  const TableRead four = read_table(txt, "READ", 500, 6);
  EXPECT_EQ(four.status, 0);
  EXPECT_EQ(four.messages, "");
  EXPECT_EQ(four.rows, 395);
  EXPECT_EQ(four.columns, 4) << "numeric header lines of other widths are passed over";
  EXPECT_EQ(four.header, padded_text(" SANS2D Wed 28-AUG-2019 15:34 Workspace:", 128));
  const auto truth = numeric_rows(txt, 6);
  // A fatal check, because the loop below indexes the rows without testing their number.
  ASSERT_EQ(truth.size(), 395u);
  for (int row = 1; row <= 395; ++row)
    for (int column = 1; column <= 4; ++column)
      ASSERT_EQ(four.table.at(row, column), truth[row - 1][column - 1]) << row << "," << column;

  const std::string dat = std::string(PELMO_TEST_DATA_DIR) + "/conalbumin_sans.dat";
  const TableRead two = read_table(dat, "READ", 500, 6, 0, 2);
  EXPECT_EQ(two.status, 0);
  EXPECT_EQ(two.rows, 395);
  EXPECT_EQ(two.columns, 2) << "the requested columns";
  EXPECT_EQ(significant_part(two.header),
            "Conalbumin in solution, SANS, SANS2D (SasView test data, BSD-3-clause; see "
            "README.md)");
  EXPECT_EQ(two.table.at(395, 2), 5.319089e-03);
  // Cells are stored column by column with 500 places to a column, so index 2 * 500 is row 1 of
  // column 3.
  EXPECT_EQ(two.values[2 * 500], -1.0) << "the third column is left alone";

  const TableRead full = read_table(dat, "READ", 100, 3);
  EXPECT_EQ(full.status, -2) << "documented: more data rows than the table holds";
  EXPECT_EQ(full.rows, 100);
  EXPECT_EQ(full.table.at(100, 1), numeric_rows(dat, 3)[99][0]);

  // A request for ten rows ends the read with status 0 although the file holds more, unlike a
  // table that runs full.
  const TableRead some = read_table(dat, "READ", 500, 3, 10, 3);
  EXPECT_EQ(some.status, 0) << "ten rows requested and read";
  EXPECT_EQ(some.rows, 10);

  // Five columns are wanted and three exist: the error still leaves all 395 rows counted and the
  // column count lowered to 3.
  const TableRead wide = read_table(dat, "READ", 500, 6, 0, 5);
  EXPECT_EQ(wide.status, -7);
  EXPECT_EQ(wide.columns, 3);
  EXPECT_EQ(wide.rows, 395);
  EXPECT_EQ(wide.messages, " I05RRA5 --E- # of columns on the file less than the requested.\n");
}

TEST(TableFile, FindingTheDataBlock) {
  struct Case {
    const char* content;
    const char* mode;
    int status, rows, columns;
    const char* header;
    double last_value;
    const char* source;
  };
  const std::vector<Case> cases = {
      {"h\n1 2\n3 4\nx\n5 6\n7 8\n9 10\n", "READ", 0, 2, 2, "h", 4, "two lines make a block"},
      {"h\n1 2\n3 4\nx\n5 6\n7 8\n9 10\n", "READ /NSIM 3", 0, 3, 2, "h", 10,
       "three lines needed: the first pair is passed over; the header is the first line"},
      {"h\n1 2\n3 4\nx\n5 6\n7 8\n9 10\n", "READ /NSIM=1", 0, 2, 2, "h", 4, "at least two"},
      {"t\n1\n2\n3 4\n5 6\n", "READ", 0, 4, 1, "t", 5,
       "one number a line makes one column; longer rows give their first number"},
      {"t\n1\n2\n3 4\n5 6\n", "READ 2D", 0, 2, 2, "t", 6, "2D passes single numbers over"},
      {"\n\n1;2\n\n3,4\n5 6\n", "READ", 0, 3, 2, "? No comment line(s) detected.", 6,
       "blank lines do not break the block; no header"},
      {"1 2\n1 2 3\n4\n", "READ", -1, 0, 0, "", 0, "documented: the count keeps changing"},
      {"1,,2\n3,,4\n", "READ", -1, 0, 0, "", 0,
       "the empty word between two commas is no number"},
  };
  for (const Case& c : cases) {
    const TableRead read = read_table(write_file("block.txt", c.content), c.mode, 10, 4);
    EXPECT_EQ(read.status, c.status) << c.source;
    EXPECT_EQ(read.rows, c.rows) << c.source;
    EXPECT_EQ(read.columns, c.columns) << c.source;
    // A failed read reports zero rows and columns, so there is no last cell to look up.
    if (c.status == 0) {
      EXPECT_EQ(significant_part(read.header), c.header) << c.source;
      EXPECT_EQ(read.table.at(read.rows, read.columns), c.last_value) << c.source;
    } else {
      EXPECT_EQ(read.messages, " I05RRA5 --E- No data lines recognized.\n") << c.source;
    }
  }
}

// A table an older fixed-width writer left with a negative value right after the number
// before it reads whole: every row, each number in its own column.
TEST(TableFile, GluedFieldsOfAnOlderWriterReadAsTheirColumns) {
  // In 0.20000E-01-0.16736E-04 the minus after the exponent's digits starts a new number, while
  // the minus after E belongs to the exponent. The third data row has two such joins and still
  // gives three columns.
  const TableRead read = read_table(
      write_file("glued.txt",
                 "SAVED by CURVEDESK from file a.dat\n"
                 "  0.10000E-01 0.50000E+00 0.10000E-01\n"
                 "  0.20000E-01-0.16736E-04 0.20000E-01\n"
                 "  0.30000E-01-0.25000E+01-0.30000E-01\n"
                 "  0.40000E-01 0.40000E+00 0.40000E-01\n"),
      "READ 2D", 10, 4);
  ASSERT_EQ(read.status, 0) << read.messages;
  ASSERT_EQ(read.rows, 4);
  ASSERT_EQ(read.columns, 3);
  const double want[4][3] = {{0.01, 0.5, 0.01}, {0.02, -0.16736e-4, 0.02},
                             {0.03, -2.5, -0.03}, {0.04, 0.4, 0.04}};
  for (int r = 1; r <= 4; ++r)
    for (int c = 1; c <= 3; ++c) EXPECT_DOUBLE_EQ(read.table.at(r, c), want[r - 1][c - 1]) << r << " " << c;
}

TEST(TableFile, AlternativeDetectorLayout) {
  // Channels 1 to 3 carry the intensities 4, 5 and 6, with the beam at channel 2. Channel 3 lies
  // one width of 1 from it at a distance of 1000, so its angle is atan(0.001) and its first column
  // is 4 pi sin(angle / 2) / 1.5, about 0.00419.
  const std::string path = write_file(
      "bo.txt", "600 1 3 Bo = 2 L = 1000 Lambda = 1.5 W = 1\nsample\n4 5 6\n");
  const TableRead read = read_table(path, "READ", 10, 3);
  EXPECT_EQ(read.status, 0);
  EXPECT_EQ(read.columns, 2);
  EXPECT_EQ(read.rows, 3);
  EXPECT_EQ(significant_part(read.header), "600sec [1:3 Bo=2] 1000mm 1.5A  sample");
  EXPECT_EQ(read.table.at(2, 1), 0.0) << "the beam channel";
  EXPECT_NEAR(read.table.at(3, 1), 4 * M_PI * std::sin(std::atan(1e-3) / 2) / 1.5, 1e-15);
  EXPECT_EQ(read.table.at(3, 2), 6.0);

  // Too few intensities: each layout reader reports with its own message.
  const std::string short_file =
      write_file("bo_short.txt", "600 1 3 Bo = 2 L = 1000 Lambda = 1.5 W = 1\nsample\n4 5\n");
  // Only the third routine is exchanged, the one that reads this layout. The cases hold
  // references, so this object must live as long as they do.
  const TableReaderRoutines with_i05rod2{r02numw1, r02tnw1, i05rod2};
  struct Case {
    const TableReaderRoutines& routines;
    const char* messages;
  } cases[] = {
      {library_table_routines(), " I05RSVE --E- Data file read error.\n"},
      {with_i05rod2, " I05ROD2 --E- Read failed. Check # of points & channels.\n"},
  };
  for (const Case& c : cases) {
    const TableRead fault = read_table(short_file, "READ 2D", 10, 3, 0, 0, c.routines);
    EXPECT_EQ(fault.status, -1);
    EXPECT_EQ(fault.messages, c.messages);
  }
}

TEST(TableFile, WrittenTableReadsBack) {
  // Stored by columns: 1.5, -2.25e-7 and 3.0 are the first column, 4.125e5, 0.0 and -6.0 the
  // second.
  std::vector<double> values{1.5, -2.25e-7, 3.0, 4.125e5, 0.0, -6.0};  // 3 rows, 2 columns
  RealTable table{values, 3, 2};
  int rows = 3, columns = 2, status = 9;
  std::string header = padded_text("# two columns", 40);
  OpenSpec spec;
  spec.status = FileStatus::replace;
  ASSERT_EQ(open_unit(42, "written.txt", spec), 0);
  i05rra5("WRITE", 42, table, rows, columns, header, status);
  close_unit(42);
  EXPECT_EQ(status, 0);
  // The limits equal the written size, so the same flat index names the same cell in both vectors.
  // The file also just fits, which must not count as overflow.
  const TableRead back = read_table("written.txt", "READ", 3, 2);
  EXPECT_EQ(back.status, 0);
  EXPECT_EQ(back.rows, 3);
  EXPECT_EQ(back.columns, 2);
  EXPECT_EQ(significant_part(back.header), "# two columns");
  // The tolerance is relative, so the stored 0.0 has to come back exactly.
  for (std::size_t i = 0; i < values.size(); ++i)
    EXPECT_NEAR(back.values[i], values[i], std::abs(values[i]) * 1e-9) << i;

  struct Refusal {
    int rows, columns, status;
    const char* message;
  };
  const std::vector<Refusal> refusals = {
      {4, 2, -8, " I05RRA5 --E- # of data rows requested exceeds the dimensioned value.\n"},
      {3, 3, -8, " I05RRA5 --E- # of data columns requested exceeds the dimensioned value.\n"},
      {0, 2, -3, " I05RRA5 --E- Zero number of output data rows\n"},
      {3, 0, -4, " I05RRA5 --E- Zero number of output data columns\n"},
  };
  // The counts are set anew for each case because the routine takes them as variables. The table
  // holds 3 by 2, so 4 rows or 3 columns go one past it.
  for (const Refusal& r : refusals) {
    rows = r.rows;
    columns = r.columns;
    const std::string out =
        console_text_of([&] { i05rra5("WRITE", 42, table, rows, columns, header, status); });
    EXPECT_EQ(status, r.status);
    EXPECT_EQ(out, r.message);
  }
}

}  // namespace
}  // namespace pelmo
