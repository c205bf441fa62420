// The window build of rigidfitcv run offscreen on lysozyme (lysozyme.pdb and the Debye curve
// of its atoms), one subunit fixed: the help panels before the first four questions, the plot
// of the curve and its fit after the temperature step, the result files equal to the console
// program's on the same answers, and a run that nothing answers ending at once.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../rigidfit/rigid_fixtures.hpp"
#include "subprocess.hpp"
#include "window_build_runs.hpp"

namespace {

namespace fs = std::filesystem;
namespace rt = pelmo::rigidfit::testing;
using pelmo::testing::annealing_comparable;
using pelmo::testing::count_lines;
using pelmo::testing::ProcessRun;
using pelmo::testing::run_process;
using pelmo::testing::text_lines;
using pelmo::testing::trace_lines;
using pelmo::testing::WindowBuildRun;

const char* const result_files[] = {"run.pdb", "run-1.fit", "run.log"};

class RigidfitcvWindow : public WindowBuildRun {
 protected:
  void SetUp() override {
    WindowBuildRun::SetUp();
    const rt::Atoms atoms = rt::lysozyme();
    rt::write_pdb("mono.pdb", atoms);
    rt::write_curve("x.dat", rt::grid(60, 0.3), rt::debye(atoms, rt::grid(60, 0.3)), 0.01, 0);
    std::ofstream("curves.con") << "1\nx.dat -1 P1 1 1.0 0 1 N\n";
    std::ofstream("units.con") << "1\nmono.pdb N F P1\n";
    std::ofstream("cross.con") << "0\n";
  }
  // A User run on the info files; the subunit is fixed, so the run has one step.
  static std::string answers() {
    return "\nrun.log\ncase\nP1\ncurves.con\n\nunits.con\ncross.con\n\n\n\n\n\n\n\n\n";
  }
};

TEST_F(RigidfitcvWindow, PanelsPlotAndTheConsoleFiles) {
  fix_seed();  // both runs draw one sequence
  script("key Enter\n");
  const ProcessRun window = run_process(program_path("rigidfitcvqw"), {}, {answers()});
  ASSERT_EQ(window.exit_status, 0) << window.output << window.errors;
  for (const char* file : result_files) fs::rename(file, std::string("window-") + file);
  const ProcessRun console = run_process(program_path("rigidfitcv"), {}, {answers()});
  ASSERT_EQ(console.exit_status, 0) << console.output;
  for (const char* file : result_files)
    EXPECT_EQ(annealing_comparable(std::string("window-") + file),
              annealing_comparable(file))
        << file;

  // Each panel's last line right before its question, none in the console build.
  const std::string& out = window.output;
  pelmo::testing::expect_panels_before(out, {
      {"* questions are suppressed                      *\n", " Computation mode (User or Expert)"},
      {"* of experimental data sets)                    *\n", " Log file name"},
      {"* will be printed to the output files           *\n", " Enter project description"},
      {"* P1-P12, P222 and P32-P62 are acceptable       *\n", " Symmetry: Pn(2) (n=2-6)"},
  });
  EXPECT_NE(out.find("* On the output you will have <NAME>.pdb        *\n"), std::string::npos);
  EXPECT_EQ(console.output.find("* HELP:"), std::string::npos);

  // One plot per step: the captions, the curve's points as circles and the fit through them.
  std::size_t steps = 0;
  for (const std::string& line : text_lines(pelmo::testing::detail::text_of_file("run.log")))
    steps += line.rfind(" j: ", 0) == 0;
  const std::string t = trace();
  ASSERT_GE(steps, 1u);
  EXPECT_EQ(trace_lines(t, "open-graphics 15 ").size(), steps);
  EXPECT_EQ(trace_lines(t, "wait key 15").size(), 1u);
  const std::vector<std::string> plot = text_lines(t);
  for (const std::string& caption :
       {std::string("Log file : run.log"), std::string("case"), std::string("Data file :  x.dat"),
        std::string("s, 1/A"), std::string("lg I")})
    EXPECT_EQ(count_lines(plot, "draw 15 text ", "\"" + caption + "\""), steps) << caption;
  EXPECT_EQ(count_lines(plot, "draw 15 text ", "\"Best Chi value: "), steps);
  EXPECT_EQ(count_lines(plot, "draw 15 ellipse "), 60 * steps);
  EXPECT_EQ(count_lines(plot, "draw 15 line ", "#008000"), 59 * steps) << "fit";
}

TEST_F(RigidfitcvWindow, UnansweredQuestionEndsTheRun) {
  expect_unanswered_end("rigidfitcvqw", 20,
                        "Computation mode (User or Expert) ...... <         User >:");
}

}  // namespace
