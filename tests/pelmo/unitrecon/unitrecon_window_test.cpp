// The window build of unitrecon run offscreen on a small known case (a loop of six residues
// added to lysozyme's first 40 C-alpha positions, three short temperature steps): the file
// dialog, one plot after the set-up and one after every step, the last against the files of
// the last step, one closing wait, the result files equal to the console program's on the
// same answers, a screenshot on an X server, a run that nothing answers ending at once, and
// the File and Edit menus copying, saving and printing the command window.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "pdis_out_fixtures.hpp"            // for write_pdis_out
#include "reconstruction_runs.hpp"          // for ExpertAnswers, lysozyme_curve, write_ca_file
#include "reconstruction_window_plots.hpp"  // for trace_plots, expect_plot_shows
#include "subprocess.hpp"
#include "window_build_runs.hpp"
#include "window_output_files.hpp"          // for expect_screen_picture

namespace {

namespace fs = std::filesystem;
using pelmo::testing::ProcessRun;
using pelmo::testing::run_process;
using pelmo::testing::text_lines;
using pelmo::testing::trace_lines;

std::string text_of(const fs::path& path) { return pelmo::testing::detail::text_of_file(path); }

// Measured rows of the curve file that start at s = 0 without an intensity.
constexpr int extrapolated_rows = 4;

class UnitreconWindow : public pelmo::testing::WindowBuildRun {
 protected:
  void SetUp() override {
    WindowBuildRun::SetUp();
    if (!fs::exists(program_path("unitreconqw"))) GTEST_SKIP() << "no window build";
    pelmo::test::PdisOutFixture curve = pelmo::testing::lysozyme_curve();
    curve.extrapolated = extrapolated_rows;
    points_ = static_cast<int>(curve.s.size()) - extrapolated_rows;
    pelmo::test::write_pdis_out("curve.out", curve);
    std::vector<double> trace = pelmo::testing::lysozyme_ca();
    trace.resize(3 * 40);
    pelmo::testing::write_ca_file("known.pdb", trace);
  }
  // Expert answers of a short run: a loop of six residues, three steps of 300 trials; the
  // input file's answer left out when the file dialog gives it.
  static std::string answers(bool with_input) {
    pelmo::testing::ExpertAnswers a;
    a[11] = "6";
    a[31] = "300";
    a[32] = "300";
    a[33] = "0";
    a[34] = "3";
    return with_input ? a.text() : pelmo::testing::without_answer(a.text(), "curve.out");
  }
  std::string chosen_file_script() const {
    return "file -> " + (dir_ / "curve.out").string() + "\n";
  }
  int points_ = 0;
};

TEST_F(UnitreconWindow, PlotsAfterTheSetUpAndEveryStep) {
  // Both runs take one fixed seed in place of the clock's, which differs from run to run.
  const std::vector<std::string> files = {"run.pdb", "run.fit", "run.fir", "run.log"};
  fix_seed();
  script(chosen_file_script() + "key Enter\n");
  const ProcessRun window = run_process(program_path("unitreconqw"), {}, {answers(false)});
  for (const std::string& file : files) fs::rename(file, "window-" + file);
  const ProcessRun console = run_process(program_path("unitrecon"), {}, {answers(true)});
  const std::string seed = "Random sequence initialized from";
  for (const char* log : {"run.log", "window-run.log"})
    EXPECT_EQ(pelmo::testing::caption_number(text_of(log), seed), std::stod(fixed_seed)) << log;
  ASSERT_EQ(window.exit_status, 0) << window.output << window.errors;
  ASSERT_EQ(console.exit_status, 0) << console.output;
  for (const std::string& file : files)
    EXPECT_EQ(pelmo::testing::annealing_comparable("window-" + file),
              pelmo::testing::annealing_comparable(file))
        << file;

  const std::string t = trace();
  EXPECT_EQ(trace_lines(t, "file-dialog filters \"PDIS output files (*.out)\" \"*.out\" ").size(),
            1u)
      << t;
  EXPECT_EQ(window.output.find("Input data, PDIS output file name"), std::string::npos)
      << "the chosen name is used";
  const std::string log = text_of("window-run.log");
  std::size_t steps = 0;
  for (const std::string& line : text_lines(log)) steps += line.rfind(" j: ", 0) == 0;
  ASSERT_EQ(steps, 3u);
  const auto plots = pelmo::testing::trace_plots(t);
  ASSERT_EQ(plots.size(), steps + 1) << "after the set-up and after every step";
  EXPECT_EQ(trace_lines(t, "wait key 15").size(), 1u);
  EXPECT_EQ(trace_lines(t, "close 15").size(), 1u);
  // The plot of the set-up is titled at the first temperature (T0 = 0.001).
  EXPECT_EQ(pelmo::testing::count_lines(plots[0], "draw 15 text ", "\"T: 0.100E-02 Rf:"), 1u);

  // The last plot shows the files of the last step.
  pelmo::testing::ExpectedPlot e;
  e.input = "curve.out";
  e.fit = "window-run.fit";
  e.model = "window-run.pdb";
  e.residues = 46;
  e.measured_points = points_;
  e.residue_radius = 1.9;
  e.half = pelmo::testing::logged_search_radius(log) + 1.9;
  EXPECT_EQ(pelmo::testing::measured_points("curve.out"), points_);
  pelmo::testing::expect_plot_shows(plots.back(), e);
}

// On an X server: the last plot as the screen shows it at the closing wait, a picture of the
// screen's size in more than one colour, in the test's own folder.
TEST_F(UnitreconWindow, ScreenshotOnAnXServer) {
  if (std::system("command -v xvfb-run > /dev/null 2>&1") != 0) GTEST_SKIP() << "no xvfb-run";
  const fs::path shot = dir_ / "unitreconqw.png";
  script(chosen_file_script() + "snapshot screen " + shot.string() + "\nkey Enter\n");
  environment_->set("QT_QPA_PLATFORM", "xcb");
  environment_->unset("PELMO_WINDOW_SCREEN");
  const ProcessRun run =
      run_process("/usr/bin/xvfb-run", {"-a", "-n", "174", "-s", "-screen 0 1280x1024x24",
                                        program_path("unitreconqw")},
                  {answers(false)});
  ASSERT_EQ(run.exit_status, 0) << run.output << run.errors;
  EXPECT_EQ(trace_lines(trace(), "snapshot screen \"" + shot.string() + "\" saved").size(), 1u)
      << trace();
  // Paper, text and the red fit and residues at least.
  pelmo::testing::expect_screen_picture(shot.string(), 2);
}

TEST_F(UnitreconWindow, UnansweredQuestionEndsTheRun) {
  expect_unanswered_end("unitreconqw", 20,
                        "Computation mode (User or Expert) ...... <         User >:");
}

using UnitreconWindowActions = pelmo::testing::ReconstructionWindowActions;

TEST_F(UnitreconWindowActions, StandardActionsOfTheFileAndEditMenus) {
  if (!fs::exists(program_path("unitreconqw"))) GTEST_SKIP() << "no window build";
  expect_standard_actions("unitreconqw");
}

}  // namespace
