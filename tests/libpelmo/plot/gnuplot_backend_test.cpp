// The gnuplot back end's files against golden files written out by hand from the file layouts
// (gnuplot 5 command forms), the removal of exactly the files of a plot, and the messages and
// gaps when a file cannot be created.
#include "plot/gnuplot/gnuplot_backend.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "gnuplot_scenarios.hpp"
#include "plot_test_support.hpp"

namespace pelmo {
namespace {

namespace fs = std::filesystem;
using testing::console_output_of;
using testing::file_text;
using testing::ScratchDirectory;

// The names of the plain files in a directory.
std::set<std::string> file_names(const fs::path& directory) {
  // Directories are skipped, so a directory that blocks a plot file's name does not show up in the
  // result. The set makes comparisons independent of the order in which the iterator delivers
  // entries.
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory)) {
    if (entry.is_regular_file()) names.insert(entry.path().filename().string());
  }
  return names;
}

TEST(GnuplotFiles, ScenariosMatchTheirGoldenFiles) {
  for (const testing::PlotScenario& scenario : testing::plot_scenarios()) {
    ScratchDirectory scratch("." + scenario.name);
    const fs::path golden = fs::path(PELMO_TEST_DATA_DIR) / scenario.name;
    GnuplotPlot plot;
    PlotState state;
    const std::string messages = console_output_of([&] {
      plot.open(scenario.size_word, scenario.position_word, scenario.settings,
                testing::scenario_stamp, state);
      scenario.calls(plot, state);
      // The files are compared after close_files and before show_and_remove, because the latter
      // deletes them.
      plot.close_files();
    });
    EXPECT_EQ(messages, "") << scenario.name;
    // The golden folder itself decides which files a plot must write: an extra or a lacking file
    // there fails the test just as a different text does. For "no_curves" this is how the absence
    // of a plot command file is checked.
    const std::set<std::string> expected = file_names(golden);
    // The files stand in the run's scratch folder; the working directory gets none.
    EXPECT_EQ(file_names(run_scratch_folder()), expected) << scenario.name;
    EXPECT_TRUE(file_names(scratch.path()).empty()) << scenario.name;
    // The copy into a set drops the order of creation; EndRemovesExactlyTheFilesOfThePlot checks
    // that order on the vector itself.
    const std::set<std::string> written(plot.written_files().begin(), plot.written_files().end());
    EXPECT_EQ(written, expected) << scenario.name;
    for (const std::string& name : expected) {
      EXPECT_EQ(file_text(testing::plot_file(name)), file_text(golden / name))
          << scenario.name << "/" << name;
    }
    plot.show_and_remove();
    EXPECT_TRUE(file_names(run_scratch_folder()).empty()) << scenario.name;
  }
}

TEST(GnuplotFiles, EndRemovesExactlyTheFilesOfThePlot) {
  ScratchDirectory scratch;
  // Files of other plots and programs that the old "rm plgnu*.*" would have taken along.
  const std::vector<std::string> foreign = {"plgnu003.tmp", "plgnu_old.dat", "plgnucmd.bak",
                                            "gnu-capture"};
  // The names are relative, so these files land in the working directory, which is the scratch
  // directory listed further down. The temporary stream is closed at the end of the statement, so
  // the text is on disk before the plot starts.
  for (const std::string& name : foreign) std::ofstream(name) << "keep\n";
  GnuplotPlot plot;
  PlotState state;
  const std::vector<double> x = {1.0, 2.0};
  plot.open("", "", testing::scenario_settings(GnuplotVariant::unix_like, true),
            testing::scenario_stamp, state);
  plot.add_curve(state, x, x, "x", 0);
  plot.add_error_curve(state, x, x, x, 1);
  // Curves and error curves share one counter, so the second call gets number 2 and the file
  // plgnu002.tmp.
  EXPECT_EQ(state.curve_count, 2);
  plot.close_files();
  // The vector is compared in order: open creates the command and the printer file, the first
  // curve adds its data file and then the plot command file, and the second curve adds just a data
  // file.
  EXPECT_EQ(plot.written_files(),
            (std::vector<std::string>{"plgnucmd.tmp", "plgnupri.tmp", "plgnu001.tmp",
                                      "plgnuplo.tmp", "plgnu002.tmp"}));
  plot.show_and_remove();
  // Equality of the whole set catches both a foreign file that was deleted and a plot file that
  // was left in the working directory.
  EXPECT_EQ(file_names(scratch.path()), std::set<std::string>(foreign.begin(), foreign.end()));
  for (const std::string& name : foreign) EXPECT_EQ(file_text(name), "keep\n") << name;
}

