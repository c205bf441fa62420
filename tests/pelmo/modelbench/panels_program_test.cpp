// The real modelbench driven through its panels from scripts: the parameter panel (Apply, a
// spin, Finish), the transformation panel (both shifts, Apply), the active-group panel (Apply,
// Clear, Cancel), the two-body panel (Select, Hide Plot, Finish), Save pdb and Align pdb with a
// stub fitrefine; and, on an X server, a screenshot of the transformation panel.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "subprocess.hpp"
#include "text_files.hpp"
#include "bench_program_run.hpp"
#include "window_build_runs.hpp"

namespace pelmo::modelbench {
namespace {

namespace fs = std::filesystem;
using pelmo::testing::file_lines;
using pelmo::testing::ProcessRun;
using pelmo::testing::run_process;
using pelmo::testing::trace_lines;

using BenchPanelsRun = testing::BenchProgramRun;

TEST_F(BenchPanelsRun, EveryPanelSaveAndAlign) {
  write_bodies();
  std::ofstream(dir() / "lyz.dat") << "0.01 1.0\n";
  // fitrefine's stand-in: the template (first answer) as its output (last answer).
  std::ofstream(dir() / "suite" / "fitrefine") << "#!/bin/sh\nread t\nread m\nread s\nread o\ncp \"$t\" \"$o\"\n";
  fs::permissions(dir() / "suite" / "fitrefine", fs::perms::owner_all);
  script("menu \"Commands\" \"Parameters\"\nset \"p102_1000\" \"10\"\nset \"p102_1017\" \"cyan\"\n"
         "click \"p102_1007\"\nset \"p102_1026\" \"7\"\nclick \"p102_1014\"\n"
         "menu \"Commands\" \"Transformations\"\nset \"p103_1013\" \"2\"\nset \"p103_1000\" \"5\"\n"
         "set \"p103_1003\" \"30\"\nclick \"p103_1007\"\nclick \"p103_1014\"\nset \"p103_1018\" \"5\"\n"
         "click \"p103_1016\"\nset \"p103_1013\" \"7\"\nclick \"p103_1016\"\nclick \"p103_1015\"\n"
         "menu \"A&ctive body\"\nset \"p112_1029\" \"1;2\"\nclick \"p112_1030\"\nclick \"p112_1031\"\n"
         "click \"p112_1032\"\nmenu \"Modelling\" \"Heterodimer\"\nset \"p101_1002\" \"0.5\"\n"
         "click \"p101_1014\"\nfile -> " + (dir() / "lyz.dat").string() + "\n"
         "click \"p101_1015\"\nclick \"p101_1007\"\nmenu \"Commands\" \"Save pdb\"\n"
         "menu \"Commands\" \"Align pdb\"\nkey 255\n");
  const ProcessRun run = run_bench({"lysozyme.pdb", "fragment.pdb"});
  const std::string text = trace();
  ASSERT_EQ(run.exit_status, 0) << run.errors << text;
  EXPECT_EQ(trace_lines(text, "exit 0").size(), 1u);
  // Each panel opened where its resource puts it; the modal ones greyed the whole bar.
  EXPECT_EQ(trace_lines(text, "dialog-open 102 \"Dialog\" modeless at 397,16 size 358x230").size(), 1u) << text;
  EXPECT_EQ(trace_lines(text, "dialog-open 103 ").size(), 1u);
  EXPECT_EQ(trace_lines(text, "dialog-open 112 ").size(), 2u);  // Clear reopens it
  EXPECT_EQ(trace_lines(text, "dialog-open 101 ").size(), 2u);  // Select reopens it
  EXPECT_EQ(trace_lines(text, "menu-set \"Version 2.3\" grey").size(), 4u);
  EXPECT_EQ(trace_lines(text, "menu-set \"Version 2.3\" enabled").size(), 1u + 3);
  // The spin at 7 shows Rmax(CA) 3.50; the colour list took cyan.
  EXPECT_EQ(trace_lines(text, "control 102 1022 edit \"3.50 \"").size(), 1u) << text;
  EXPECT_EQ(trace_lines(text, "control 102 1017 list \"cyan\" items 11").size(), 1u);
  // Active body 7 of two was refused: the field shows 2 again when the panel closes.
  EXPECT_FALSE(trace_lines(text, "control 103 1013 edit \"2\"").empty()) << text;
  EXPECT_TRUE(trace_lines(text, "control 103 1013 edit \"7\"").empty()) << text;
  // Select kept the typed range and named the fit file after the data file.
  // (the reopened panel's states when it opens and when Finish closes it)
  EXPECT_EQ(trace_lines(text, "control 101 1002 edit \"0.5000\"").size(), 2u) << text;
  EXPECT_EQ(trace_lines(text, "control 101 1013 edit \"lyz.fit\"").size(), 2u) << text;
  EXPECT_EQ(trace_lines(text, "control 101 1000 edit \"lyz.dat\"").size(), 2u) << text;
  // Every button's action ran on the program thread.
  EXPECT_GE(trace_lines(text, "command on the program thread, unit 12").size(), 20u);
  // Save pdb wrote both bodies; Align pdb wrote its answers after a file dialog of Select
  // (the work directory: the folder of lyz.dat), and body 2 is the aligned file.
  EXPECT_TRUE(fs::exists(dir() / "phsave1.pdb"));
  EXPECT_TRUE(fs::exists(dir() / "phsave2.pdb"));
  EXPECT_EQ(file_lines(dir() / "fitrefine.cmd"),
            (std::vector<std::string>{"phsave1.pdb", "1", "phsave2.pdb", "aligned.pdb"}));
  EXPECT_EQ(file_lines(dir() / "aligned.pdb"), file_lines(dir() / "phsave1.pdb"));
  EXPECT_EQ(trace_lines(text, "box ").size(), 0u) << text;
}

// The transformation panel open beside the three-dimensional window: body 3 (the fragment)
// moved by a relative shift, then bodies 1 and 2 made a group ("G" in the corner); the panel
// moved beside the window.
TEST_F(BenchPanelsRun, PanelsScreenshotOnAnXServer) {
  write_bodies();
  fs::copy_file(dir() / "fragment.pdb", dir() / "fragment2.pdb");
  const fs::path here = fs::current_path();
  fs::current_path(dir());
  take_screenshot("modelbench", 243, "modelbench-panels.png",
                  "menu \"Commands\" \"Transformations\"\nset \"p103_1013\" \"3\"\n"
                  "set \"p103_1000\" \"15\"\nset \"p103_1004\" \"90\"\nclick \"p103_1007\"\n"
                  "click \"p103_1015\"\nmenu \"A&ctive body\"\nset \"p112_1029\" \"1;2\"\n"
                  "click \"p112_1030\"\nclick \"p112_1032\"\nmenu \"Commands\" \"Transformations\"\n"
                  "move-dialog \"103\" 860 60\nsnapshot screen @shot\nkey 255\n",
                  "", {"lysozyme.pdb", "fragment.pdb", "fragment2.pdb"});
  fs::current_path(here);
}

}  // namespace
}  // namespace pelmo::modelbench
