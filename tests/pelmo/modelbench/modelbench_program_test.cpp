// The real modelbench run from scripts: offscreen with two PDB files and keys up to 255, with
// a surface file that does not exist, and on an X server for a screenshot of the scene.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "subprocess.hpp"
#include "surface_files.hpp"
#include "bench_program_run.hpp"
#include "window_build_runs.hpp"
#include "window_output_files.hpp"

namespace pelmo::modelbench {
namespace {

namespace fs = std::filesystem;
using pelmo::testing::ProcessRun;
using pelmo::testing::run_process;
using pelmo::testing::trace_lines;

using BenchProgramRun = testing::BenchProgramRun;

TEST_F(BenchProgramRun, TwoPdbFilesKeysAndTheEndKey) {
  write_bodies();
  script("key 2\nkey Up\nkey Up\nkey Ctrl+Right\nkey 0\nkey Left\nkey F3\nkey P\nkey F9\n"
         "key F11\nkey 2\nkey .\nkey 5\nkey Enter\nkey 255\n");
  const ProcessRun run = run_bench({"lysozyme.pdb", "fragment.pdb"});
  const std::string text = trace();
  EXPECT_EQ(run.exit_status, 0) << run.errors << run.output;
  EXPECT_EQ(trace_lines(text, "frame 25,25 945x708").size(), 1u) << text.substr(0, 2000);
  EXPECT_EQ(trace_lines(text, "open-graphics 12 \" 3D-GRAPHICS \" 608x432 at 0,0").size(), 1u);
  EXPECT_EQ(trace_lines(text, "open-graphics 12 \" - GRAPH - \" 675x506 at 0,0").size(), 1u);
  // Every key went to the three-dimensional window's wait (the increment prompt's four
  // included), the last one 255.
  EXPECT_EQ(trace_lines(text, "wait key 12").size(), 15u);
  EXPECT_EQ(trace_lines(text, "key 255 -> unit 12").size(), 1u);
  EXPECT_EQ(trace_lines(text, "box ").size(), 0u);
  EXPECT_EQ(trace_lines(text, "exit 0").size(), 1u);
  // The work directory for the file dialog, in the suite directory.
  std::ifstream ini(dir() / "suite" / "modelbench.ini");
  std::string line;
  std::getline(ini, line);
  EXPECT_EQ(line, dir().string() + "/");
}

// The File menu's standard actions on the scene of lysozyme: its picture copied, saved as a
// PNG and printed into a PDF of one page.
TEST_F(BenchProgramRun, StandardActionsOfTheFileMenu) {
  write_bodies();
  pelmo::testing::StandardActionSteps steps;
  steps.graphics_unit = 12;
  script(steps.script(dir()) + "key 255\n");
  const ProcessRun run = run_bench({"lysozyme.pdb"});
  EXPECT_EQ(run.exit_status, 0) << run.errors << trace();
  ASSERT_EQ(trace_lines(trace(), "open-graphics 12 \" - GRAPH - \" 675x506").size(), 1u) << trace();
  pelmo::testing::expect_standard_action_files(dir(), steps, "", 675, 506, 675, 506);
}

TEST_F(BenchProgramRun, MissingSurfaceFileStopsTheStartUp) {
  write_bodies();
  script("key 255\n");
  const ProcessRun run = run_bench({"lysozyme.pdb", "missing.sld"});
  EXPECT_EQ(run.exit_status, 1) << run.errors;
  EXPECT_EQ(run.output, " LOAD: No such file missing.sld" + std::string(89, ' ') + "\n");
  // The window program writes its fatal stop where a window build writes every one.
  EXPECT_NE(run.errors.find("MONIT: Load error, file missing.sld\n"), std::string::npos) << run.errors;
  EXPECT_EQ(trace_lines(trace(), "wait key 12").size(), 0u);
  EXPECT_EQ(trace_lines(trace(), "exit 1").size(), 1u);
}

// The menus: the twelve titles, and a session through them ending with Exit.
TEST_F(BenchProgramRun, MenuSessionEndsWithExit) {
  write_bodies();
  fs::create_directories(dir() / "suite" / "Doc" / "Modelbench");
  fs::copy_file(fs::path(PELMO_SOURCE_DIR) / "pelmo/modelbench/modelbench.txt",
                dir() / "suite" / "Doc" / "Modelbench" / "modelbench.txt");
  // A stub flmconv in the suite directory leaves a cube's body file beside the shape file.
  const auto cube = testing::cube(4.0);
  testing::write_body_file((dir() / "suite" / "template.sld").string(), cube,
                           (dir() / "cube.ph").string(), 16.0f, {0, 0, 0});
  testing::write_bytes((dir() / "cube.ph").string(), testing::topology_bytes(testing::topology_of(cube)));
  std::ofstream(dir() / "suite" / "flmconv")
      << "#!/bin/sh\ncp \"$(dirname \"$0\")/template.sld\" \"${1%.*}.sld\"\n";
  fs::permissions(dir() / "suite" / "flmconv", fs::perms::owner_all);
  std::ofstream(dir() / "shape.flm") << "coefficients\n";
  script("menu \"Add body\"\nfile -> " + (dir() / "fragment.pdb").string() +
         "\nmenu \"Add body\"\nfile -> " + (dir() / "shape.flm").string() +
         "\nmenu \"Remove body\"\nmenu \"Modelling\" \"Homodimer\"\nclick \"p101_1007\"\n"
         "menu \"M&ultimer\" \"P3   Symmetry\"\nkey F4\nkey F1\nmenu \"Help\" \"Hot keys\"\n"
         "menu \"Commands\" \"Hide text\"\n"
         "menu \"Re&set\"\nmenu \"Zoom &Out\"\nmenu \"File\" \"Clear \"\nmenu \"File\" \"Exit\"\n");
  const ProcessRun run = run_bench({"lysozyme.pdb"});
  const std::string text = trace();
  EXPECT_EQ(run.exit_status, 0) << run.errors << text;
  std::vector<std::string> titles;
  for (const std::string& line : trace_lines(text, "menu \""))
    if (line.find("\":") != std::string::npos || line.find("acts itself") != std::string::npos)
      titles.push_back(line.substr(5, line.find('"', 6) - 4));
  EXPECT_EQ(titles, (std::vector<std::string>{"\"File\"", "\"Add body\"", "\"Remove body\"",
                                              "\"Modelling\"", "\"M&ultimer\"", "\"Commands\"",
                                              "\"Zoom &In\"", "\"Zoom &Out\"", "\"Re&set\"",
                                              "\"A&ctive body\"", "\"Help\"", "\"Version 2.3\""}));
  // Every title is enabled as the bar is built (and the greyed ones when Finish closes the
  // two-body panel).
  EXPECT_EQ(trace_lines(text, "menu-set \"").size(), 12u + 3 * 3) << text;
  EXPECT_EQ(trace_lines(text, "menu-set \"M&ultimer\" enabled").size(), 2u);
  EXPECT_EQ(trace_lines(text, "menu \"File\": \"Copy\" \"Print\" \"Save screen\" \"Select all\" "
                              "\"Select graphics\" \"Select text\" \"Clear \" \"Exit\"").size(), 1u);
  // Each command ran on the program thread inside the key wait.
  EXPECT_EQ(trace_lines(text, "command on the program thread, unit 12").size(), 12u);
  // Homodimer and P3 opened the two-body panel, which greyed the menus it must not start.
  EXPECT_EQ(trace_lines(text, "dialog-open 101 ").size(), 2u);
  EXPECT_EQ(trace_lines(text, "menu-set \"Add body\" grey").size(), 2u);
  EXPECT_EQ(trace_lines(text, "menu-set \"Add body\" enabled").size(), 2u);
  // The shape was converted and loaded: its body file stands beside it.
  EXPECT_TRUE(fs::exists(dir() / "shape.sld"));
  // The panels and the help section, then Hide text closed both windows.
  EXPECT_EQ(trace_lines(text, "open-text 6 ").size(), 1u);
  EXPECT_EQ(trace_lines(text, "open-text 17 \"Help Window\"").size(), 1u) << text;
  EXPECT_EQ(trace_lines(text, "close 6").size(), 1u);
  EXPECT_EQ(trace_lines(text, "close 17").size(), 1u);
  EXPECT_EQ(trace_lines(text, "box ").size(), 0u);
  EXPECT_EQ(trace_lines(text, "open-graphics 12 \" - GRAPH - \" 608x455 at 0,0").size(), 1u) << text;  // 0.715 · 0.9 of the frame
  EXPECT_EQ(trace_lines(text, "exit 0").size(), 1u);
}

// The menus and the information window of three bodies (lysozyme, an icosphere, the
// fragment) with the P3 mates, the icosphere smooth-filled.
TEST_F(BenchProgramRun, MenusScreenshotOnAnXServer) {
  write_bodies();
  const auto sphere = testing::icosphere(12.0, {-25.0, 10.0, 0.0});
  testing::write_body_file((dir() / "sphere.sld").string(), sphere, (dir() / "sphere.ph").string(),
                           48.0f, {-25.0f, 10.0f, 0.0f});
  testing::write_bytes((dir() / "sphere.ph").string(),
                       testing::topology_bytes(testing::topology_of(sphere)));
  const fs::path here = fs::current_path();
  fs::current_path(dir());
  take_screenshot("modelbench", 242, "modelbench-menus.png",
                  "menu \"M&ultimer\" \"P3   Symmetry\"\nkey F4\nkey 2\nkey s\n"
                  "snapshot screen @shot\nkey 255\n",
                  "", {"lysozyme.pdb", "sphere.sld", "fragment.pdb"});
  fs::current_path(here);
}

// Lysozyme as shaded spheres (body 1 selected, F3, then P), the fragment as a dotted trace,
// the corner label "1".
TEST_F(BenchProgramRun, SceneScreenshotOnAnXServer) {
  write_bodies();
  const fs::path here = fs::current_path();
  fs::current_path(dir());
  take_screenshot("modelbench", 241, "modelbench-scene.png",
                  "key 1\nkey F3\nkey P\nsnapshot screen @shot\nkey 255\n", "",
                  {"lysozyme.pdb", "fragment.pdb"});
  fs::current_path(here);
}

}  // namespace
}  // namespace pelmo::modelbench