TEST(GnuplotFiles, FilesThatCannotBeCreated) {
  const std::vector<double> x = {1.0, 2.0};
  const GnuplotSettings settings = testing::scenario_settings(GnuplotVariant::unix_like, true);
  struct Case {
    std::string blocked;   // a directory of this name stands where the file should go
    std::string messages;  // console lines of open, curve, curer, curve
    const char* source;
  };
  // The number of lines shows where a failure is noticed. A failed open reports once and the three
  // curve calls stay silent, a blocked plgnu002.tmp hits just the middle call, and a blocked
  // plgnuplo.tmp is reported by all three calls because its creation is tried again.
  const std::vector<Case> cases = {
      {"plgnucmd.tmp", " OPENGR --E-: Error opening GNUPLOT command file\n",
       "opengr stops; later calls write nothing"},
      {"plgnupri.tmp", " OPENGR --E-: Error opening GNUPLOT command file\n",
       "the printer file is the second one opengr creates"},
      {"plgnu002.tmp", " CURER  --E-: Error opening GNUPLOT data file \n",
       "the curve is skipped, its number leaves a gap"},
      {"plgnuplo.tmp",
       " CURVE  --E-: Error opening GNUPLOT command file\n"
       " CURER  --E-: Error opening GNUPLOT command file\n"
       " CURVE  --E-: Error opening GNUPLOT command file\n",
       "every clause is lost, each curve tries again"},
  };
  for (const Case& c : cases) {
    ScratchDirectory scratch;
    // A file cannot be created under a name that a directory already holds, so this makes the back
    // end's own open fail without a change of permissions.
    fs::create_directory(testing::plot_file(c.blocked));
    GnuplotPlot plot;
    PlotState state;
    const std::string messages = console_output_of([&] {
      plot.open("", "", settings, testing::scenario_stamp, state);
      plot.add_curve(state, x, x, "x", 0);
      // The error curve stands second so that it gets number 2, the one the plgnu002.tmp case
      // blocks, with an ordinary curve on either side.
      plot.add_error_curve(state, x, x, x, 1);
      plot.add_curve(state, x, x, "x", 0);
      plot.close_files();
      plot.show_and_remove();
    });
    EXPECT_EQ(messages, c.messages) << c.source;
    EXPECT_FALSE(plot.is_open()) << c.source;
    // Only the blocking directory is left: every file the plot wrote is gone again.
    EXPECT_EQ(file_names(run_scratch_folder()), std::set<std::string>{}) << c.source;
    // file_names does not see directories, so the survival of the blocking one needs its own
    // check: the removal must not take an entry the plot did not create.
    EXPECT_TRUE(fs::is_directory(testing::plot_file(c.blocked))) << c.source;
    EXPECT_TRUE(fs::is_empty(scratch.path())) << c.source;
  }
  // The plot command of the gap case, read before the files are removed.
  ScratchDirectory scratch;
  // The loop above has already removed its files, so the same calls run once more and stop at
  // close_files, where the plot command can still be read.
  fs::create_directory(testing::plot_file("plgnu002.tmp"));
  GnuplotPlot plot;
  PlotState state;
  console_output_of([&] {
    plot.open("", "", settings, testing::scenario_stamp, state);
    plot.add_curve(state, x, x, "x", 0);
    plot.add_error_curve(state, x, x, x, 1);
    plot.add_curve(state, x, x, "x", 0);
    plot.close_files();
  });
  // The skipped curve counts too: three calls give a count of 3 although just two data files
  // exist.
  EXPECT_EQ(state.curve_count, 3);
  // The first clause begins with "plot" and the later one with a comma; both end in a backslash
  // that continues the command, and the empty last line ends it. The titles follow the file
  // numbers, so "003" comes directly after "001".
  EXPECT_EQ(file_text(testing::plot_file("plgnuplo.tmp")),
            "plot \"plgnu001.tmp\" title \"001\" with lines      \\\n"
            ", \"plgnu003.tmp\" title \"003\" with lines      \\\n\n");
  plot.show_and_remove();
}

