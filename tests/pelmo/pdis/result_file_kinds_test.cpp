// The line kinds of a whole result file: a one-run job with 100 points, positive errors, no
// omitted points, ISCALE 1, a new kernel without zero conditions and ALPHA from the search
// writes the header, run, input-file, search, final-result and distribution lines and nothing
// else, in that order. Also which ALPHA answers a job in the subroutine form can take.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "console_capture.hpp"
#include "job.hpp"
#include "subprocess.hpp"
#include "sys/format.hpp"
#include "sys/units.hpp"

namespace {

using namespace pelmo::pdis;

std::string write_sphere(const std::string& name) {
  const double radius = 30, volume = 4 * 3.14159265358979 * radius * radius * radius / 3;
  std::ofstream file(name);
  file << "Sphere of radius 30 A\n";
  for (int i = 1; i <= 100; ++i) {
    const double s = 0.01 + 0.29 * (i - 1) / 99, x = s * radius;
    const double phi = 3 * (std::sin(x) - x * std::cos(x)) / (x * x * x);
    file << pelmo::format_text("(3E16.8)", {s, volume * volume * phi * phi,
                                            0.01 * volume * volume / (1 + x * x * x * x / 9)})
         << "\n";
  }
  return name;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The plain job on a data file: every value given except PLOALPH, which is given when not empty.
ParameterTable plain_job_table(const std::string& data, const std::string& alpha,
                               const std::string& ploalph = "") {
  const std::pair<const char*, std::string> rows[] = {
      {"INPUT1", data}, {"INPUT2", "none"}, {"NSKIP1", "0"}, {"NSKIP2", "0"},
      {"ISCALE", "1"}, {"DEVIAT", "0.0"}, {"PLOINP", "No"}, {"LKERN", "No"}, {"JOBTYP", "0"},
      {"LZRMIN", "No"}, {"LZRMAX", "No"}, {"RMAX", "60"}, {"NREAL", "31"}, {"IDET", "0"},
      {"ALPHA", alpha}, {"EVAERR", "Yes"}, {"PLOERR", "No"}, {"PLORES", "No"},
      {"PLOALPH", ploalph}};
  ParameterTable table;
  for (const auto& row : rows) {
    if (row.second.empty()) continue;
    ParameterRow& r = table.row(row.first);
    r.status = RowStatus::configured;
    r.configured_value = row.second;
  }
  return table;
}

// Runs one job in its subroutine form into the file out; the screen text in screen.
JobResult run_into(ParameterTable& table, const std::string& out, std::string& screen) {
  constexpr int unit = 41;
  pelmo::OpenSpec spec;
  spec.status = pelmo::FileStatus::replace;
  EXPECT_EQ(pelmo::open_unit(unit, out, spec), pelmo::io_success);
  JobResult result;
  screen = pelmo::testing::console_text_of([&] {
    ProgramState program;
    result = run_job(table, program, unit, JobForm::subroutine, {2026, 12, 19, 7, 0, 0, 0});
  });
  pelmo::close_unit(unit);
  return result;
}

TEST(ResultFile, LineKindsOfAPlainJob) {
  const std::string data = write_sphere("kinds-sphere.dat"), out = "kinds-sphere.out";
  ParameterTable table = plain_job_table(data, "1.0");
  std::string screen;
  const JobResult result = run_into(table, out, screen);
  ASSERT_EQ(result.status, job_done) << screen;
  const std::vector<std::string> lines = lines_of(pelmo::testing::detail::text_of_file(out));
  // Each kind: its name, the pattern of its lines and how many lines it takes.
  struct Kind {
    const char* name;
    std::string pattern;
    int least, most;
  };
  const std::string e12 = R"( [ -]\d\.\d{4}E[+-]\d\d)", number = R"( +[-0-9.E+]+)";
  const std::string criteria_head =
      R"(     Alpha    Discrp  Oscill  Stabil  Sysdev  Positv  Valcen    Total   )";
  const std::string criteria_row = e12 + "( +-?\\d+\\.\\d{4}){6} +-?\\d\\.\\d{5}";
  const std::string six = "( +-?\\d+\\.\\d{3}){6}";
  const std::vector<Kind> kinds = {
      {"H1", "", 1, 1},
      {"H2", R"( {10} ####    P D I S   ---   Version 4\.6 {23}####)", 1, 1},
      {"H3", "", 1, 1},
      {"H4", R"( {50}[A-Z][a-z]{2} [A-Z][a-z]{2} \d\d \d\d:\d\d:\d\d \d{4})", 1, 1},
      {"R1", R"( Run title:  Sphere of radius 30 A)", 1, 1},
      {"R2", R"( {10} ===    Run No   1   ===)", 1, 1},
      {"R3-R4", "", 2, 2},
      {"D6", R"(   \*{7}    Input file\(s\) : kinds-sphere\.dat)", 1, 1},
      {"P3", "", 1, 1},
      {"P3", R"( {10}Highest ALPHA is found to be )" + e12, 1, 1},
      {"P3", "", 1, 1},
      {"P4", R"(  The measure of inconsistency AN1 equals to  )" + e12, 1, 1},
      {"P6", criteria_head, 1, 1},
      {"P7", criteria_row, 2, 100},
      {"P8", "", 1, 1},
      {"P8", R"( {10}\*\*\*  Golden section search to maximize estimate \*\*\*)", 1, 1},
      {"P8", criteria_head, 1, 1},
      {"P8-P9", criteria_row, 2, 100},  // the search rows, then the solution's row
      {"P9", "", 2, 2},
      {"F1", "", 1, 1},
      {"F1", R"( {10}   ####            Final results            ####)", 1, 1},
      {"F1", "", 1, 1},
      {"F2", R"( Parameter    DISCRP    OSCILL    STABIL    SYSDEV    POSITV    VALCEN)", 1, 1},
      {"F3", " Weight   " + six, 1, 1},
      {"F4", " Sigma    " + six, 1, 1},
      {"F5", " Ideal    " + six, 1, 1},
      {"F6", " Current  " + six, 1, 1},
      {"F7", " {16}(- ){25}", 1, 1},
      {"F8", " Estimate " + six, 1, 1},
      {"F9", "", 1, 1},
      {"F10", R"(  Angular   range    :     from )" + number + "   to " + number, 1, 1},
      {"F11", R"(  Real space range   :     from )" + number + "   to " + number, 1, 1},
      {"F12", "", 1, 1},
      {"F13", R"(  Highest ALPHA \(theor\) :  [ -]\d\.\d{3}E[+-]\d\d {17}JOB = 0)", 1, 1},
      {"F14", R"(  Current ALPHA         : .*   Rg : .*   I\(0\) : .*)", 1, 1},
      {"F15", "", 1, 1},
      {"F16", R"( {10} Total  estimate : \d\.\d{3}  which is .{14} solution)", 1, 1},
      {"F17", "", 1, 1},
      {"F17", R"( {6}S {10}J EXP {7}ERROR {7}J REG {7}I REG)", 1, 1},
      {"F17", "", 1, 1},
      {"F18", e12 + " {36}" + e12, 1, 100},
      {"F19", "(" + e12 + "){5}", 100, 100},
      {"G1", "", 1, 1},
      {"G1", R"( {10} Distance distribution  function of particle  )", 1, 1},
      {"G1-G2", "", 2, 2},
      {"G2", R"( {7}R {10}P\(R\) {6}ERROR)", 1, 1},
      {"G2", "", 1, 1},
      {"G3", "(" + e12 + "){3}", 31, 31},
      {"G4", R"( {10}Reciprocal space: Rg = [ \d.]{7} {5}, I\(0\) = )" + e12, 1, 1},
      {"G5", R"( {5}Real space: Rg = [ \d.]{7} \+-[ \d.]{6}  I\(0\) = )" + e12 + " \\+-" + e12,
       1, 1}};
  std::size_t at = 0;
  for (const Kind& kind : kinds) {
    const std::regex pattern(kind.pattern);
    int taken = 0;
    while (taken < kind.most && at < lines.size() && std::regex_match(lines[at], pattern)) {
      ++at;
      ++taken;
    }
    ASSERT_GE(taken, kind.least) << kind.name << " at line " << at + 1 << ": " << lines[at];
  }
  EXPECT_EQ(at, lines.size()) << "more lines from " << at + 1 << ": " << lines[at];
  std::filesystem::remove(data);
  std::filesystem::remove(out);
}

// ALPHA 0 asks PLOALPH (whether to plot the search) before the search; the subroutine form asks
// nothing, so without a PLOALPH value the job ends there with the failure status, and with one
// it searches as a positive ALPHA does (the dialogue after the solution is the program's only).
TEST(ResultFile, AlphaAnswersInTheSubroutineForm) {
  const std::string data = write_sphere("alpha-sphere.dat");
  struct Case {
    std::string alpha, ploalph;
    int status;
    bool search;
  };
  const Case cases[] = {{"1.0", "", job_done, true},
                        {"0.0", "", job_failed, false},
                        {"0.0", "No", job_done, true},
                        {"0.0", "Yes", job_done, true},
                        {"-0.05", "", job_done, false}};
  std::string screen;
  ParameterTable searched = plain_job_table(data, "1.0");
  const JobResult reference = run_into(searched, "alpha-reference.out", screen);
  ASSERT_EQ(reference.status, job_done) << screen;
  for (const Case& c : cases) {
    const std::string what = "ALPHA " + c.alpha + " PLOALPH '" + c.ploalph + "'";
    ParameterTable table = plain_job_table(data, c.alpha, c.ploalph);
    const JobResult result = run_into(table, "alpha-case.out", screen);
    ASSERT_EQ(result.status, c.status) << what << "\n" << screen;
    const std::string text = pelmo::testing::detail::text_of_file("alpha-case.out");
    // The file stops after the inconsistency line when PLOALPH cannot be asked.
    EXPECT_NE(text.find("The measure of inconsistency AN1"), std::string::npos) << what;
    EXPECT_EQ(text.find("Golden section search") != std::string::npos, c.search) << what;
    EXPECT_EQ(text.find("Final results") != std::string::npos, c.status == job_done) << what;
    if (c.search && c.status == job_done) {
      EXPECT_EQ(result.total, reference.total) << what;
      EXPECT_EQ(result.p, reference.p) << what;
    }
  }
  for (const char* name : {"alpha-sphere.dat", "alpha-reference.out", "alpha-case.out"}) {
    std::filesystem::remove(name);
  }
}

}  // namespace
