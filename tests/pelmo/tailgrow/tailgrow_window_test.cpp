// The window build of tailgrow run offscreen on a short chain of six residues tied to residue
// 40 of lysozyme's first 40 C-alpha positions, three short temperature steps: the file dialog,
// one plot after the set-up and one after every step, the last against the files of the last
// step (its title ending with the spring term), one closing wait; a run that nothing
// answers ending at once; and the File and Edit menus copying, saving and printing the command
// window.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "pdis_out_fixtures.hpp"            // for write_pdis_out
#include "reconstruction_runs.hpp"          // for ExpertAnswers, lysozyme_curve, write_ca_file
#include "reconstruction_window_plots.hpp"  // for trace_plots, expect_plot_shows
#include "subprocess.hpp"
#include "window_build_runs.hpp"

namespace {

namespace fs = std::filesystem;
using pelmo::testing::ProcessRun;
using pelmo::testing::run_process;
using pelmo::testing::text_lines;
using pelmo::testing::trace_lines;

class TailgrowWindow : public pelmo::testing::WindowBuildRun {
 protected:
  void SetUp() override {
    WindowBuildRun::SetUp();
    if (!fs::exists(program_path("tailgrowqw"))) GTEST_SKIP() << "no window build";
    pelmo::test::write_pdis_out("curve.out", pelmo::testing::lysozyme_curve());
    std::vector<double> trace = pelmo::testing::lysozyme_ca();
    trace.resize(3 * 40);
    pelmo::testing::write_ca_file("known.pdb", trace);
  }
};

TEST_F(TailgrowWindow, PlotsAfterTheSetUpAndEveryStep) {
  pelmo::testing::ExpertAnswers a;
  a[11] = "6";
  a.contacts = {"40", "0"};
  a[31] = "300";
  a[32] = "300";
  a[33] = "0";
  a[34] = "3";
  // The input file comes from the file dialog.
  script("file -> " + (dir_ / "curve.out").string() + "\nkey Enter\n");
  const ProcessRun run = run_process(program_path("tailgrowqw"), {},
                                     {pelmo::testing::without_answer(a.text(), "curve.out")});
  ASSERT_EQ(run.exit_status, 0) << run.output << run.errors;
  EXPECT_EQ(run.output.find("Input data, PDIS output file name"), std::string::npos);
  const std::string t = trace();
  const std::string log = pelmo::testing::detail::text_of_file("run.log");
  std::size_t steps = 0;
  for (const std::string& line : text_lines(log)) steps += line.rfind(" j: ", 0) == 0;
  ASSERT_EQ(steps, 3u);
  const auto plots = pelmo::testing::trace_plots(t);
  ASSERT_EQ(plots.size(), steps + 1);
  EXPECT_EQ(trace_lines(t, "wait key 15").size(), 1u);
  const std::string header = text_lines(pelmo::testing::detail::text_of_file("run.fit"))[0];
  EXPECT_NE(header.find(" Spr:"), std::string::npos) << header;
  pelmo::testing::ExpectedPlot e;
  e.input = "curve.out";
  e.fit = "run.fit";
  e.model = "run.pdb";
  e.residues = 46;
  e.measured_points = pelmo::testing::measured_points("curve.out");
  e.residue_radius = 1.9;
  e.half = pelmo::testing::logged_search_radius(log) + 1.9;
  pelmo::testing::expect_plot_shows(plots.back(), e);
}

TEST_F(TailgrowWindow, UnansweredQuestionEndsTheRun) {
  expect_unanswered_end("tailgrowqw", 20,
                        "Computation mode (User or Expert) ...... <         User >:");
}

using TailgrowWindowActions = pelmo::testing::ReconstructionWindowActions;

TEST_F(TailgrowWindowActions, StandardActionsOfTheFileAndEditMenus) {
  if (!fs::exists(program_path("tailgrowqw"))) GTEST_SKIP() << "no window build";
  expect_standard_actions("tailgrowqw");
}

}  // namespace
