// A command file in automatic mode through the test host, one method of each family: the final
// report's minimum, point and counts equal a run of the same minimiser on the same problem in
// this process; an illegal line ends with status 1 after the report.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "console_capture.hpp"
#include "program_run_directory.hpp"
#include "quarn/direct_search.hpp"
#include "quarn/gradient_minimiser.hpp"
#include "quarn/random_numbers.hpp"
#include "sys/format.hpp"
#include "test_hosts.hpp"

namespace pelmo::quarn {
namespace {

class CommandFile : public testing::ProgramRunDirectory {
 protected:
  CommandFile() : ProgramRunDirectory(std::string(PELMO_DRIVER_DIR) + "/quarn_host_driver") {}
  void SetUp() override {
    ProgramRunDirectory::SetUp();
    std::filesystem::copy_file(std::string(PELMO_SOURCE_DIR) + "/quarn/quarn.hlp", "quarn.hlp");
    std::ofstream("quarn.inp") << "\n";
  }
  void TearDown() override {
    ProgramRunDirectory::TearDown();
    std::filesystem::remove_all(dir_);
  }
  // Runs the lines after MODE,AUTO; Rosenbrock's two set-up questions are asked in automatic
  // mode too and answered with their defaults.
  testing::ProcessRun run_file(const std::string& lines) {
    std::ofstream("run.cmd") << "MODE,AUTO\n" << lines;
    return run({"/cmd=run.cmd"}, "\n\n");
  }
};

// The final report's lines of a data set.
std::string final_report(const DataSet& d) {
  std::string text = format_text("(' Produced function minimum is equal to',E15.7)", {d.fStart});
  text += "\n at the point:\n\n \n";
  for (int i = 0; i < d.nVar(); ++i) text += format_text("(1PE14.6)", {d.xStart[static_cast<std::size_t>(i)]});
  text += "\n\n\n";
  text += format_text("(' after ',I10,' function evaluations,')", {d.stat(st::evaluations)});
  text += '\n';
  text += format_text("(7X,I10,' gradient evaluations,')", {d.stat(st::gradient_estimations)});
  text += '\n';
  text += format_text("(7X,I10,' iterations')", {d.stat(st::iterations)});
  text += '\n';
  return text;
}

// Rosenbrock set up as PROBLEM,TEST,1 sets it up in automatic mode, then the minimiser of the
// method with the limits CHECK gives it.
DataSet routine_run(int method) {
  DataSet d;
  testing_hosts::NoUserProblem none;
  Objective objective(d, none);
  start_state(d);
  d.MODEE4 = automatic_mode;
  d.stat(st::problem) = 1;
  testing::run_with_answers("\n\n", [&] { d.fStart = objective.e4fun1(d.xStart); });
  d.xEnd = d.xStart;
  d.fEnd = d.fStart;
  d.stat(st::method) = method;
  d.stat(st::message_level) = 0;
  if (method == 15 || method == 18)
    d.stat(st::max_evaluations) = d.stat(st::max_iterations) =
        std::max(d.stat(st::max_evaluations), d.stat(st::max_iterations));
  if (method == 18) {
    d.temper = 0.01;
    d.Tsced = 0.5;
    d.stat(st::tries_per_temperature) = 1;
    d.stat(65) = d.stat(67) = 1;
    e4ranmar(1, 1);  // the annealing's numbers from their seeds, as in a fresh process
  }
  GradientMinimiserState gradient;
  SimplexState simplex;
  testing::console_text_of([&] {
    if (method <= 12) e4fom1(objective, gradient, d.iFlag);
    if (method == 14) e4cdm1(objective, d.iFlag);
    if (method == 15) e04dsmnm(objective, simplex, d.iFlag);
    if (method == 18) e04dsmsa(objective, simplex, d.iFlag);
  });
  return d;
}

TEST_F(CommandFile, EachFamilyEqualsItsRoutine) {
  struct Case {
    std::string name;
    int method;
    std::string extra;  // lines between METHOD and RUN
  };
  const Case cases[] = {{"B-F-G-S", 7, ""}, {"F-R", 1, ""},   {"D-F-P", 6, ""},
                        {"SB", 12, ""},     {"C-D", 14, ""},  {"N-M", 15, ""},
                        {"SA-NM", 18, "LOAD,,TEMPER,0.01,1,0.5\n"}};
  for (const Case& c : cases) {
    std::string lines = "PROBLEM,TEST,1\nMETHOD,";
    lines += c.name;
    lines += '\n';
    lines += c.extra;
    lines += "RUN\nREPORT,,DATA\nSAVE,,RUN17\nEXIT\n";
    const testing::ProcessRun r = run_file(lines);
    EXPECT_EQ(r.exit_status, 0) << c.name << r.output;
    const DataSet d = routine_run(c.method);
    EXPECT_NE(r.output.find(final_report(d)), std::string::npos)
        << c.name << "\n" << final_report(d) << r.output.substr(r.output.find("END OF JOB"));
    EXPECT_NE(r.output.find(" Information has been saved on the file \"quarn.sav\".\n"),
              std::string::npos);
  }
}

TEST_F(CommandFile, IllegalLineEndsAfterTheReport) {
  const testing::ProcessRun r = run_file("PROBLEM,TEST,1\nMETHOD,B-F-G-S\nRUN\nBOGUS\nEXIT\n");
  EXPECT_EQ(r.exit_status, 1);
  const std::size_t illegal = r.output.find(" ILLEGAL COMMAND: \"BOGUS\"\n");
  const std::size_t report = r.output.find(" Produced function minimum is equal to  0.4857123E-16\n");
  ASSERT_NE(illegal, std::string::npos);
  ASSERT_NE(report, std::string::npos);
  EXPECT_LT(illegal, report);
  EXPECT_EQ(r.output.substr(r.output.size() - 32), " E4MAIN -E- FAILURE TERMINATION\n");
}

}  // namespace
}  // namespace pelmo::quarn
