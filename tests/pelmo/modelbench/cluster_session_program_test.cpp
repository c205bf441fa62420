// The real modelbench with the suite's real clusterfit, driven through the multi-body panel
// from a script: an active group, MultiBody, Select, Compute, Refine, a tool's error box,
// Load previous, Hide Plot and Finish; and, on an X server, the panel and the curve-fit window
// beside the refined group and its previous positions.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_program_run.hpp"
#include "cluster_fixture.hpp"
#include "subprocess.hpp"
#include "window_build_runs.hpp"

namespace pelmo::modelbench {
namespace {

namespace fs = std::filesystem;
using pelmo::testing::file_lines;
using pelmo::testing::ProcessRun;
using pelmo::testing::trace_lines;

class ClusterSessionRun : public testing::BenchProgramRun {
 protected:
  // Lysozyme as two bodies (residues 1–60, fixed, and 61–129, the group) with their exact
  // amplitudes, the noisy Debye curve of the whole as curve.dat, clusterfit in the suite.
  void write_files() {
    const fs::path here = fs::current_path();
    fs::current_path(dir());
    const auto fixed = testing::write_fragment("front", 1, 60);
    const auto moving = testing::write_fragment("back", 61, 129);
    testing::write_debye_data("curve.dat", pelmo::testing::joined(fixed, moving));
    fs::current_path(here);
    fs::create_symlink(program_path("clusterfit"), dir() / "suite" / "clusterfit");
  }
  // Body 2 moved 1 Å (one grid step) along x off its place, made the active group, and the multi-body panel
  // opened with both amplitude files and the data file chosen.
  std::string group_and_panel_steps() const {
    return "menu \"Commands\" \"Transformations\"\nset \"p103_1013\" \"2\"\nset \"p103_1000\" \"1\"\n"
           "click \"p103_1007\"\nclick \"p103_1015\"\n"
           "menu \"A&ctive body\"\nset \"p112_1029\" \"2\"\nclick \"p112_1030\"\nclick \"p112_1032\"\n"
           "menu \"Modelling\" \"MultiBody\"\nset \"p113_1039\" \"front\"\nset \"p113_1041\" \"back\"\n"
           "click \"p113_1043\"\nfile -> " + (dir() / "curve.dat").string() + "\n";
  }
};

TEST_F(ClusterSessionRun, ComputeRefineLoadPreviousAndAToolError) {
  write_files();
  script(group_and_panel_steps() +
         "click \"p113_1045\"\nclick \"p113_1046\"\n"
         "set \"p113_1039\" \"missing\"\nclick \"p113_1045\"\nbox -> ok\nset \"p113_1039\" \"front\"\n"
         "click \"p113_1058\"\nclick \"p113_1044\"\nclick \"p113_1047\"\nkey 255\n");
  const ProcessRun run = run_bench({"front.pdb", "back.pdb"});
  const std::string text = trace();
  ASSERT_EQ(run.exit_status, 0) << run.errors << text;
  EXPECT_EQ(trace_lines(text, "exit 0").size(), 1u);
  // Compute scored the arrangement shown, Refine found the data's own (one grid step back)
  // with a smaller chi.
  EXPECT_EQ(trace_lines(text, "draw 22 text 236,86 cell 10x14 #000000 \"Shift:    0.0   0.0   0.0\"").size(), 1u)
      << text;
  EXPECT_EQ(trace_lines(text, "draw 22 text 225,75 cell 10x14 #000000 \"Shift:   -1.0   0.0   0.0\"").size(), 1u)
      << text;
  const auto chis = trace_lines(text, "draw 22 text 250,95 ");
  ASSERT_EQ(chis.size(), 1u) << text;
  // The answers of the Compute after Refine (the one that met the missing amplitude file)
  // hold the refined group body: its loaded orientation at its loaded centre.
  const std::vector<std::string> answers = file_lines((dir() / "clusterfit.cmd").string());
  ASSERT_EQ(answers.size(), 30u);
  EXPECT_EQ(answers[0], "curve.fit");
  EXPECT_EQ(answers[1], "curve.dat");
  EXPECT_EQ(answers[8], "missing.alm");
  const std::vector<std::string> refined(answers.begin() + 17, answers.begin() + 26);
  EXPECT_EQ(refined, (std::vector<std::string>{"back.alm", "     1.0000", "     0.0000", "     0.0000",
                                               "     0.0000", "    26.5480", "    27.0550",
                                               "     1.4420", "N"}));
  // previous.pdb holds the group body as it stood before Refine: back.pdb's records 1 Å along x.
  const std::vector<std::string> previous = file_lines((dir() / "previous.pdb").string());
  std::vector<std::string> source;
  for (const std::string& l : file_lines((dir() / "back.pdb").string()))
    if (l.rfind("ATOM", 0) == 0) source.push_back(l);
  ASSERT_EQ(previous.size(), source.size());
  for (std::size_t k = 0; k < source.size(); k += 97) {
    EXPECT_EQ(previous[k].substr(0, 30), source[k].substr(0, 30));
    EXPECT_NEAR(std::stod(previous[k].substr(30, 8)), std::stod(source[k].substr(30, 8)) + 1.0, 0.0015);
    EXPECT_EQ(previous[k].substr(38, 16), source[k].substr(38, 16));
  }
  // One box: clusterfit's own message on the missing amplitude file.
  const auto boxes = trace_lines(text, "box \" MODELBENCH \"");
  ASSERT_EQ(boxes.size(), 1u) << text;
  EXPECT_NE(boxes[0].find("missing.alm"), std::string::npos) << boxes[0];
  // Hide Plot closed the curve-fit window; Finish closed the panel.
  EXPECT_EQ(trace_lines(text, "close 22").size(), 1u);
  EXPECT_EQ(trace_lines(text, "dialog-close 113 ").size(), 2u);
}

// Amplitude names typed with their extension (and blanks around) are taken as typed, as the
// two-body panel takes them: Compute runs on front.alm and back.alm, not front.alm.alm.
TEST_F(ClusterSessionRun, AmplitudeNamesTypedWithTheirExtension) {
  write_files();
  script(group_and_panel_steps() +
         "set \"p113_1039\" \"front.alm\"\nset \"p113_1041\" \" back.alm \"\n"
         "click \"p113_1045\"\nclick \"p113_1047\"\nkey 255\n");
  const ProcessRun run = run_bench({"front.pdb", "back.pdb"});
  const std::string text = trace();
  ASSERT_EQ(run.exit_status, 0) << run.errors << text;
  EXPECT_EQ(trace_lines(text, "box \" MODELBENCH \"").size(), 0u) << text;
  // Compute scored the arrangement shown.
  const std::string shift_line =
      "draw 22 text 236,86 cell 10x14 #000000 \"Shift:    0.0   0.0   0.0\"";
  EXPECT_EQ(trace_lines(text, shift_line).size(), 1u) << text;
  const std::vector<std::string> answers = file_lines((dir() / "clusterfit.cmd").string());
  ASSERT_EQ(answers.size(), 30u);
  EXPECT_EQ(answers[8], "front.alm");
  EXPECT_EQ(answers[17], "back.alm");
}

// The panel and the curve-fit window of Refine beside the refined group (solid) and the loaded
// previous positions (body 3, 1 Å along x), the fixed body dotted.
TEST_F(ClusterSessionRun, RefinedGroupScreenshotOnAnXServer) {
  write_files();
  const fs::path here = fs::current_path();
  fs::current_path(dir());
  take_screenshot("modelbench", 248, "modelbench-multibody.png",
                  group_and_panel_steps() +
                      "click \"p113_1046\"\nclick \"p113_1058\"\nmove-dialog \"113\" 20 790\n"
                      "snapshot screen @shot\nclick \"p113_1047\"\nkey 255\n",
                  "", {"front.pdb", "back.pdb"});
  fs::current_path(here);
}

}  // namespace
}  // namespace pelmo::modelbench
