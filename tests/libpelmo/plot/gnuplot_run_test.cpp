// The real gnuplot on the back end's files: every golden scenario, drawn to a PNG file, is
// accepted (exit 0, a PNG image and a printer capture, read from gnuplot's pipes); the
// no-display path and the setting draw through opengr and endgr; a gnuplot that cannot be
// started gives the error lines and stops the run.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "failure_text.hpp"  // for failure_of
#include "gnuplot_scenarios.hpp"
#include "plot/gnuplot/gnuplot_backend.hpp"
#include "plot/plot.hpp"
#include "plot_test_support.hpp"

namespace pelmo {
namespace {

namespace fs = std::filesystem;
using testing::console_output_of;
using testing::file_text;
using testing::ScopedVariable;
using testing::ScratchDirectory;

// True for bytes that begin with the PNG signature and hold more than that.
bool is_png_bytes(const std::string& bytes) {
  return bytes.size() > 8 && bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0;
}

// True for a file that begins with the PNG signature and holds more than that.
bool is_png_image(const fs::path& path) { return is_png_bytes(file_text(path)); }

TEST(GnuplotRun, GnuplotAcceptsTheFilesOfEveryScenario) {
  for (testing::PlotScenario scenario : testing::plot_scenarios()) {
    ScratchDirectory scratch("." + scenario.name);
    // The screen terminal becomes a PNG file; this gnuplot has no legacy latex driver, so
    // that scenario's printer file is drawn with the cgm driver instead.
    scenario.settings.screen_terminal_override = "pngcairo";
    scenario.settings.screen_output_override = scenario.name + ".png";
    if (scenario.position_word == "latex") scenario.position_word = "cgm";
    GnuplotPlot plot;
    PlotState state;
    plot.open(scenario.size_word, scenario.position_word, scenario.settings,
              testing::scenario_stamp, state);
    scenario.calls(plot, state);
    plot.close_files();
    std::vector<std::string> pictures;
    EXPECT_EQ(run_gnuplot(GnuplotVariant::unix_like, {scenario.name + ".png", "gnu-capture"},
                          pictures),
              0)
        << scenario.name;
    ASSERT_EQ(pictures.size(), 2u);
    // The hostile texts stayed texts: none of their commands ran, here or where gnuplot ran.
    EXPECT_FALSE(fs::exists("x") || fs::exists("pwned")) << scenario.name;
    EXPECT_FALSE(fs::exists(testing::plot_file("x")) || fs::exists(testing::plot_file("pwned")))
        << scenario.name;
    if (scenario.name != "no_curves") {
      // gnuplot draws into the pipes of the scratch folder, where it runs; they go at its end.
      EXPECT_TRUE(is_png_bytes(pictures[0])) << scenario.name;
      EXPECT_GT(pictures[1].size(), 0u) << scenario.name;
      EXPECT_FALSE(fs::exists(testing::plot_file("gnu-capture"))) << scenario.name;
    }
    plot.show_and_remove();
    EXPECT_FALSE(fs::exists(testing::plot_file("plgnucmd.tmp"))) << scenario.name;
    EXPECT_FALSE(fs::exists("plgnucmd.tmp")) << scenario.name;
  }
}

// A small plot through the interface routines, as a program draws it.
void draw_through_the_interface() {
  const std::vector<double> s = {0.02, 0.05, 0.1, 0.15, 0.2, 0.25, 0.3};
  const std::vector<double> lg_i = {2.0, 1.9, 1.6, 1.2, 0.8, 0.5, 0.3};
  const std::vector<double> errors = {0.05, 0.05, 0.06, 0.08, 0.1, 0.12, 0.15};
  opengr("", "");
  reglim(0.0, 0.0, 1.0, 1.0, 1, 0.0, 0.3, 0.0, 2.2);
  axes("s, 1/A", 0.0, 0.0, 1, "lg I", 0.0, 0.0, 1);
  gtitle("Guinier region of a test curve", 1);
  wrtext("7 points", 3, 60, 0);
  curer(7, s, lg_i, errors, -1);
  curve(7, s, lg_i, "x", 0);
  endgr();
}

TEST(GnuplotRun, WithoutADisplayThePlotGoesToAFile) {
  ScratchDirectory scratch;
  ScopedVariable display("DISPLAY", std::nullopt);
  ScopedVariable terminal(plot_terminal_variable, std::nullopt);
  const std::string messages = console_output_of(draw_through_the_interface);
  EXPECT_EQ(messages, "");
  EXPECT_TRUE(is_png_image("gnu-screen"));
  EXPECT_GT(fs::file_size("gnu-capture"), 0u);
  EXPECT_FALSE(fs::exists("plgnucmd.tmp"));
}

// On a desktop whose gnuplot has no window terminal (Debian's gnuplot-nox) the plot is a PNG
// file and the program says where it is; a gnuplot with windows would open one, so the case is
// left out there.
TEST(GnuplotRun, ADesktopGnuplotWithoutWindowsWritesThePngAndTellsWhere) {
  ScratchDirectory scratch;
  const std::vector<std::string>& known = gnuplot_terminals();
  for (const char* window : {"qt", "wxt", "x11"})
    if (std::find(known.begin(), known.end(), window) != known.end())
      GTEST_SKIP() << "this gnuplot has the window terminal " << window;
  ScopedVariable display("DISPLAY", ":0");
  ScopedVariable terminal(plot_terminal_variable, std::nullopt);
  const std::string messages = console_output_of(draw_through_the_interface);
  EXPECT_EQ(messages, " OPENGR --W-: gnuplot has no window terminal; the plot is the PNG file " +
                          (scratch.path() / "gnu-screen").string() + "\n");
  EXPECT_TRUE(is_png_image("gnu-screen"));
}

// Titles and axis texts reach the picture as typed: an "_" is no subscript, a "^" no
// superscript (gnuplot's SVG output holds each text whole only without enhanced text).
TEST(GnuplotRun, TextsAreDrawnAsTyped) {
  ScratchDirectory scratch;
  ScopedVariable terminal(plot_terminal_variable, "svg texts.svg");
  const std::vector<double> s = {0.01, 0.02, 0.03}, i = {3.0, 2.0, 1.0};
  console_output_of([&] {
    opengr("", "");
    reglim(0.0, 0.0, 1.0, 1.0, 1, 0.0, 0.04, 0.0, 4.0);
    axes("s_nm^-1", 0.0, 0.0, 1, "I_rel", 0.0, 0.0, 1);
    gtitle("lyso_saxs_01.dat", 1);
    curve(3, s, i, "x", 0);
    endgr();
  });
  const std::string picture = file_text("texts.svg");
  for (const char* text : {"lyso_saxs_01.dat", "s_nm^-1", "I_rel"})
    EXPECT_NE(picture.find(std::string(">") + text + "<"), std::string::npos) << text;
}

TEST(GnuplotRun, TheSettingNamesTerminalAndFile) {
  ScratchDirectory scratch;
  ScopedVariable display("DISPLAY", ":0");
  ScopedVariable terminal(plot_terminal_variable, "pngcairo curve plot.png");
  const std::string messages = console_output_of(draw_through_the_interface);
  EXPECT_EQ(messages, "");
  EXPECT_TRUE(is_png_image("curve plot.png"));
  EXPECT_FALSE(fs::exists("gnu-screen"));
}

TEST(GnuplotRun, AGnuplotThatCannotStartIsReported) {
  ScratchDirectory scratch;
  fs::create_directory("empty");
  ScopedVariable path("PATH", (scratch.path() / "empty").string());
  ScopedVariable display("DISPLAY", std::nullopt);
  ScopedVariable terminal(plot_terminal_variable, std::nullopt);
  std::string stop;
  const std::string messages = console_output_of(
      [&] { stop = testing::failure_of(draw_through_the_interface); });
  // The program start reports why, then the back end stops the run with its own line.
  EXPECT_EQ(messages, " S_RUNQQ --E- Cannot start gnuplot: No such file or directory\n");
  EXPECT_EQ(stop, " ERROR running Gnuplot");
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(scratch.path()))
    left.push_back(entry.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{"empty"});
}

}  // namespace
}  // namespace pelmo
