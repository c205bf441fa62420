// The plotting interface as programs call it: gratyp, the curve counter across plots, the
// world limits of the shared state, the routines that do nothing with gnuplot, and calls
// without an open plot.
#include "plot/plot.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "plot/gnuplot/gnuplot_backend.hpp"
#include "plot_test_support.hpp"
#include "sys/fixed_text.hpp"
#include "sys/sysinf.hpp"

namespace pelmo {
namespace {

namespace fs = std::filesystem;
using testing::console_output_of;
using testing::file_text;
using testing::ScopedVariable;
using testing::ScratchDirectory;

// The code must come out as "GP" whatever the caller's string held: other letters, two blanks, or
// nothing at all, in which case gratyp has to give the string its length as well.
TEST(PlotInterface, GratypIsGnuplotBeforeAndAfterAPlot) {
  ScratchDirectory scratch;
  ScopedVariable terminal(plot_terminal_variable, "none");
  std::string code = "xx";
  gratyp(code);
  EXPECT_EQ(code, "GP");
  opengr("", "");
  // The value is taken between opengr and endgr but compared after the plot has ended.
  std::string during(2, ' ');
  gratyp(during);
  endgr();
  std::string after;
  gratyp(after);
  EXPECT_EQ(during, "GP");
  EXPECT_EQ(after, "GP");
}

TEST(PlotInterface, CurvesAreNumberedPerPlot) {
  ScratchDirectory scratch;
  ScopedVariable terminal(plot_terminal_variable, "none");
  const std::vector<double> x = {0.0, 1.0, 2.0};
  const std::string messages = console_output_of([&] {
    opengr("", "");
    reglim(0.1, 0.1, 0.8, 0.8, 1, 0.0, 2.0, -1.0, 4.0);
    curve(3, x, x, "x", 0);
    // The vectors hold three values but n is 2, so the data file must have two rows. The same
    // vector serves as x, y and error, which is why the three columns are equal.
    curer(2, x, x, x, 0);
    EXPECT_EQ(plot_state().curve_count, 2);
    // The plot is still open here: the data files must exist, and be complete enough to read, as
    // soon as curve and curer return.
    EXPECT_TRUE(fs::exists(testing::plot_file("plgnu001.tmp")) &&
                fs::exists(testing::plot_file("plgnu002.tmp")));
    // Only the first n values are written.
    EXPECT_EQ(file_text(testing::plot_file("plgnu002.tmp")),
              "   0.0000000000000000        0.0000000000000000        0.0000000000000000     \n"
              "   1.0000000000000000        1.0000000000000000        1.0000000000000000     \n");
    endgr();
    EXPECT_TRUE(fs::is_empty(scratch.path()));
    EXPECT_TRUE(fs::is_empty(run_scratch_folder()));
    // The second plot starts counting at 1 again and reuses the name plgnu001.tmp. It calls no
    // reglim, which matters for the limits checked at the end.
    opengr("", "");
    curve(3, x, x, "x", 1);
    EXPECT_EQ(plot_state().curve_count, 1);
    EXPECT_TRUE(fs::exists(testing::plot_file("plgnu001.tmp")));
    endgr();
  });
  EXPECT_EQ(messages, "");
  // The limits are still those of the first plot's reglim call, so neither endgr nor the second
  // opengr may reset them.
  const PlotState& state = plot_state();
  EXPECT_EQ(state.x_min, 0.0);
  EXPECT_EQ(state.x_max, 2.0);
  EXPECT_EQ(state.y_min, -1.0);
  EXPECT_EQ(state.y_max, 4.0);
  EXPECT_TRUE(fs::is_empty(scratch.path()));
}

// The command files of one small plot, with or without the calls that gnuplot ignores.
std::string command_files_of(bool with_window_calls) {
  const std::vector<double> x = {0.0, 1.0};
  opengr("", "");
  reglim(0.1, 0.1, 0.8, 0.8, 1, 0.0, 1.0, 0.0, 1.0);
  if (with_window_calls) {
    attrib(9, 20);
    style(3);
    color(12);
    mkplot();
    grthunk(7);
    drawball(0.5, 0.5, 0.1, 2);
  }
  // The curve comes after the window calls, so a side effect of theirs on the data file or the
  // plot command would show up in the returned text too.
  curve(2, x, x, "x", 0);
  // The back end is closed and read directly, because endgr would remove the files before their
  // text could be collected. show_and_remove then ends the plot, so the next call of this function
  // can open a new one.
  GnuplotPlot& plot = gnuplot_plot();
  plot.close_files();
  std::string text;
  for (const char* name : {"plgnucmd.tmp", "plgnupri.tmp", "plgnuplo.tmp", "plgnu001.tmp"})
    text += file_text(testing::plot_file(name));
  plot.show_and_remove();
  return text;
}

TEST(PlotInterface, WindowOnlyCallsChangeNothing) {
  ScratchDirectory scratch;
  ScopedVariable terminal(plot_terminal_variable, "none");
  ScopedVariable display("DISPLAY", ":0");
  const std::string plain = command_files_of(false);
  const std::string with_calls = command_files_of(true);
  // The stamp label holds the time of day: compare all but that line.
  const auto without_stamp = [](std::string text) {
    std::string kept;
    std::size_t start = 0;
    while (start < text.size()) {
      const std::size_t end = text.find('\n', start);
      const std::string line = text.substr(start, end - start);
      // rfind with position 0 tests for a prefix, so a line is dropped just when it begins with
      // the stamp's label command.
      if (line.rfind("set label 1 ", 0) != 0) kept += line + "\n";
      start = end + 1;
    }
    return kept;
  };
  EXPECT_EQ(without_stamp(with_calls), without_stamp(plain));
  // Equal texts alone would prove little if both were wrong, so this also pins the terminal that a
  // set DISPLAY leads to.
  EXPECT_NE(plain.find("set term x11       \n"), std::string::npos);
  EXPECT_TRUE(fs::is_empty(scratch.path()));
}

TEST(PlotInterface, OpenAndEndRefillTheSystemBlock) {
  ScratchDirectory scratch;
  ScopedVariable terminal(plot_terminal_variable, "none");
  ScopedVariable display("DISPLAY", ":0");
  // block refers to the shared system block while saved is a copy; the last line of the test
  // writes the copy back so that later tests find the block as it was.
  SystemBlock& block = sysinf();
  const SystemBlock saved = block;
  // A block spoiled by the program: a foreign word and a help file set after the fill.
  fill_sysinf();
  assign_fixed(block.osName, "WIN_NT");
  assign_fixed(block.helpFile, "/opt/pelmo/doc/pdis.txt");
  const std::vector<double> x = {0.0, 1.0};
  opengr("", "");
  // opengr must put back the system word but leave the help file alone: the refill does not
  // overwrite a path set after the first fill.
  EXPECT_EQ(significant_part(block.osName), "UNIX");
  EXPECT_EQ(significant_part(block.helpFile), "/opt/pelmo/doc/pdis.txt");
  curve(2, x, x, "x", 0);
  // The word is spoiled a second time while the plot is open, so that the check after endgr proves
  // a refill by endgr and not the earlier one by opengr.
  assign_fixed(block.osName, "WIN_NT");
  GnuplotPlot& plot = gnuplot_plot();
  plot.close_files();
  // The build's own word chose the variant: x11, no window label, the pause for Enter.
  const std::string screen = file_text(testing::plot_file("plgnucmd.tmp"));
  EXPECT_NE(screen.find("set term x11       \n"), std::string::npos);
  EXPECT_EQ(screen.find("Close window to continue"), std::string::npos);
  EXPECT_NE(screen.find("\npause -1 \"Press CR to continue\"\n"), std::string::npos);
  plot.show_and_remove();
  // The plot is already closed and its files are gone, yet endgr must still refill the block.
  endgr();
  EXPECT_EQ(significant_part(block.osName), "UNIX");
  EXPECT_EQ(block.screenW, 80);
  EXPECT_EQ(block.maxSpecLen, 250);
  EXPECT_TRUE(fs::is_empty(scratch.path()));
  block = saved;
}

TEST(PlotInterface, CallsWithoutAnOpenPlotWriteNothing) {
  ScratchDirectory scratch;
  ScopedVariable terminal(plot_terminal_variable, "none");
  const std::vector<double> x = {0.0, 1.0};
  const std::string messages = console_output_of([&] {
    // One empty plot is opened and ended first, so the calls below meet a back end that has been
    // used and closed. The last endgr has no plot to end and must stay silent as well.
    opengr("", "");
    endgr();
    reglim(0.0, 0.0, 1.0, 1.0, 1, 0.0, 1.0, 0.0, 1.0);
    axes("x", 0.0, 0.0, 1, "y", 0.0, 0.0, 1);
    curve(2, x, x, "x", 0);
    curer(2, x, x, x, 0);
    gtitle("title", 1);
    wrtext("text", 1, 1, 0);
    endgr();
  });
  EXPECT_EQ(messages, "");
  EXPECT_TRUE(fs::is_empty(scratch.path()));
}

}  // namespace
}  // namespace pelmo
