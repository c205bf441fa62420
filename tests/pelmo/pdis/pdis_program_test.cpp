// pdis end to end: the program as a subprocess on a copy of the measured conalbumin curve with
// a pdis.cfg that gives every parameter (nothing asked, the two Rg lines shown, exit 0), and
// the job in its subroutine form, which asks nothing and fails where it would have to.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "console_capture.hpp"
#include "job.hpp"
#include "sasview_reference.hpp"
#include "subprocess.hpp"
#include "sys/format.hpp"
#include "sys/units.hpp"

namespace {

using namespace pelmo::pdis;
namespace fs = std::filesystem;

// The measured conalbumin curve, as bundled with its license notice in examples/.
const std::string conalbumin = std::string(PELMO_SOURCE_DIR) + "/examples/conalbumin_sans.dat";

std::string data_file() { return conalbumin; }

std::string text_of(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

const char* const every_parameter[][2] = {
    {"PRINTER", "postscr"},       {"INPUT1", "conalbumin.dat"}, {"INPUT2", "none"},   {"NSKIP1", "0"},    {"NSKIP2", "0"},
    {"OUTPUT", "conalbumin.out"}, {"ISCALE", "1"},      {"DEVIAT", "0.0"},  {"PLOINP", "No"},
    {"EXPERT", "none"},           {"LKERN", "No"},      {"JOBTYP", "0"},    {"LZRMIN", "Yes"},
    {"LZRMAX", "Yes"},            {"RMAX", "95"},       {"NREAL", "61"},    {"KERNEL", "kern.bin"},
    {"IDET", "0"},                {"ALPHA", "1.0"},     {"EVAERR", "Yes"},  {"PLOERR", "No"},
    {"NEXTJOB", "No"}};

TEST(PdisProgram, ConfigurationFileRunsAJobWithoutQuestions) {
  const fs::path dir = fs::current_path() / "program-cfg";
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::copy_file(data_file(), dir / "conalbumin.dat");
  {
    std::ofstream cfg(dir / "pdis.cfg");
    cfg << "Conalbumin, Dmax 95\n";
    for (const auto& row : every_parameter) {
      std::string keyword = row[0];
      keyword.resize(8, ' ');
      cfg << keyword << "[ " << row[1] << " ]\n";
    }
  }
  const fs::path previous = fs::current_path();
  fs::current_path(dir);
  const auto run = pelmo::testing::run_process(std::string(PELMO_PROGRAM_DIR) + "/pdis", {}, {""});
  fs::current_path(previous);
  EXPECT_EQ(run.exit_status, 0) << run.output;
  EXPECT_EQ(run.output.find(" : "), std::string::npos) << run.output;  // no question
  EXPECT_NE(run.output.find("          Reciprocal space: Rg = "), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("     Real space: Rg = "), std::string::npos);
  const std::string out = text_of(dir / "conalbumin.out");
  EXPECT_NE(out.find("      S          J EXP       ERROR       J REG       I REG\n"),
            std::string::npos);
  EXPECT_NE(out.find("           Distance distribution  function of particle  \n"),
            std::string::npos);
  EXPECT_TRUE(fs::exists(dir / "kern.bin"));
  // The whole curve reads back through guinfit.
  const auto guinfit = pelmo::testing::run_process(std::string(PELMO_PROGRAM_DIR) + "/guinfit",
                                                   {"-f", "csv", (dir / "conalbumin.out").string()});
  EXPECT_EQ(guinfit.exit_status, 0) << guinfit.output << guinfit.errors;
}

TEST(PdisProgram, ResultAndKernelFilesMayNotReplaceTheData) {
  const fs::path dir = fs::current_path() / "program-names";
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::copy_file(data_file(), dir / "conalbumin.dat");
  const std::string before = text_of(dir / "conalbumin.dat");
  {
    std::ofstream cfg(dir / "pdis.cfg");
    cfg << "Names that would replace the data\n";
    for (const auto& row : every_parameter) {
      std::string keyword = row[0];
      std::string value = row[1];
      if (keyword == "OUTPUT" || keyword == "KERNEL") value = "./conalbumin.dat";
      keyword.resize(8, ' ');
      cfg << keyword << "[ " << value << " ]\n";
    }
  }
  // Both refused names are asked again; the answers give other files.
  const fs::path previous = fs::current_path();
  fs::current_path(dir);
  const auto run = pelmo::testing::run_process(std::string(PELMO_PROGRAM_DIR) + "/pdis", {},
                                               {"result.out\nkernel.bin\n"});
  fs::current_path(previous);
  EXPECT_EQ(run.exit_status, 0) << run.output;
  EXPECT_NE(run.output.find(" Invalid input parameter  OUTPUT \n"), std::string::npos);
  EXPECT_NE(run.output.find(" Invalid input parameter  KERNEL \n"), std::string::npos);
  EXPECT_EQ(text_of(dir / "conalbumin.dat"), before);
  EXPECT_TRUE(fs::exists(dir / "result.out"));
  EXPECT_TRUE(fs::exists(dir / "kernel.bin"));
}

ParameterTable subroutine_table(const std::string& input, bool complete) {
  ParameterTable table;
  for (const auto& row : every_parameter) {
    if (!complete && std::string(row[0]) == "RMAX") continue;
    ParameterRow& r = table.row(row[0]);
    r.status = RowStatus::configured;
    r.configured_value = std::string(row[0]) == "INPUT1" ? input : row[1];
  }
  table.row("EVAERR").configured_value = "No";
  return table;
}

TEST(PdisJob, SubroutineFormAsksNothing) {
  ProgramState state;
  ParameterTable table = subroutine_table(data_file(), true);
  pelmo::open_unit(34, "subroutine-job.out", {});
  JobResult result;
  pelmo::testing::console_text_of([&] {
    result = run_job(table, state, 34, JobForm::subroutine, {2026, 12, 19, 7, 0, 0, 0});
  });
  pelmo::close_unit(34, true);
  ASSERT_EQ(result.status, job_done);
  // SasView's inversion of this curve at Dmax 95 gives Rg 31.9 Å and I(0) 0.253.
  EXPECT_NEAR(result.rg_real, 31.9, 0.03 * 31.9);
  EXPECT_NEAR(result.rg_reciprocal, 31.9, 0.03 * 31.9);
  EXPECT_NEAR(result.i0_real, 0.253, 0.03 * 0.253);
  EXPECT_EQ(result.s.size(), 395u);
  EXPECT_EQ(result.p.size(), 61u);
  EXPECT_GT(result.total, 0.3);
  // The median of the unit-area p(r): SasView's is at 38.1 Å (trapezoid cumulative).
  double area = 0;
  std::vector<double> cumulative(result.r.size(), 0.0);
  for (std::size_t k = 1; k < result.r.size(); ++k) {
    area += 0.5 * (result.p[k] + result.p[k - 1]) * (result.r[k] - result.r[k - 1]);
    cumulative[k] = area;
  }
  std::size_t k = 1;
  while (k + 1 < cumulative.size() && cumulative[k] < 0.5 * area) ++k;
  const double f = (0.5 * area - cumulative[k - 1]) / (cumulative[k] - cumulative[k - 1]);
  const double median = result.r[k - 1] + f * (result.r[k] - result.r[k - 1]);
  EXPECT_NEAR(median, 38.1, 2.0);
  RecordProperty("median", std::to_string(median));
  // The cumulative distribution against SasView's at its estimated alpha.
  ASSERT_EQ(result.r.size(), static_cast<std::size_t>(pelmo::pdis::testing::sasview_knots));
  double reference = 0, largest = 0;
  for (std::size_t j = 1; j < result.r.size(); ++j) {
    const double step = result.r[j] - result.r[j - 1];
    reference += 0.5 * (pelmo::pdis::testing::sasview_unit_area_pr[j] + pelmo::pdis::testing::sasview_unit_area_pr[j - 1]) * step;
    largest = std::max(largest, std::fabs(cumulative[j] / area - reference));
  }
  EXPECT_LT(largest, 0.05);
  RecordProperty("cdf_difference", std::to_string(largest));
  // Without RMAX the value would have to be asked: the job fails.
  ProgramState other;
  ParameterTable missing = subroutine_table(data_file(), false);
  pelmo::open_unit(34, "subroutine-missing.out", {});
  pelmo::testing::console_text_of([&] {
    result = run_job(missing, other, 34, JobForm::subroutine, {2026, 12, 19, 7, 0, 0, 0});
  });
  pelmo::close_unit(34, true);
  EXPECT_EQ(result.status, job_failed);
}

}  // namespace

namespace {

TEST(PdisProgram, WholeDialogueReplayedFromAnAnswerFile) {
  const fs::path dir = fs::current_path() / "program-dialogue";
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::copy_file(data_file(), dir / "conalbumin.dat");
  const std::string answers =
      "\nconalbumin.dat\n\n\n\n\n"  // PRINTER, INPUT1, OUTPUT, NSKIP1, INPUT2, NSKIP2
      "\nn\n\n"                   // ISCALE, PLOINP, EXPERT
      "\n\n\n\n95\n\n\n\n"        // LKERN, JOBTYP, LZRMIN, LZRMAX, RMAX, NREAL, KERNEL, IDET
      "\nn\n"                     // ALPHA 0: the search, PLOALPH
      "n\n1\n2,0.3\n"             // PLORES; DISCRP's weight 2
      "-0.5\nn\n"                 // a new ALPHA, PLORES again
      "abc\n\n\n"                 // an unreadable choice: the two help pages
      "7\nn\n"                    // a new search around ALPHA, PLORES
      "\n"                        // accept
      "n\n\n"                     // EVAERR, NEXTJOB
      "expert.txt\n";             // the changed control values
  const fs::path previous = fs::current_path();
  fs::current_path(dir);
  const auto run = pelmo::testing::run_process(std::string(PELMO_PROGRAM_DIR) + "/pdis", {}, {answers});
  fs::current_path(previous);
  EXPECT_EQ(run.exit_status, 0) << run.output;
  const std::string& t = run.output;
  EXPECT_EQ(t.find("                - - - - - - - - - - - - - - - - - - - - - - - - - \n"
                   "           P D I S  ---  Version 4.6                   \n"),
            0u)
      << t.substr(0, 300);
  EXPECT_NE(t.find(" Configuration file not found, dialogue mode assumed\n"), std::string::npos);
  EXPECT_NE(t.find(" Rmax for evaluating p(r)                              : "), std::string::npos);
  EXPECT_NE(t.find("                 ===   Select one of the following options  ===\n"),
            std::string::npos);
  EXPECT_NE(t.find("Enter weight/width of DISCRP"), std::string::npos);
  EXPECT_NE(t.find("1                              ***    H E L P   ***\n"), std::string::npos);
  EXPECT_NE(t.find(" ***  The ALPHA value is found to be "), std::string::npos);
  EXPECT_NE(t.find(" File name to save expert parameters           [none] : "), std::string::npos);
  // The weight changed in the dialogue is in the expert file.
  Criteria read = default_criteria();
  ASSERT_TRUE(read_expert_file((dir / "expert.txt").string(), read));
  EXPECT_DOUBLE_EQ(read.rows[discrp].weight, 2.0);
  EXPECT_DOUBLE_EQ(read.rows[discrp].sigma, 0.3);
  const std::string out = text_of(dir / "pdis.out");
  EXPECT_NE(out.find("\n          ***  Golden section search to maximize estimate ***\n"),
            std::string::npos);
}

}  // namespace

namespace {

TEST(PdisProgram, NextJobWithTheSameConditionsReusesTheKernel) {
  const fs::path dir = fs::current_path() / "program-next";
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::copy_file(data_file(), dir / "conalbumin.dat");
  const std::string job1 = "\nconalbumin.dat\n\n\n\n\n\nn\n\n\n\n\n\n95\n61\n\n\n1\nn\ns\n";
  // INPUT1, OUTPUT, INPUT2, PLOINP, EXPERT (asked again: INPUT1 was asked), ALPHA, ...
  const std::string job2 = "\n\n\n\n\n1\nn\nn\n";
  const fs::path previous = fs::current_path();
  fs::current_path(dir);
  const auto run =
      pelmo::testing::run_process(std::string(PELMO_PROGRAM_DIR) + "/pdis", {}, {job1 + job2});
  fs::current_path(previous);
  EXPECT_EQ(run.exit_status, 0) << run.output;
  const std::string& t = run.output;
  const auto count = [](const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count(t, " Type of system "), 1u);
  EXPECT_EQ(count(t, " File containing expert parameters     [ none        ] : "), 2u);
  EXPECT_NE(t.find(" Input data, first file                [ conalbumin.d] : "), std::string::npos);
  EXPECT_NE(t.find("\n The intergal kernel corresponding to JOB = 0,\n NR =  61, RMIN =  0.00, RMAX =  95.00  is read\n"),
            std::string::npos);
  // One result file with two jobs, each from its header.
  const std::string out = text_of(dir / "pdis.out");
  EXPECT_EQ(count(out, " ####    P D I S   ---  "), 2u);
  EXPECT_EQ(count(out, "Real space: Rg = "), 2u);
}

}  // namespace

namespace {

TEST(PdisProgram, AResultFileThatCannotBeWrittenIsAFatalStop) {
  const fs::path dir = fs::current_path() / "program-full";
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::copy_file(data_file(), dir / "conalbumin.dat");
  {
    std::ofstream cfg(dir / "pdis.cfg");
    cfg << "A full disk\n";
    for (const auto& row : every_parameter) {
      std::string keyword = row[0];
      const std::string value = keyword == "OUTPUT" ? "/dev/full" : row[1];
      keyword.resize(8, ' ');
      cfg << keyword << "[ " << value << " ]\n";
    }
  }
  const fs::path previous = fs::current_path();
  fs::current_path(dir);
  const auto run = pelmo::testing::run_process(std::string(PELMO_PROGRAM_DIR) + "/pdis", {}, {""});
  fs::current_path(previous);
  EXPECT_EQ(run.exit_status, 1) << run.output;
  EXPECT_NE(run.output.find(" PDIS -F- Cannot write the result file /dev/full: "),
            std::string::npos)
      << run.output.substr(run.output.size() > 400 ? run.output.size() - 400 : 0);
}

}  // namespace

namespace {

TEST(PdisJob, FirstPointAtZeroAndNoErrorEstimate) {
  // A curve whose first point lies at s = 0: no extrapolated rows before the data table; and
  // EVAERR "No": zeros in the error column and the "+-" values of the real-space line.
  std::ofstream file("zero-start.dat");
  file << "Sphere from s = 0\n";
  for (int i = 0; i <= 200; ++i) {
    const double s = 0.0025 * i;
    const double x = s * 30;
    const double phi = i == 0 ? 1.0 : 3 * (std::sin(x) - x * std::cos(x)) / (x * x * x);
    file << pelmo::format_text("(3E14.6)", {s, 1e4 * phi * phi + 1, 0.01 * 1e4 / (1 + x * x * x * x / 9)})
         << "\n";
  }
  file.close();
  ParameterTable table = subroutine_table("zero-start.dat", true);
  table.row("RMAX").configured_value = "60";
  ProgramState state;
  pelmo::open_unit(35, "zero-start.out", {});
  JobResult result;
  pelmo::testing::console_text_of([&] {
    result = run_job(table, state, 35, JobForm::subroutine, {2026, 12, 19, 7, 0, 0, 0});
  });
  pelmo::close_unit(35);
  ASSERT_EQ(result.status, job_done);
  const std::string out = text_of("zero-start.out");
  const std::string head = "      S          J EXP       ERROR       J REG       I REG\n\n";
  const std::size_t table_at = out.find(head);
  ASSERT_NE(table_at, std::string::npos);
  // The first row is the data point at s = 0 with its J EXP, not an extrapolated row.
  EXPECT_EQ(out.substr(table_at + head.size(), 12), "  0.0000E+00");
  EXPECT_NE(out.substr(table_at + head.size() + 12, 12), std::string(12, ' '));
  EXPECT_NE(out.find(" +- 0.000  I(0) = "), std::string::npos);
  EXPECT_NE(out.find("  0.0000E+00\n          Reciprocal space"), std::string::npos);
  EXPECT_EQ(result.s_reg.size(), result.s.size());  // no extrapolated rows
  for (double e : result.p_error) EXPECT_EQ(e, 0.0);
  fs::remove("zero-start.out");
}

}  // namespace
