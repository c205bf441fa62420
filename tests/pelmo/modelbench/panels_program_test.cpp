// The real modelbench driven through its panels from scripts: the parameter panel (Apply, a
// spin, Finish), the transformation panel (both shifts, Apply), the active-group panel (Apply,
// Clear, Cancel), the two-body panel (Select, Hide Plot, Finish), Save pdb and Align pdb with a
// stub fitrefine; Reset after a centre of rotation was moved; a step or shift too large for
// single precision refused; and, on an X server, a screenshot of the transformation panel.
#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "subprocess.hpp"
#include "text_files.hpp"
#include "bench_program_run.hpp"
#include "window_build_runs.hpp"
#include "window_output_files.hpp"  // for expect_screen_picture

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
         "click \"p101_1015\"\nclick \"p101_1007\"\nmenu \"Commands\" \"Save pdb\"\nbox -> ok\n"
         "menu \"Commands\" \"Align pdb\"\nkey 255\n");
  const ProcessRun run = run_bench({"lysozyme.pdb", "fragment.pdb"});
  const std::string text = trace();
  ASSERT_EQ(run.exit_status, 0) << run.errors << text;
  EXPECT_EQ(trace_lines(text, "exit 0").size(), 1u);
  // Each panel opened where its resource puts it in the frame's inside (from 27,46 on the
  // screen: the frame at 25,25, its menu bar); the modal ones greyed the whole bar.
  EXPECT_EQ(trace_lines(text, "dialog-open 102 \"Parameters\" modeless at 424,62 size 358x230").size(), 1u) << text;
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
  // Save pdb (body 2 active) named in its box the file it wrote.
  EXPECT_EQ(trace_lines(text, "box \"").size(), 1u) << text;
  EXPECT_EQ(trace_lines(text, "box \" MODELBENCH \" \"Saved to file " + (dir() / "phsave2.pdb").string() +
                                  "\" [ok]").size(),
            1u)
      << text;
}

// The atoms' coordinates of a PDB file (columns 31 to 54 of its ATOM records), in order.
std::vector<std::array<double, 3>> atom_coordinates(const fs::path& path) {
  std::vector<std::array<double, 3>> atoms;
  for (const std::string& line : file_lines(path.string()))
    if (line.rfind("ATOM", 0) == 0 && line.size() >= 54)
      atoms.push_back({std::stod(line.substr(30, 8)), std::stod(line.substr(38, 8)),
                       std::stod(line.substr(46, 8))});
  return atoms;
}

// Reset after the centre of rotation was put elsewhere without moving the body (a residue of
// the body, a group centred on another body): the body, saved, stands where its file has it.
TEST_F(BenchPanelsRun, ResetAfterAMovedCentreReturnsTheBodyToItsLoadedPlace) {
  write_bodies();
  struct Case {
    const char* moves;
    const char* what;
  };
  const Case cases[] = {
      {"menu \"Commands\" \"Transformations\"\nset \"p103_1013\" \"1\"\nset \"p103_1018\" \"5\"\n"
       "click \"p103_1016\"\nclick \"p103_1015\"\n",
       "residue 5 of the body as its centre"},
      {"menu \"A&ctive body\"\nset \"p112_1029\" \"1\"\nset \"p112_1033\" \"2\"\n"
       "set \"p112_1034\" \"0\"\nclick \"p112_1030\"\nclick \"p112_1032\"\n",
       "a group centred on the other body"},
  };
  const auto loaded = atom_coordinates(dir() / "lysozyme.pdb");
  ASSERT_GT(loaded.size(), 100u);
  for (const Case& c : cases) {
    fs::remove(dir() / "phsave1.pdb");
    script(std::string(c.moves) + "menu \"Re&set\"\nmenu \"Commands\" \"Save pdb\"\nbox -> ok\nkey 255\n");
    const ProcessRun run = run_bench({"lysozyme.pdb", "fragment.pdb"});
    ASSERT_EQ(run.exit_status, 0) << run.errors << trace();
    const auto saved = atom_coordinates(dir() / "phsave1.pdb");
    ASSERT_EQ(saved.size(), loaded.size()) << c.what;
    double farthest = 0.0;
    for (std::size_t k = 0; k < saved.size(); ++k)
      for (std::size_t j = 0; j < 3; ++j) farthest = std::max(farthest, std::abs(saved[k][j] - loaded[k][j]));
    EXPECT_LT(farthest, 0.002) << c.what;
  }
}

