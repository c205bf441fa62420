// The .out reader on fixture files: the last run of a file, the header columns, the ends of
// the tables, and files whose markers are missing.
#include "sasdata/pdis_out_file.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "pdis_out_fixtures.hpp"
#include "sys/fixed_text.hpp"  // for trimmed_text
#include "sys/units.hpp"

namespace pelmo {
namespace {

PdisOutRun read_quietly(const std::vector<std::string>& lines) {
  std::istringstream in;
  std::ostringstream out;
  ConsoleRedirect redirect(in, out);
  return read_pdis_out_lines(lines, PdisOutCaptions{}, 0);
}

TEST(PdisOutFile, ReadsTheLastRunOfTheFile) {
  test::PdisOutFixture first = test::sphere_fixture(20.0, 50);
  first.title = "first run";
  test::PdisOutFixture second = test::sphere_fixture(30.0, 80);
  second.title = "second run";
  std::vector<std::string> lines = test::pdis_out_lines(first);
  for (const std::string& line : test::pdis_out_lines(second)) lines.push_back(line);
  const PdisOutRun run = read_quietly(lines);
  ASSERT_EQ(run.status, PdisOutStatus::complete);
  EXPECT_EQ(run.title.substr(0, 12), " second run ") << "columns 13 on: the second blank";
  EXPECT_EQ(run.title.size(), 70u);
  EXPECT_EQ(run.raw_file.substr(0, 9), "body.dat ");
  EXPECT_DOUBLE_EQ(run.dmax, 60.0) << "columns 48 to 56 of the range line";
  EXPECT_DOUBLE_EQ(run.rg, 23.2) << "columns 47 to 55 of the ALPHA line (E11.3)";
  EXPECT_EQ(run.s.size(), 80u);
  EXPECT_EQ(run.r.size(), 101u);
  EXPECT_NEAR(run.s.back(), 0.3, 1e-12);
  // The sphere's p(r) transforms back to its curve (the fixture's own closed forms).
  EXPECT_NEAR(run.ireg.front(), 1000.0 * std::pow(test::sphere_amplitude(0.00375 * 30), 2), 0.1);
}

TEST(PdisOutFile, TablesAndMarkers) {
  const std::vector<std::string> whole = test::pdis_out_lines(test::sphere_fixture(30.0, 40));
  struct Case {
    std::string drop;      // lines beginning with this are removed
    int blank_after_rows;  // a blank line after this many rows (0: none)
    PdisOutStatus status;
    std::size_t rows;
    const char* source;
  };
  const std::vector<Case> cases = {
      {"", 0, PdisOutStatus::complete, 40, "the whole file"},
      {"", 12, PdisOutStatus::complete, 12, "a blank line ends the table"},
      {"   *******    Input file", 0, PdisOutStatus::no_run, 0, "no input-file line"},
      {"      S          J EXP", 0, PdisOutStatus::no_run, 0, "no curve heading"},
      {"       R ", 0, PdisOutStatus::no_distribution, 40, "no distribution heading"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines;
    int rows = 0;
    bool in_table = false;
    for (const std::string& line : whole) {
      if (!c.drop.empty() && line.rfind(c.drop, 0) == 0) continue;
      if (line.rfind("      S          J EXP", 0) == 0) in_table = true;
      if (in_table && line.size() == 60 && ++rows == c.blank_after_rows + 1 &&
          c.blank_after_rows > 0) {
        lines.emplace_back("");
      }
      lines.push_back(line);
    }
    const PdisOutRun run = read_quietly(lines);
    EXPECT_EQ(run.status, c.status) << c.source;
    EXPECT_EQ(run.s.size(), c.rows) << c.source;
  }
  // Arbitrary text: no run, no crash.
  EXPECT_EQ(read_quietly({"\x01\x02 garbage", "", "           ####    P D I S"}).status,
            PdisOutStatus::no_run);
}

// NaN, infinities and values beyond 1e150 in either table refuse the file at their row, whether
// the row is in its columns or not; the fault texts name the file (printable), the row and the
// value as written.
TEST(PdisOutFile, NonFiniteNumbersRefuseTheFileAtTheirRow) {
  const std::vector<std::string> whole = test::pdis_out_lines(test::sphere_fixture(30.0, 40));
  const auto heading_of = [&](std::string_view marker) {
    const auto at = std::find_if(whole.begin(), whole.end(), [&](const std::string& line) {
      return line.rfind(marker, 0) == 0;
    });
    return static_cast<int>(at - whole.begin());
  };
  const int curve = heading_of("      S          J EXP"), pr = heading_of("       R ");
  struct Case {
    int heading, row;    // 1-based row of the table after the heading
    std::size_t column;  // 0-based first column of the 12-character field replaced
    std::string field;
    const char* table;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {curve, 30, 12, "         NaN", "curve", "J EXP NaN is not a finite number"},
      {curve, 1, 0, "         nan", "curve", "S nan is not a finite number"},
      {curve, 12, 48, "    Infinity", "curve", "I REG Infinity is not a finite number"},
      {curve, 40, 24, "   -Infinity", "curve", "ERROR -Infinity is not a finite number"},
      // Beyond the doubles, and beyond the largest value to compute with.
      {curve, 7, 12, "  0.1E+9999 ", "curve", "J EXP 0.1E+9999 is not a finite number"},
      {curve, 8, 36, "   0.1E+200 ", "curve", "J REG 0.1E+200 is too large (beyond 1e150)"},
      // Numbers out of their columns are read by their words, and refused where one cannot
      // be data or where their count cannot be placed.
      {curve, 9, 12, "  1.0E+308   ", "curve", "J EXP 1.0E+308 is too large (beyond 1e150)"},
      {curve, 5, 12, " 1.0E+999 NaN", "curve",
       "a row of 6 numbers out of the 12-character columns of the table (5 numbers, or S and "
       "I REG)"},
      {pr, 7, 12, "         NaN", "distribution", "P(R) NaN is not a finite number"},
      {pr, 101, 0, "         inf", "distribution", "R inf is not a finite number"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines = whole;
    const int k = c.heading + 1 + c.row;  // 0-based line of the row: heading, blank, rows
    lines[k].replace(c.column, 12, c.field);
    const PdisOutRun run = read_quietly(lines);
    const std::string where = lines[k];
    EXPECT_EQ(run.status, PdisOutStatus::not_finite) << where;
    EXPECT_EQ(run.bad_line, k + 1) << where;
    EXPECT_EQ(run.bad_row, c.row) << where;
    EXPECT_EQ(run.bad_table, c.table) << where;
    EXPECT_EQ(pdis_out_fault_text(run, "bad\x01.out"),
              " ** ERROR: file bad?.out, line " + std::to_string(k + 1) + " (row " +
                  std::to_string(c.row) + " of the " + c.table + " table): " + c.reason)
        << where;
  }
  // The rows after the tables that are text are no rows, and the whole file serves.
  const PdisOutRun good = read_quietly(whole);
  EXPECT_EQ(good.status, PdisOutStatus::complete);
  EXPECT_EQ(pdis_out_fault_text(good, "a.out"), "");
  // Why a file without a run does not serve.
  EXPECT_EQ(pdis_out_fault_text(read_quietly({}), "e.out"), " ** ERROR: file e.out is empty");
  EXPECT_EQ(pdis_out_fault_text(read_quietly({std::string("\x7f"
                                                          "ELF\x02\x01\x01\0\0",
                                                          9),
                                              "x"}),
                                "b.out"),
            " ** ERROR: file b.out is not a text file");
  EXPECT_EQ(pdis_out_fault_text(read_quietly({"no markers here", "1 2 3"}), "p.out"),
            " ** ERROR: file p.out holds no run of a distance-distribution (PDIS) file");
  std::vector<std::string> no_pr;
  for (const std::string& line : whole) {
    if (line.rfind("       R ", 0) != 0) no_pr.push_back(line);
  }
  EXPECT_EQ(pdis_out_fault_text(read_quietly(no_pr), "d.out"),
            " ** ERROR: file d.out has no distance distribution (P(R)) table");
}

}  // namespace
}  // namespace pelmo

namespace pelmo {
namespace {

// A row of numbers is a row wherever its numbers stand: out of its 12-character columns it is
// read by its numbers, never taken as the end of the table.
TEST(PdisOutFile, RowsOutOfTheirColumnsAreReadByTheirNumbers) {
  struct Case {
    const char* line;
    PdisTable table;
    PdisTableRow::Kind kind;
    std::array<double, 5> values;
  } cases[] = {
      {"  0.2790E+00  0.1000E+01  0.1680E-04  0.1465E-03  0.1465E-03",
       PdisTable::curve,
       PdisTableRow::Kind::row,
       {0.279, 1.0, 0.168e-4, 0.1465e-3, 0.1465e-3}},
      {"0.2790E+00  1.0  0.1680E-04  0.1465E-03  0.1465E-03",
       PdisTable::curve,
       PdisTableRow::Kind::row,
       {0.279, 1.0, 0.168e-4, 0.1465e-3, 0.1465e-3}},
      {"1 2 3 4 5", PdisTable::curve, PdisTableRow::Kind::row, {1, 2, 3, 4, 5}},
      // The writer's points below the first measured one: S and I REG.
      {"  0.1000E-01                                    0.5000E+00",
       PdisTable::curve,
       PdisTableRow::Kind::row,
       {0.01, 0, 0, 0, 0.5}},
      {"0.01 0.5", PdisTable::curve, PdisTableRow::Kind::row, {0.01, 0, 0, 0, 0.5}},
      {"0.1 2.5 0.01", PdisTable::distribution, PdisTableRow::Kind::row, {0.1, 2.5, 0.01, 0, 0}},
      {"0.1 2.5 0.01", PdisTable::curve, PdisTableRow::Kind::refused, {}},
      {"", PdisTable::curve, PdisTableRow::Kind::end, {}},
      {"0 0 0 0 0", PdisTable::curve, PdisTableRow::Kind::end, {}},
      {"          Reciprocal space: Rg =   14.69     , I(0) =   0.1194E-01",
       PdisTable::distribution,
       PdisTableRow::Kind::end,
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const PdisTableRow row = read_pdis_table_row(c.line, c.table);
    EXPECT_EQ(row.kind, c.kind) << row.reason;
    if (c.kind != PdisTableRow::Kind::row) continue;
    for (std::size_t k = 0; k < 5; ++k) EXPECT_NEAR(row.values[k], c.values[k], 1e-12) << k;
  }
  // In a file: a row written out of its columns keeps every point of the table.
  std::vector<std::string> lines = test::pdis_out_lines(test::sphere_fixture(30.0, 40));
  const auto heading = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
    return line.rfind("      S          J EXP", 0) == 0;
  });
  ASSERT_NE(heading, lines.end());
  std::string& row = *(heading + 2 + 19);
  const PdisOutRun whole = read_quietly(lines);
  std::string words;
  for (std::size_t f = 0; f < 5; ++f)
    words += std::string(trimmed_text(row.substr(12 * f, 12))) + " ";
  row = words;  // one blank between the numbers: the fields no longer in their columns
  const PdisOutRun moved = read_quietly(lines);
  ASSERT_EQ(moved.status, PdisOutStatus::complete) << row;
  EXPECT_EQ(moved.s.size(), 40u) << row;
  EXPECT_EQ(moved.jexp, whole.jexp);
}

}  // namespace
}  // namespace pelmo
