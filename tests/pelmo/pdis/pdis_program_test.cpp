// pdis end to end: the program as a subprocess on a copy of the measured conalbumin curve with
// a pdis.cfg that gives every parameter (nothing asked, the two Rg lines shown, exit 0), and
// the job in its subroutine form, which asks nothing and fails where it would have to.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "console_capture.hpp"
#include "job.hpp"
#include "subprocess.hpp"
#include "sys/units.hpp"

namespace {

using namespace pelmo::pdis;
namespace fs = std::filesystem;

const std::string conalbumin = "/work/shared/data/conalbumin_sans.dat";

std::string data_file() {
  const fs::path shared = fs::path(PELMO_SOURCE_DIR).parent_path().parent_path() / "shared" /
                          "data" / "conalbumin_sans.dat";
  return fs::exists(shared) ? shared.string() : conalbumin;
}

std::string text_of(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

const char* const every_parameter[][2] = {
    {"INPUT1", "conalbumin.dat"}, {"INPUT2", "none"},   {"NSKIP1", "0"},    {"NSKIP2", "0"},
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
