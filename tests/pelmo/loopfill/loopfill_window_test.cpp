// The window build of loopfill run offscreen on lysozyme's CA trace without residues 60–69, two
// short temperatures: the file dialog, one plot after the set-up and one after every
// temperature, the last against the files of the last one (its title the fit file's header),
// one closing wait; a run that nothing answers ending at once; and the File and Edit menus
// copying, saving and printing the command window.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "loopfill_runs.hpp"                // for LoopfillAnswers, write_known_answer
#include "reconstruction_window_plots.hpp"  // for trace_plots, expect_plot_shows
#include "subprocess.hpp"
#include "window_build_runs.hpp"

namespace {

namespace fs = std::filesystem;
using pelmo::testing::ProcessRun;
using pelmo::testing::run_process;
using pelmo::testing::text_lines;
using pelmo::testing::trace_lines;

class LoopfillWindow : public pelmo::testing::WindowBuildRun {
 protected:
  void SetUp() override {
    WindowBuildRun::SetUp();
    if (!fs::exists(program_path("loopfillqw"))) GTEST_SKIP() << "no window build";
    std::vector<double> trace;
    std::vector<int> types;
    ASSERT_EQ(pelmo::loopfill::testing::write_known_answer(60, 69, trace, types), 0);
  }
};

TEST_F(LoopfillWindow, PlotsAfterTheSetUpAndEveryTemperature) {
  pelmo::loopfill::testing::LoopfillAnswers a;
  a.expert = true;
  a["atoms"] = "10";
  a["iterations"] = "300";
  a["successes"] = "100";
  a["min_successes"] = "0";
  a["steps"] = "2";
  // The input file comes from the file dialog.
  script("file -> " + (dir_ / "trace.out").string() + "\nkey Enter\n");
  const ProcessRun run = run_process(program_path("loopfillqw"), {},
                                     {pelmo::testing::without_answer(a.text(), "trace.out")});
  ASSERT_EQ(run.exit_status, 0) << run.output << run.errors;
  EXPECT_EQ(run.output.find("Input data, PDIS output file name"), std::string::npos);
  const std::string t = trace();
  const std::string log = pelmo::testing::detail::text_of_file("run.log");
  std::size_t steps = 0;
  for (const std::string& line : text_lines(log)) steps += line.rfind(" jAnn: ", 0) == 0;
  ASSERT_EQ(steps, 2u);
  const auto plots = pelmo::testing::trace_plots(t);
  ASSERT_EQ(plots.size(), steps + 1);
  EXPECT_EQ(trace_lines(t, "wait key 15").size(), 1u);
  pelmo::testing::ExpectedPlot e;
  e.input = "trace.out";
  e.fit = "run.fit";
  e.model = "run.pdb";
  e.residues = 129;
  e.measured_points = pelmo::testing::measured_points("trace.out");
  e.residue_radius = pelmo::testing::caption_number(log, "Packing radius of dummy atoms");
  // The set-up may enlarge the search volume ("Rmax was increased"); the plot follows it.
  e.half = pelmo::testing::logged_search_radius(log) + e.residue_radius;
  pelmo::testing::expect_plot_shows(plots.back(), e);
}

TEST_F(LoopfillWindow, UnansweredQuestionEndsTheRun) {
  expect_unanswered_end("loopfillqw", 20,
                        "Computation mode (User or Expert) ...... <         User >:");
}

using LoopfillWindowActions = pelmo::testing::ReconstructionWindowActions;

TEST_F(LoopfillWindowActions, StandardActionsOfTheFileAndEditMenus) {
  if (!fs::exists(program_path("loopfillqw"))) GTEST_SKIP() << "no window build";
  expect_standard_actions("loopfillqw");
}

}  // namespace