// An angle increment of 1e300 (its radians beyond single precision) is refused with a box and
// the field shows the old step again, so the arrow key after it turns the body by 5 degrees;
// a relative shift of 3e38 Å goes once and is refused the second time, when the coordinates
// would pass single precision. The bench ends normally.
TEST_F(BenchPanelsRun, StepsAndShiftsBeyondSinglePrecisionAreRefused) {
  write_bodies();
  script("menu \"Commands\" \"Parameters\"\nset \"p102_1000\" \"1e300\"\nclick \"p102_1007\"\n"
         "box -> ok\nclick \"p102_1014\"\nkey Up\n"
         "menu \"Commands\" \"Transformations\"\nset \"p103_1013\" \"1\"\nset \"p103_1000\" \"3e38\"\n"
         "click \"p103_1007\"\nclick \"p103_1007\"\nbox -> ok\nclick \"p103_1015\"\n"
         "menu \"Commands\" \"Save pdb\"\nbox -> ok\nkey 255\n");
  const ProcessRun run = run_bench({"lysozyme.pdb", "fragment.pdb"});
  const std::string text = trace();
  ASSERT_EQ(run.exit_status, 0) << run.errors << text;
  const std::string box =
      "box \" MODELBENCH \" \" A value must be a finite number that keeps the coordinates finite!\"";
  EXPECT_EQ(trace_lines(text, box).size(), 2u) << text;
  EXPECT_FALSE(trace_lines(text, "control 102 1000 edit \"5.000").empty()) << text;
  // Body 1 moved once by 3e38 Å along x: finite, saved as the PDB format holds it.
  const std::vector<std::string> saved = file_lines((dir() / "phsave1.pdb").string());
  EXPECT_FALSE(saved.empty());
  for (const std::string& line : saved) {
    EXPECT_EQ(line.find("nan"), std::string::npos) << line;
    EXPECT_EQ(line.find("inf"), std::string::npos) << line;
  }
}

// The information panel writes each body's line in its body's colour: body 1 made cyan and
// body 2 given "black" (stored as 11, which the panel reduces to 1, magenta) through the
// parameter panel; the steps line and the header stay black. Both the window's colour runs
// (the trace) and its picture (each line's ink) show it.
TEST_F(BenchPanelsRun, InformationLinesInTheirBodiesColours) {
  write_bodies();
  const std::string png = (dir() / "info.png").string();
  script("menu \"Commands\" \"Parameters\"\nset \"p102_1003\" \"1\"\nset \"p102_1017\" \"cyan\"\n"
         "click \"p102_1007\"\nset \"p102_1003\" \"2\"\nset \"p102_1017\" \"black\"\n"
         "click \"p102_1007\"\nclick \"p102_1014\"\nkey F4\nsnapshot 6 " + png + "\nkey 255\n");
  const ProcessRun run = run_bench({"lysozyme.pdb", "fragment.pdb"});
  const std::string text = trace();
  ASSERT_EQ(run.exit_status, 0) << run.errors << text;
  constexpr unsigned black = 0x000000, cyan = 0x00C8C8, magenta = 0xC800C8;
  EXPECT_EQ(trace_lines(text, "unit 6 colours: 0:0 #000000 2:0 #00C8C8 3:0 #C800C8").size(), 1u)
      << text;
  EXPECT_EQ(trace_lines(text, "|  1    lysozyme.p").size(), 1u) << text;
  const QImage image(QString::fromStdString(png));
  ASSERT_FALSE(image.isNull()) << text;
  auto ink = [&](int row, unsigned rgb) {
    int count = 0;
    for (int y = row * 16; y < row * 16 + 16; ++y)
      for (int x = 0; x < image.width(); ++x) count += (image.pixel(x, y) & 0xFFFFFFu) == rgb;
    return count;
  };
  const std::array<unsigned, 4> line_colours = {black, black, cyan, magenta};
  for (int row = 0; row < 4; ++row) {
    for (unsigned rgb : {black, cyan, magenta}) {
      if (rgb == line_colours[static_cast<std::size_t>(row)])
        EXPECT_GT(ink(row, rgb), 50) << "line " << row;
      else
        EXPECT_EQ(ink(row, rgb), 0) << "line " << row << " #" << std::hex << rgb;
    }
  }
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

// The transformation panel on an X server with its labels whole, the picture in the test's
// own folder: the screen's size and more than a few colours.
TEST_F(BenchPanelsRun, TransformationPanelWithItsLabelsWhole) {
  write_bodies();
  const fs::path shot = dir() / "bench_transformation_panel.png";
  script("menu \"Commands\" \"Transformations\"\nmove-dialog \"103\" 700 60\n"
         "snapshot screen \"" + shot.string() + "\"\nclick \"p103_1015\"\nkey 255\n");
  environment_->set("QT_QPA_PLATFORM", "xcb");
  environment_->unset("PELMO_WINDOW_SCREEN");
  const fs::path here = fs::current_path();
  fs::current_path(dir());
  const ProcessRun run = run_process("/usr/bin/xvfb-run", {"-a", "-n", "247", "-s", "-screen 0 1280x1024x24",
                                                          program_path("modelbench"), "lysozyme.pdb"}, {""});
  fs::current_path(here);
  ASSERT_EQ(run.exit_status, 0) << run.errors << trace();
  EXPECT_NE(trace().find("dialog-open 103 \"Transformation\""), std::string::npos);
  pelmo::testing::expect_screen_picture(shot.string(), 8);
}

}  // namespace
}  // namespace pelmo::modelbench
