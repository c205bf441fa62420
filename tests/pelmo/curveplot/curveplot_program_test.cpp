// The real curveplot run from scripts offscreen: two files through every view mode, a
// right-drag zoom and the next redraw unzoomed, a CON file with a missing data file and a
// missing CON file, the file dialog, the file list, the quick guide, Clear All with Cancel;
// and a screenshot of the two measured curves of examples/ under xvfb-run.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "subprocess.hpp"
#include "window_build_runs.hpp"

namespace pelmo::curveplot {
namespace {

namespace fs = std::filesystem;
using pelmo::testing::ProcessRun;
using pelmo::testing::run_process;
using pelmo::testing::trace_lines;

class CurveplotRun : public pelmo::testing::WindowBuildRun {
 protected:
  void SetUp() override {
    WindowBuildRun::SetUp();
    fs::current_path(dir());
    const fs::path examples = fs::path(PELMO_SOURCE_DIR) / "examples";
    fs::copy_file(examples / "conalbumin_sans.dat", dir() / "conalbumin_sans.dat");
    fs::copy_file(examples / "lysozyme_saxs.dat", dir() / "lysozyme_saxs.dat");
  }
  void TearDown() override {
    fs::current_path(dir().parent_path());
    WindowBuildRun::TearDown();
  }
  ProcessRun run_plotter(const std::vector<std::string>& arguments) {
    return run_process(program_path("curveplot"), arguments, {""});
  }
  std::size_t count(const std::string& line) const { return trace_lines(trace(), line).size(); }
};

TEST_F(CurveplotRun, EveryViewModeAndARightDragZoom) {
  std::string steps;
  const char* modes[] = {"&Log Y   :: X",       "&Abs Y   :: X",  "Y * s^&2 :: X",
                         "Y * s^&4 :: X",       "Y / &sqrt(Y_1) :: X", "Y / &Y_1 :: X",
                         "Lo&g Y   :: Log X",   "Log Y    :: X^2 (&Rg)"};
  for (const char* mode : modes) steps += std::string("menu \"&View\" \"") + mode + "\"\n";
  steps += "menu \"&View\" \"&Abs Y   :: X\"\n"
           "mouse 15 right-down 200 150\nmouse 15 move 300 250\nmouse 15 right-up 400 300\n"
           "mouse 15 left-down 10 10\nmenu \"&View\" \"&Abs Y   :: X\"\nmenu \"E&xit\"\n";
  script(steps);
  const ProcessRun run = run_plotter({"conalbumin_sans.dat", "lysozyme_saxs.dat"});
  ASSERT_EQ(run.exit_status, 0) << run.errors;
  // The titles of the eight modes (the start draws mode 1).
  for (const char* title : {"log I(s)", "I(s)", "I(s)*s^2", "I(s)*s^4", "I(s)/Sqrt(I1(s))",
                            "I(s)/I1(s)"})
    EXPECT_GE(count("wi text \"" + std::string(title) + "\""), 1u) << title;
  EXPECT_EQ(count("wi text \"Log S\""), 1u);
  EXPECT_EQ(count("wi text \"s^2\""), 1u);
  // The legend of two files, in the first curve colours.
  EXPECT_GE(count("wi text \"conalbumin_sans-1\""), 10u);
  EXPECT_GE(count("wi text \"lysozyme_saxs-2\""), 10u);
  for (const char* colour : {"wi colour 159", "wi colour 30", "wi colour 190", "wi colour 80"})
    EXPECT_GE(count(colour), 10u) << colour;
  // The drawings' user units: the rubber band twice in mode 2, the zoom, then mode 2 again.
  const auto units = trace_lines(trace(), "wi units");
  ASSERT_EQ(units.size(), 14u) << trace();
  const std::string& full = units[9];
  EXPECT_EQ(units[10], full);
  EXPECT_EQ(units[11], full);
  EXPECT_NE(units[12], full);  // the zoomed region
  EXPECT_EQ(units[13], full);  // and the next redraw shows the whole data again
  // The rubber band while the button is held: drawn once the pointer has moved.
  EXPECT_EQ(count("wi line-type 4"), 1u);
}

TEST_F(CurveplotRun, ConFileWithMissingFilesAndTheBoxes) {
  std::ofstream("two.con") << "'conalbumin_sans.dat' 1 1.0 2 1e+5 ! scaled\n"
                              "'missing.dat' 1 1.0 2 1.0\n"
                              "lysozyme_saxs.dat /A 1 1.0 3 2.0\n";
  script("expect-box \" CURVEPLOT message\" \"CURVEPLOT -E- Cannot open file \\\"absent.con\\\"\"\n"
         "box -> ok\n"
         "expect-box \" CURVEPLOT message\" \"CURVEPLOT -E- Cannot open file \\\"missing.dat\\\"\"\n"
         "box -> ok\n"
         "expect-box \" CURVEPLOT message\" \"I05RRA5 --E- No data lines recognized.\"\n"
         "box -> ok\n"
         "expect-box \" CURVEPLOT message\" \"CURVEPLOT -E- Wrong data format in \\\"bad.dat\\\"\"\n"
         "box -> ok\n"
         "menu \"File &List\"\n"
         "box -> ok\n"
         "menu \"&Help\"\nbox -> ok\nmenu \"E&xit\"\n");
  std::ofstream("bad.dat") << "no numbers here\n";
  const ProcessRun run = run_plotter({"absent.con", "two.con", "bad.dat"});
  ASSERT_EQ(run.exit_status, 0) << run.errors << trace();
  EXPECT_EQ(count("expect-box \" CURVEPLOT message\" matched"), 4u) << trace();
  EXPECT_EQ(count("box \"File list\" \"1: conalbumin_sans.dat\\n2: lysozyme_saxs.dat\" [ok]"), 1u);
  // The row's /A key: mode 2; one curve each.
  EXPECT_GE(count("wi text \"I(s)\""), 1u);
  EXPECT_GE(count("wi text \"conalbumin_sans-1\""), 1u);
  EXPECT_EQ(count("wi text \"conalbumin_sans-2\""), 0u);
  const auto guide = trace_lines(trace(), "box \"CURVEPLOT quick quide\"");
  ASSERT_EQ(guide.size(), 1u);
  EXPECT_NE(guide[0].find("\\n Maximum number of data files:25\\n"), std::string::npos);
}

TEST_F(CurveplotRun, FileDialogThenClearAllWithCancelEnds) {
  fs::create_directories("sub");
  fs::copy_file("lysozyme_saxs.dat", "sub/lyso.fit");
  script("file -> \"" + (dir() / "sub" / "lyso.fit").string() + "\"\n"
         "menu \"&File\"\nfile -> cancel\n"
         "menu \"&Clear All\"\nfile -> cancel\n");
  const ProcessRun run = run_plotter({});
  EXPECT_EQ(run.exit_status, 0) << run.errors << trace();
  const auto dialogs = trace_lines(trace(), "file-dialog filters");
  ASSERT_EQ(dialogs.size(), 3u) << trace();
  EXPECT_EQ(dialogs[0].find("file-dialog filters \"Files     *.dat\" \"*.dat\""), 0u);
  // The fit file chosen: the next dialog lists fit first, in the chosen file's folder.
  EXPECT_EQ(dialogs[1].find("file-dialog filters \"Files     *.fit\" \"*.fit\""), 0u);
  EXPECT_NE(dialogs[1].find("directory \"" + (dir() / "sub").string() + "\""), std::string::npos);
  EXPECT_GE(count("wi text \"lyso.fit\""), 2u);  // the file label of one file
  EXPECT_EQ(count("exit 0"), 1u);
}

TEST_F(CurveplotRun, MarkersFromTheSwitchTheSymbolsMenuAndTheIniFile) {
  // Symbols pressed twice after markers OX: first no markers, then "O" for every curve.
  script("menu \"&Symbols\"\nmenu \"&Symbols\"\nmenu \"E&xit\"\n");
  ProcessRun run = run_plotter({"lysozyme_saxs.dat", "/M=OX"});
  ASSERT_EQ(run.exit_status, 0) << run.errors;
  EXPECT_EQ(count("wi text \"2 X\""), 1u);
  EXPECT_EQ(count("wi text \"2 O\""), 1u);
  EXPECT_EQ(count("wi text \"1 O\""), 2u);
  EXPECT_EQ(count("wi text \"2\" at"), 1u);  // markers off: the number alone
  const std::size_t points = count("wi text \"O\"");
  EXPECT_GT(points, 100u);  // one at every point of both curves
  EXPECT_EQ(count("wi text \"X\"") * 3, points);
  // The ini file's colours and markers for a bare /M; a colour of 300 gives 223.
  std::ofstream("curveplot.ini") << "300 Z\n30 !\n";
  script("menu \"E&xit\"\n");
  run = run_plotter({"lysozyme_saxs.dat", "/M"});
  ASSERT_EQ(run.exit_status, 0) << run.errors;
  EXPECT_EQ(count("wi text \"1 Z\""), 1u);
  EXPECT_EQ(count("wi text \"2 \" at"), 0u);  // a blank marker: trailing blank trimmed
  EXPECT_EQ(count("wi text \"2\" at"), 1u);
  // The legend entry is in its curve's colour.
  const std::string t = trace();
  const std::size_t legend = t.find("wi text \"1 Z\"");
  ASSERT_NE(legend, std::string::npos);
  EXPECT_EQ(t.compare(t.rfind("wi colour ", legend), 14, "wi colour 223\n"), 0);
}

// On an X server: conalbumin and lysozyme in mode 1.
TEST_F(CurveplotRun, ScreenshotOfTwoMeasuredCurves) {
  if (!fs::exists("/usr/bin/xvfb-run")) GTEST_SKIP() << "no xvfb-run";
  take_screenshot("curveplot", 236, "curveplot_mode1.png",
                  "snapshot screen @shot\nmenu \"E&xit\"\n", "",
                  {"conalbumin_sans.dat", "lysozyme_saxs.dat", "/WX=0", "/WW=80", "/WH=70"});
}

}  // namespace
}  // namespace pelmo::curveplot
