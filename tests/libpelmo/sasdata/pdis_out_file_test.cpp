// The .out reader on fixture files: the last run of a file, the header columns, the ends of
// the tables, and files whose markers are missing.
#include "sasdata/pdis_out_file.hpp"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace pelmo
