// The .out reader on fixture files: the last run of a file, the header columns, the ends of
// the tables, and files whose markers are missing.
#include "sasdata/pdis_out_file.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "pdis_out_fixtures.hpp"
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
  EXPECT_NEAR(run.ireg.front(), 1000.0 * std::pow(test::sphere_amplitude(0.00375 * 30), 2),
              0.1);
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

// NaN and infinities in either table refuse the file at their row, whether the row still
// reads as five fields or not; the fault texts name the file (printable) and the row.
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
    int heading, row;      // 1-based row of the table after the heading
    std::size_t column;    // 0-based first column of the 12-character field replaced
    std::string field;
    const char* table;
  };
  const std::vector<Case> cases = {
      {curve, 30, 12, "         NaN", "curve"},
      {curve, 1, 0, "         nan", "curve"},
      {curve, 12, 48, "    Infinity", "curve"},
      {curve, 40, 24, "   -Infinity", "curve"},
      {curve, 7, 12, "  0.1E+9999 ", "curve"},  // beyond the doubles: the row does not read
      {curve, 5, 12, " 1.0E+999 NaN", "curve"},  // a field too wide: the row does not read
      {pr, 7, 12, "         NaN", "distribution"},
      {pr, 101, 0, "         inf", "distribution"},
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
                  std::to_string(c.row) + " of the " + c.table +
                  " table): a number is NaN or infinite")
        << where;
  }
  // The rows after the tables that are text are no rows, and the whole file serves.
  const PdisOutRun good = read_quietly(whole);
  EXPECT_EQ(good.status, PdisOutStatus::complete);
  EXPECT_EQ(pdis_out_fault_text(good, "a.out"), "");
  // Why a file without a run does not serve.
  EXPECT_EQ(pdis_out_fault_text(read_quietly({}), "e.out"), " ** ERROR: file e.out is empty");
  EXPECT_EQ(pdis_out_fault_text(read_quietly({std::string("\x7f" "ELF\x02\x01\x01\0\0", 9), "x"}),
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
