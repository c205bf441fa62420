// The real modelbench with the suite's real amplitude tools, driven through the two-body panel
// from a script: Heterodimer with Select, Compute and Refine, Homodimer with Compute, "P3
// Symmetry" with Compute and Refine, Hide Plot, a tool's error box, Finish; and, on an X
// server, the curve-fit window beside the refined heterodimer.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "bench_program_run.hpp"
#include "subprocess.hpp"
#include "two_body_fixture.hpp"
#include "window_build_runs.hpp"
#include "window_output_files.hpp"  // for picture_colours_in, picture_digest_in

namespace pelmo::modelbench {
namespace {

namespace fs = std::filesystem;
using pelmo::testing::ProcessRun;
using pelmo::testing::trace_lines;

// Lysozyme moved so that its atoms' mean lies at (16, 0, 0): its two-fold copy about y and its
// P3 mates about z then touch it, as the refinement programs' contact test asks. The tools
// centre the atoms they read, so the amplitudes stay those of the fixture.
void write_placed_lysozyme(const fs::path& from, const fs::path& to) {
  std::vector<std::string> lines;
  double mean[3] = {0, 0, 0};
  int atoms = 0;
  std::ifstream in(from);
  for (std::string line; std::getline(in, line);) {
    lines.push_back(line);
    if (line.rfind("ATOM", 0) != 0) continue;
    for (int c = 0; c < 3; ++c) mean[c] += std::stod(line.substr(30 + 8 * c, 8));
    ++atoms;
  }
  const double target[3] = {16, 0, 0};
  std::ofstream out(to);
  for (std::string line : lines) {
    if (line.rfind("ATOM", 0) == 0 || line.rfind("HETATM", 0) == 0) {
      char fields[32];
      const double x = std::stod(line.substr(30, 8)) + target[0] - mean[0] / atoms;
      const double y = std::stod(line.substr(38, 8)) + target[1] - mean[1] / atoms;
      const double z = std::stod(line.substr(46, 8)) + target[2] - mean[2] / atoms;
      std::snprintf(fields, sizeof fields, "%8.3f%8.3f%8.3f", x, y, z);
      line.replace(30, 24, fields);
    }
    out << line << '\n';
  }
}

class TwoBodyProgramRun : public testing::BenchProgramRun {
 protected:
  // The fixture's files (the curve as curve.dat, so that symduo's model, named after the fit
  // file, is not the body's own file) and the tools in the private suite directory.
  void write_files() {
    testing::write_two_body_fixture(dir());
    fs::rename(dir() / "lyz.dat", dir() / "curve.dat");
    fs::rename(dir() / "lyz.pdb", dir() / "original.pdb");
    write_placed_lysozyme(dir() / "original.pdb", dir() / "lyz.pdb");
    for (const char* tool : {"pairamp", "homoamp", "symamp", "duorefine", "duorefine2", "symduo"})
      fs::create_symlink(program_path(tool), dir() / "suite" / tool);
  }
  std::string heterodimer_steps() const {
    return "menu \"Modelling\" \"Heterodimer\"\nset \"p101_1003\" \"lyz\"\nset \"p101_1005\" \"lyz\"\n"
           "set \"p101_1002\" \"0.5\"\nclick \"p101_1014\"\nfile -> " +
           (dir() / "curve.dat").string() + "\nclick \"p101_1020\"\nclick \"p101_1016\"\n";
  }
};

TEST_F(TwoBodyProgramRun, ComputeAndRefineInEveryMode) {
  write_files();
  script(heterodimer_steps() +
         "menu \"Modelling\" \"Homodimer\"\nclick \"p101_1020\"\nclick \"p101_1007\"\n"
         "menu \"M&ultimer\" \"P3   Symmetry\"\nclick \"p101_1020\"\nclick \"p101_1016\"\n"
         "click \"p101_1015\"\nset \"p101_1003\" \"missing\"\nclick \"p101_1020\"\nbox -> ok\n"
         "click \"p101_1007\"\nkey 255\n");
  const ProcessRun run = run_bench({"lyz.pdb", "lyz.pdb"});
  const std::string text = trace();
  ASSERT_EQ(run.exit_status, 0) << run.errors << text;
  EXPECT_EQ(trace_lines(text, "exit 0").size(), 1u);
  // Every run wrote its answers in the data's folder and left no status file.
  for (const char* tool : {"pairamp", "duorefine", "homoamp", "symamp", "symduo"}) {
    EXPECT_TRUE(fs::exists(dir() / (std::string(tool) + ".cmd"))) << tool;
    EXPECT_FALSE(fs::exists(dir() / (std::string(tool) + ".err"))) << tool;
  }
  // The last Compute deleted the fit file of the run before it, so that none is taken for its.
  EXPECT_FALSE(fs::exists(dir() / "curve.fit"));
  EXPECT_TRUE(fs::exists(dir() / "curve.pdb"));
  // One box: symamp's own message on the missing amplitude file.
  const auto boxes = trace_lines(text, "box \" MODELBENCH \"");
  ASSERT_EQ(boxes.size(), 1u) << text;
  EXPECT_NE(boxes[0].find("missing.alm"), std::string::npos) << boxes[0];
}

// The homodimer of lysozyme as its file places it, its centre 27.60 Å from the two-fold axis:
// Compute fits that pose; Refine's search (2 steps of the Space increment 1 either way) finds
// no pose where the subunits touch, and the box says so, names the shifts tried and what to
// change; no chi is printed as asterisks. With the Space increment raised to 4 as the box
// suggests, Refine reaches touching poses and gives a refined chi.
TEST_F(TwoBodyProgramRun, HomodimerRefineAfterComputeSaysWhatToChange) {
  write_files();
  const std::string homodimer = "menu \"Modelling\" \"Homodimer\"\nset \"p101_1003\" \"lyz\"\n"
                                "click \"p101_1014\"\nfile -> " + (dir() / "curve.dat").string() + "\n";
  script(homodimer + "click \"p101_1020\"\nclick \"p101_1016\"\nbox -> ok\nclick \"p101_1007\"\n"
         "menu \"Commands\" \"Parameters\"\nset \"p102_1001\" \"4\"\nclick \"p102_1007\"\nclick \"p102_1014\"\n" +
         homodimer + "click \"p101_1016\"\nclick \"p101_1007\"\nkey 255\n");
  const ProcessRun run = run_bench({"original.pdb"});
  const std::string text = trace();
  ASSERT_EQ(run.exit_status, 0) << run.errors << text;
  const auto boxes = trace_lines(text, "box \" MODELBENCH \"");
  ASSERT_EQ(boxes.size(), 1u) << text;
  EXPECT_EQ(boxes[0], "box \" MODELBENCH \" \"  No configuration passed the contact test: the subunits do not touch. "
                      "Shifts from 25.60 to 29.60 were tried: move body 1 nearer the Y axis (its two-fold axis), "
                      "or search farther: Finish, raise the Space increment in Commands, Parameters, and open "
                      "Modelling, Homodimer again. \" [ok]");
  // The steps the box names are the ones this script takes: Parameters is grey while the
  // panel is open and given back by Finish.
  const std::size_t box_at = text.find(boxes[0]);
  const std::size_t greyed = text.rfind("menu-set 5 0 grey", box_at);
  ASSERT_NE(greyed, std::string::npos);
  EXPECT_EQ(text.find("menu-set 5 0 enabled", greyed), text.find("menu-set 5 0 enabled", box_at));
  EXPECT_NE(text.find("menu-set 5 0 enabled", box_at), std::string::npos);
  // duorefine2's progress lines, on the bench's output: "none" while no chi was computed.
  EXPECT_NE(run.output.find("% done, Chi =      none, CPU ="), std::string::npos) << run.output;
  for (const std::string& line : pelmo::testing::text_lines(run.output)) {
    if (line.find("Chi") != std::string::npos) {
      EXPECT_EQ(line.find('*'), std::string::npos) << line;
    }
  }
  // Compute's pose beside its fit, then the second Refine's: a shift of the wider search and
  // its chi.
  EXPECT_EQ(trace_lines(text, "draw 22 text 236,86 cell 10x14 #000000 \"Shift:   27.60\"").size(), 1u) << text;
  const auto refined = trace_lines(text, "draw 22 text 250,95 cell 10x14 #000000 \"Chi: ");
  ASSERT_EQ(refined.size(), 1u) << text;
  EXPECT_EQ(trace_lines(text, "draw 22 text 225,75 cell 10x14 #000000 \"Shift:   19.60\"").size(), 1u) << text;
}

// The steps Refine's box names, in each mode: Finish, the Space increment raised in the
// parameter panel, the panel opened again. Opening it again adds no body: the multi-body
// panel, with amplitudes named for bodies 1 and 2, finds none missing and stops only at its
// data file. A symmetry item takes every body as the subunit, so its mates are removed first
// as the box says; kept, they would be a subunit body and the item would add a third body.
TEST_F(TwoBodyProgramRun, TheStepsRefineNamesOpenThePanelAgainWithoutAddingABody) {
  write_files();
  const std::string homodimer = "menu \"Modelling\" \"Homodimer\"\nset \"p101_1003\" \"lyz\"\n"
                                "click \"p101_1014\"\nfile -> " + (dir() / "curve.dat").string() + "\n";
  const std::string trimer = "menu \"M&ultimer\" \"P3   Symmetry\"\n";
  const std::string raise = "menu \"Commands\" \"Parameters\"\nset \"p102_1001\" \"4\"\nclick \"p102_1007\"\n"
                            "click \"p102_1014\"\n";
  const std::string finish = "click \"p101_1007\"\n";
  const std::string multi = "menu \"Modelling\" \"MultiBody\"\nset \"p113_1039\" \"lyz\"\nset \"p113_1041\" \"lyz\"\n"
                            "click \"p113_1045\"\nbox -> ok\nkey 255\n";
  const std::string no_data = "box \" MODELBENCH \" \"  Error opening data file \" [ok]";
  const struct {
    std::string what, steps, box;
  } cases[] = {
      {"homodimer refused, then the box's steps",
       homodimer + "click \"p101_1016\"\nbox -> ok\n" + finish + raise + homodimer + finish, no_data},
      {"heterodimer opened again", "menu \"Modelling\" \"Heterodimer\"\n" + finish + raise +
                                       "menu \"Modelling\" \"Heterodimer\"\n" + finish, no_data},
      {"symmetry opened again without its mates",
       trimer + finish + "menu \"Remove body\"\n" + raise + trimer + finish, no_data},
      {"symmetry opened again over its mates", trimer + finish + raise + trimer + finish,
       "box \" MODELBENCH \" \"Missing *.alm files from 3 loaded body\" [ok]"},
  };
  for (const auto& c : cases) {
    script(c.steps + multi);
    const ProcessRun run = run_bench({"original.pdb"});
    const std::string text = trace();
    ASSERT_EQ(run.exit_status, 0) << c.what << "\n" << run.errors << text;
    const auto boxes = trace_lines(text, "box \" MODELBENCH \"");
    ASSERT_FALSE(boxes.empty()) << c.what << text;
    EXPECT_EQ(boxes.back(), c.box) << c.what;
  }
}

// The names a user meets and types: two bodies added through the file dialog, whose
// amplitudes atomscat wrote as lyz00.alm. The panel offers that file for the default that
// names none, Select's data dialog does not offer the model just added, and an amplitude name
// typed with its extension is taken as it is.
TEST_F(TwoBodyProgramRun, BodiesAddedByDialogAndAmplitudeNamesAsTyped) {
  write_files();
  fs::rename(dir() / "lyz.alm", dir() / "lyz00.alm");
  const std::string body = (dir() / "lyz.pdb").string();
  script("menu \"Add body\"\nfile -> " + body + "\nmenu \"Add body\"\nfile -> " + body +
         "\nmenu \"Modelling\" \"Heterodimer\"\nset \"p101_1005\" \"lyz00.alm\"\n"
         "set \"p101_1002\" \"0.5\"\nclick \"p101_1014\"\nfile -> " +
         (dir() / "curve.dat").string() + "\nclick \"p101_1020\"\nclick \"p101_1007\"\nkey 255\n");
  const ProcessRun run = run_bench({});
  const std::string text = trace();
  ASSERT_EQ(run.exit_status, 0) << run.errors << text;
  EXPECT_TRUE(trace_lines(text, "box ").empty()) << text;
  EXPECT_TRUE(fs::exists(dir() / "curve.fit")) << text;
  const std::string answers = pelmo::testing::detail::text_of_file((dir() / "pairamp.cmd").string());
  EXPECT_NE(answers.find("\nlyz00.alm\n"), std::string::npos) << answers;
  EXPECT_EQ(answers.find(".alm.alm"), std::string::npos) << answers;
  EXPECT_EQ(answers.find("\nlyz.alm\n"), std::string::npos) << answers;
  // The data dialog of Select names no model file.
  const auto dialogs = trace_lines(text, "file-dialog filters \"DAT files(*.dat)\"");
  ASSERT_EQ(dialogs.size(), 1u) << text;
  EXPECT_NE(dialogs[0].find(" selection \"\" "), std::string::npos) << dialogs[0];
}

// The bench started by its full path from a folder of its own beside the amplitude tool, with
// the suite directory empty and the suite not on PATH: Compute runs the tool beside the bench.
TEST_F(TwoBodyProgramRun, ComputeRunsTheToolBesideTheBench) {
  write_files();
  const fs::path bench = dir() / "bench";
  fs::create_directories(bench);
  fs::copy_file(program_path("modelbench"), bench / "modelbench");
  fs::rename(dir() / "suite" / "pairamp", bench / "pairamp");
  environment_->set("PATH", "/usr/bin:/bin");
  script(heterodimer_steps() + "click \"p101_1007\"\nkey 255\n");
  const fs::path here = fs::current_path();
  fs::current_path(dir());
  const ProcessRun run =
      pelmo::testing::run_process((bench / "modelbench").string(), {"lyz.pdb", "lyz.pdb"}, {""});
  fs::current_path(here);
  const std::string text = trace();
  ASSERT_EQ(run.exit_status, 0) << run.errors << text;
  EXPECT_TRUE(fs::exists(dir() / "curve.fit")) << text;
  EXPECT_TRUE(trace_lines(text, "box ").empty()) << text;
}

// The curve-fit window beside the refined heterodimer, its place before dotted: body 2 shifted
// by 31 Å along x and 1 Å along y, refined, and computed again at its new place (the
// circles of Compute and pairamp's angles, shift and chi).
TEST_F(TwoBodyProgramRun, RefinedHeterodimerScreenshotOnAnXServer) {
  write_files();
  const fs::path here = fs::current_path();
  fs::current_path(dir());
  take_screenshot("modelbench", 247, "modelbench-twobody.png",
                  "menu \"Commands\" \"Transformations\"\nset \"p103_1013\" \"2\"\n"
                  "set \"p103_1000\" \"31\"\nset \"p103_1001\" \"1\"\nclick \"p103_1007\"\n"
                  "click \"p103_1015\"\n" + heterodimer_steps() +
                  "click \"p101_1020\"\nmove-dialog \"101\" 860 60\nsnapshot screen @shot\n"
                  "click \"p101_1007\"\nkey 255\n", "",
                  {"lyz.pdb", "lyz.pdb"});
  fs::current_path(here);
}

// The size and the place (in cells of 8 by 16 pixels) of a graphics window the trace shows
// opened under its title.
struct OpenedWindow {
  int width = 0, height = 0, left = 0, top = 0;
};
OpenedWindow opened_window(const std::string& text, const std::string& title) {
  OpenedWindow w;
  const std::vector<std::string> lines = trace_lines(text, "open-graphics ");
  for (const std::string& line : lines)
    if (line.find("\"" + title + "\"") != std::string::npos)
      std::sscanf(line.substr(line.rfind('"') + 1).c_str(), " %dx%d at %d,%d", &w.width, &w.height, &w.left, &w.top);
  return w;
}

// Under a window manager the curve-fit window that Compute opens stands in front of the
// three-dimensional window it overlaps (where the two overlap the plot's white paper shows,
// not the black scene), and the bench's frame with its decoration fits
// the screen.
TEST_F(TwoBodyProgramRun, CurveFitInFrontOfTheSceneUnderAWindowManager) {
  if (!window_manager_available()) GTEST_SKIP() << "no xvfb-run or openbox";
  write_files();
  const fs::path here = fs::current_path();
  fs::current_path(dir());
  const std::string shot = run_under_window_manager(
      "modelbench", 273, "modelbench-curvefit-in-front.png",
      heterodimer_steps() + "move-dialog \"101\" 1250 700\nsnapshot screen @shot\nclick \"p101_1007\"\nkey 255\n",
      {"lyz.pdb", "lyz.pdb"});
  fs::current_path(here);
  const std::string text = trace();
  const OpenedWindow scene = opened_window(text, " - GRAPH - ");
  const OpenedWindow fit = opened_window(text, " CurveFit ");
  ASSERT_GT(scene.width, 0) << text;
  ASSERT_GT(fit.width, 0) << text;
  // Where the frame's inside begins on the screen: the frame asked at 25,25, the manager's
  // border and title, the menu bar (a few pixels either way are inside the margins below).
  const int area_left = 26, area_top = 64, title = 20, margin = 30;
  const int left = area_left + fit.left * 8 + margin, top = area_top + fit.top * 16 + title + margin;
  const int right = area_left + scene.width - margin, bottom = area_top + title + scene.height - margin;
  ASSERT_LT(left, right) << text;
  ASSERT_LT(top, bottom) << text;
  const auto overlap = pelmo::testing::picture_colours_in(shot, left, top, right, bottom);
  ASSERT_TRUE(overlap);
  // The plot's white paper shows there, which the black scene has nowhere.
  EXPECT_NE(std::find(overlap->begin(), overlap->end(), "#FFFFFF"), overlap->end()) << shot;
  expect_frame_inside_the_screen(shot);
}

// Under a window manager the text window that the loader's lines open stands beside the model,
// not over it, and the two-body panel opens below the bench's menu bar: the scene shows none
// of the text window's white paper, and the menu bar shows the same before and after the
// panel opened.
TEST_F(TwoBodyProgramRun, TextWindowAndPanelLeaveTheSceneAndTheMenuBarFree) {
  if (!window_manager_available()) GTEST_SKIP() << "no xvfb-run or openbox";
  write_files();
  // The loader's lines go to the layer's text window, not to standard output.
  environment_->unset("PELMO_WINDOW_CONSOLE");
  const fs::path here = fs::current_path();
  fs::current_path(dir());
  const fs::path shots = dir() / "screenshots";
  const std::string before = (shots / "bench-before-panel.png").string();
  const std::string shot = run_under_window_manager(
      "modelbench", 283, "bench-with-panel.png",
      "menu \"Add body\"\nfile -> " + (dir() / "lyz.pdb").string() + "\nsnapshot screen " +
          before + "\nsnapshot screen " + before + "\nmenu \"Modelling\" \"Heterodimer\"\n" +
          "snapshot screen " + (shots / "first.png").string() +
          "\nsnapshot screen @shot\nclick \"p101_1007\"\nkey 255\n");
  fs::current_path(here);
  const std::string text = trace();
  const OpenedWindow scene = opened_window(text, " - GRAPH - ");
  ASSERT_GT(scene.width, 0) << text;
  const std::vector<std::string> opened = trace_lines(text, "default-text 6 ");
  ASSERT_EQ(opened.size(), 1u) << text;
  int left = 0, top = 0, width = 0, height = 0;
  std::sscanf(opened[0].substr(opened[0].rfind(" at ")).c_str(), " at %d,%d size %dx%d", &left,
              &top, &width, &height);
  EXPECT_TRUE(left >= scene.width || top >= scene.height) << opened[0];
  // The scene on the screen (as in the test above): black with the model's lines, no white.
  const int area_left = 26, area_top = 64, title = 20, margin = 10;
  const auto scene_colours = pelmo::testing::picture_colours_in(
      before, area_left + margin, area_top + title + margin, area_left + scene.width - margin,
      area_top + title + scene.height - margin);
  ASSERT_TRUE(scene_colours);
  EXPECT_EQ(std::find(scene_colours->begin(), scene_colours->end(), "#FFFFFF"),
            scene_colours->end())
      << before;
  const std::vector<std::string> panel = trace_lines(text, "dialog-open 101 ");
  ASSERT_EQ(panel.size(), 1u) << text;
  int panel_left = 0, panel_top = 0, panel_width = 0;
  std::sscanf(panel[0].substr(panel[0].rfind(" at ")).c_str(), " at %d,%d size %dx", &panel_left,
              &panel_top, &panel_width);
  // The menu bar's row above the panel (the menus left of it grey and light up with the panel).
  const int bar_top = area_top - 16, bar_bottom = area_top - 4;
  const auto bar_before = pelmo::testing::picture_digest_in(before, panel_left, bar_top,
                                                            panel_left + panel_width, bar_bottom);
  const auto bar_after = pelmo::testing::picture_digest_in(shot, panel_left, bar_top,
                                                           panel_left + panel_width, bar_bottom);
  ASSERT_TRUE(bar_before && bar_after);
  EXPECT_EQ(*bar_before, *bar_after) << shot;
  EXPECT_GE(panel_top, area_top - 4) << panel[0];
}

}  // namespace
}  // namespace pelmo::modelbench