TEST(GnuplotFiles, ASecondOpenDropsAnUnfinishedPlot) {
  ScratchDirectory scratch;
  GnuplotPlot plot;
  PlotState state;
  const std::vector<double> x = {1.0, 2.0};
  const GnuplotSettings settings = testing::scenario_settings(GnuplotVariant::unix_like, true);
  plot.open("", "", settings, testing::scenario_stamp, state);
  plot.add_curve(state, x, x, "x", 0);
  plot.add_curve(state, x, x, "x", 0);
  // There is no close_files before this second open, which has to discard five files by itself:
  // the two command files, two data files and the plot command file. The checks below expect a
  // fresh pair of command files and a counter back at 0.
  plot.open("", "", settings, testing::scenario_stamp, state);
  EXPECT_TRUE(plot.is_open());
  EXPECT_EQ(state.curve_count, 0);
  EXPECT_EQ(file_names(run_scratch_folder()),
            (std::set<std::string>{"plgnucmd.tmp", "plgnupri.tmp"}));
  plot.add_curve(state, x, x, "x", 0);
  plot.close_files();
  // A single clause that begins with "plot" shows that numbering and command text started over; a
  // leftover from the dropped plot would show as further clauses.
  EXPECT_EQ(file_text(testing::plot_file("plgnuplo.tmp")),
            "plot \"plgnu001.tmp\" title \"001\" with lines      \\\n\n");
  plot.show_and_remove();
  EXPECT_TRUE(file_names(run_scratch_folder()).empty());
  EXPECT_TRUE(file_names(scratch.path()).empty());
}

TEST(GnuplotFiles, AThousandthCurveIsRefused) {
  ScratchDirectory scratch;
  GnuplotPlot plot;
  PlotState state;
  const std::vector<double> x = {1.0};
  const std::string messages = console_output_of([&] {
    plot.open("", "", testing::scenario_settings(GnuplotVariant::unix_like, true),
              testing::scenario_stamp, state);
    // The pass with i = 0 writes plgnu001.tmp and the one with i = 998 writes plgnu999.tmp; the
    // last pass, i = 999, is refused with the CURVE line. The error curve after the loop meets the
    // same limit and gives the CURER line.
    for (int i = 0; i < 1000; ++i) plot.add_curve(state, x, x, "x", 0);
    plot.add_error_curve(state, x, x, x, 0);
    plot.close_files();
  });
  EXPECT_EQ(messages,
            " CURVE  --E-: More than 999 curves in one plot\n"
            " CURER  --E-: More than 999 curves in one plot\n");
  EXPECT_TRUE(fs::exists(testing::plot_file("plgnu999.tmp")));
  const std::string plot_command = file_text(testing::plot_file("plgnuplo.tmp"));
  // 999 clauses of one line each and the closing empty line make 1000 line ends.
  EXPECT_EQ(std::count(plot_command.begin(), plot_command.end(), '\n'), 1000);
  // The empty line directly after clause 999 shows that neither refused call added anything to the
  // command.
  EXPECT_NE(plot_command.find(", \"plgnu999.tmp\" title \"999\" with lines      \\\n\n"),
            std::string::npos);
  plot.show_and_remove();
  EXPECT_TRUE(file_names(run_scratch_folder()).empty());
  EXPECT_TRUE(file_names(scratch.path()).empty());
}

}  // namespace
}  // namespace pelmo
