// Two multiplot runs in one folder whose gnuplot runs are under way together: each gnuplot
// reads the plot of its own run, and the picture the user reads ("gnu-screen") is whole, the
// plot of one of the runs. The data files' bytes are compared before and after.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>

#include "program_run_directory.hpp"  // for ProgramRunDirectory
#include "scoped_variable.hpp"        // for ScopedVariable
#include "shared_folder_runs.hpp"     // for run_together, barrier_lines, own_folder_files
#include "text_files.hpp"             // for file_contents, write_text

namespace pelmo::multiplot {
namespace {

namespace fs = std::filesystem;
using pelmo::testing::file_contents;
using pelmo::testing::write_text;

class PlotFilesRuns : public pelmo::testing::ProgramRunDirectory {
 protected:
  PlotFilesRuns() : ProgramRunDirectory(std::string(PELMO_PROGRAM_DIR) + "/multiplot") {}
};

TEST_F(PlotFilesRuns, TwoRunsInOneFolderPlotTheirOwnCurves) {
  write_text("a.dat", " curve a\n1 9\n2 8\n3 7\n4 6\n5 5\n");
  write_text("b.dat", " curve b\n1 19\n2 18\n3 17\n4 16\n5 15\n");
  write_text("a.con", "'a.dat' 1 1.0 2 1.0\n");
  write_text("b.con", "'b.dat' 1 1.0 2 1.0\n");
  // A stand-in for gnuplot: once both are under way it keeps a copy of the curve it is given
  // and draws it as its picture.
  const fs::path seen = fs::current_path() / "seen";
  fs::create_directories(seen);
  fs::create_directories("stand-in");
  write_text("stand-in/gnuplot",
             "#!/bin/sh\n" + pelmo::testing::barrier_lines(fs::current_path() / "barrier") +
                 "cp plgnu001.tmp '" + seen.string() + "'/$$\ncat plgnu001.tmp > gnu-screen\n");
  chmod("stand-in/gnuplot", 0755);
  fs::create_directories("tmp");
  pelmo::testing::ScopedVariable path("PATH"), terminal("PELMO_PLOT_TERMINAL"), tmpdir("TMPDIR");
  path.set((fs::current_path() / "stand-in").string() + ":/usr/bin:/bin");
  // A file terminal whose pictures have no end mark the back end looks for: the stand-in's
  // picture is the curve's text.
  terminal.set("cgm");
  tmpdir.set((fs::current_path() / "tmp").string());
  const auto inputs = pelmo::testing::own_folder_files();
  const auto runs = pelmo::testing::run_together(program_file(), {{{"a.con", "3", "L"}, {"b.con", "3", "L"}}},
                                                 {"\n\n\n\n", "\n\n\n\n"});
  for (const auto& run : runs) {
    ASSERT_EQ(run.exit_status, 0) << run.output;
    EXPECT_EQ(run.output.find("ERROR running Gnuplot"), std::string::npos) << run.output;
  }
  // Each gnuplot read the curve of its own run: lg 9 and lg 19 at the first point.
  std::set<std::string> curves;
  for (const auto& entry : fs::directory_iterator(seen)) curves.insert(file_contents(entry.path()));
  ASSERT_EQ(curves.size(), 2u);
  for (const char* first_ordinate : {" 0.95424250943932487 ", " 1.2787536009528289 "}) {
    EXPECT_EQ(std::count_if(curves.begin(), curves.end(),
                            [&](const std::string& curve) {
                              return curve.find(first_ordinate) != std::string::npos;
                            }),
              1)
        << first_ordinate;
  }
  // The picture is whole: one of the two curves.
  EXPECT_EQ(curves.count(file_contents("gnu-screen")), 1u) << file_contents("gnu-screen");
  pelmo::testing::expect_own_files_kept(inputs, {"gnu-screen"}, "two runs");
  EXPECT_TRUE(fs::is_empty("tmp"));
}

}  // namespace
}  // namespace pelmo::multiplot
