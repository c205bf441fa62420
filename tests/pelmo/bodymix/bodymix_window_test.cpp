// The window build of bodymix run offscreen on the lysozyme curve with two phases (spheres and
// ellipsoids), the package's message level 11 at the start point: the fit plot with its
// legends in the curves' colours, the end prompt's key in the command window, the result files
// equal to the console program's; and under xvfb-run a screenshot of the fit plot.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "window_build_runs.hpp"
#include "write_faults.hpp"

namespace {

namespace fs = std::filesystem;
using pelmo::testing::trace_lines;

// Spheres (Vf 1, R 15 Å, Rhs 16) and ellipsoids (Vf 3, a 16 Å, b 1.5) on half of lys01.dat.
constexpr const char* answers =
    "Two phases\nat their start\nEXPERIMENT\n2\n0.01\nSPHERE\n1 0 2\n0 0 0\n1 1 1\n15 10 20\n"
    "1 1 1\n0 0 0\n16 15 20\n2\n0 0 0\nELLIPSOID\n3 0 4\n16 10 30\n1.5 0.5 3\n2\nlys01.dat\n1\n"
    "0.5\n";
constexpr const char* commands = "MODE,AUTO\nPROBLEM,USER\nSET,STATUS,7,11\nPROBLEM,USER,O,1\nEXIT\n";

class BodymixWindow : public pelmo::testing::WindowBuildRun {
 protected:
  void SetUp() override {
    WindowBuildRun::SetUp();
    fs::copy_file(fs::path(PELMO_SOURCE_DIR) / "examples/lysozyme_saxs.dat", "lys01.dat");
    std::ofstream("mix.ans") << answers;
    std::ofstream("run.cmd") << commands;
    std::ofstream("quarn.inp") << "\n";
  }
  static std::vector<std::string> arguments() { return {"/cmd=run.cmd", "/ucmd=mix.ans"}; }
};

TEST_F(BodymixWindow, FitPlotLegendsAndTheEndPromptsKey) {
  // The console program on the same answers, in a folder of its own.
  const fs::path console = dir() / "console";
  fs::create_directories(console);
  for (const char* file : {"lys01.dat", "mix.ans", "run.cmd", "quarn.inp"})
    fs::copy_file(dir() / file, console / file);
  fs::current_path(console);
  const pelmo::testing::ProcessRun plain =
      pelmo::testing::run_process(program_path("bodymix"), arguments(), {""});
  fs::current_path(dir());
  ASSERT_EQ(plain.exit_status, 0) << plain.output;

  script("key Enter\n");
  const pelmo::testing::ProcessRun r =
      pelmo::testing::run_process(program_path("bodymixqw"), arguments(), {""});
  ASSERT_EQ(r.exit_status, 0) << r.output << r.errors;
  const std::string t = trace();
  EXPECT_EQ(trace_lines(t, "open-graphics 15 ").size(), 1u) << t;
  // The legends at rows 5 to 8 in the colours 9, 12, 13 and 2 of the curves.
  for (const char* legend : {"#0000FF \"(1) Exp\"", "#FF0000 \"(2) Fit\"", "#FF00FF \"(3) 1SPH\"",
                             "#008000 \"(4) 2ELL\""})
    EXPECT_NE(t.find(legend), std::string::npos) << legend << "\n" << t;
  EXPECT_NE(t.find("#008000 \"PLOT\""), std::string::npos);
  // The plot does not wait; the end prompt takes its key in the command window.
  EXPECT_EQ(trace_lines(t, "wait key 15").size(), 0u);
  EXPECT_EQ(trace_lines(t, "wait key 6").size(), 1u);
  EXPECT_EQ(trace_lines(t, "key 13 -> unit 6").size(), 1u);
  EXPECT_NE(r.output.find(" Comp     Vf       Rin     roin     Rout     roout     dR\n"),
            std::string::npos);
  EXPECT_NE(r.output.find("  Press CR to terminate the program\n"), std::string::npos);
  expect_same_files({"lys01.fit", "lys01.pam", "lys01.str"});
}

// The window build asks the names it writes as the console program does: answers named as the
// log stop the run before its first file, and the folder stands as it was.
TEST_F(BodymixWindow, AnswersNamedAsTheLogStopTheRun) {
  fs::rename("mix.ans", "bodymix.log");
  script("key Enter\n");
  const auto before = pelmo::testing::folder_files();
  const pelmo::testing::ProcessRun r = pelmo::testing::run_process(
      program_path("bodymixqw"), {"/cmd=run.cmd", "/ucmd=bodymix.log"}, {""});
  EXPECT_EQ(r.exit_status, 1) << r.output << r.errors;
  EXPECT_NE(r.output.find(" Error -- output file bodymix.log would replace the input file bodymix.log\n"),
            std::string::npos)
      << r.output << r.errors;
  // The window layer's trace is the test's own.
  pelmo::testing::expect_files_kept(before, {"trace.txt"}, "answers named bodymix.log");
}

TEST_F(BodymixWindow, ScreenshotOfTheFitPlot) {
  if (std::system("command -v xvfb-run > /dev/null 2>&1") != 0) GTEST_SKIP() << "no xvfb-run";
  take_screenshot("bodymixqw", 227, "bodymixqw.png", "snapshot screen @shot\nkey Enter\n", "",
                  arguments());
}

}  // namespace
