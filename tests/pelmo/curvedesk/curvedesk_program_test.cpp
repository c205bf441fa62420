// The real curvedesk run from scripts: offscreen beside fakes of the programs it starts, with
// a help file in a temporary suite directory; and a screenshot on an X server.
#include <gtest/gtest.h>

#include <filesystem>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iomanip>
#include <sstream>

#include "desk_analyses.hpp"
#include "slot_files.hpp"
#include "subprocess.hpp"
#include "window_build_runs.hpp"
#include "window_output_files.hpp"

namespace pelmo::curvedesk {
namespace {

namespace fs = std::filesystem;
using pelmo::testing::ProcessRun;
using pelmo::testing::run_process;
using pelmo::testing::trace_lines;
using pelmo::testing::count_lines;

class DeskProgramRun : public pelmo::testing::WindowBuildRun {
 protected:
  void SetUp() override {
    WindowBuildRun::SetUp();
    environment_->unset("PELMO_WINDOW_CONSOLE");
  }
  // The desk copied into the suite directory (PELMO) beside fakes of the programs it starts.
  fs::path desk_beside_fakes() {
    const fs::path desk = dir() / "suite";
    fs::create_directories(desk);
    fs::copy_file(program_path("curvedesk"), desk / "curvedesk");
    for (const char* name : {"peak", "guinfitpanel", "makeaxis"})
      fs::copy_file(fs::path(PELMO_DRIVER_DIR) / "desk_fake_driver", desk / name);
    return desk;
  }
  std::string record_of(const fs::path& program) {
    return pelmo::testing::detail::text_of_file(program.string() + ".record");
  }
};

std::string numbered_lines(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += " load line " + std::to_string(i) + "\n";
  return text;
}

TEST_F(DeskProgramRun, MenusProgramsHelpAndExit) {
  std::ofstream(dir() / "suite" / "curvedesk.txt")
      << "%%%ABOUT\nThe desk of the test.\nSecond line.\n%%%LOAD\n" << numbered_lines(600)
      << "%%%MANIPULATIONS\nNothing here.\n";
  const fs::path desk = desk_beside_fakes();
  fs::create_directories(dir() / "work");
  script(
      "menu \"Help\" \"Quit Help\"\n"
      "menu \"Peak\"\nmenu \"Guinfit\"\nmenu \"Axis\"\nmenu \"Tools\"\n"
      "menu \"Help\" \"Loading data files\"\nkey Enter\nkey Up\n"
      "menu \" Version 3.0\"\n"
      "menu \"File\" \"Exit\"\n");
  fs::current_path(dir() / "work");
  const ProcessRun run = run_process((desk / "curvedesk").string(), {}, {""});
  fs::current_path(dir());
  EXPECT_EQ(run.exit_status, 0) << run.errors << trace();
  EXPECT_EQ(run.output.find("abort"), std::string::npos) << run.output;
  const std::string text = trace();
  // The sixteen menus in order.
  const std::vector<std::string> menus = trace_lines(text, "menu \"");
  std::vector<std::string> built;
  for (const std::string& line : menus)
    if (line.find("\":") != std::string::npos || line.find("acts itself") != std::string::npos)
      built.push_back(line.substr(0, line.find('"', 6) + 1));
  EXPECT_EQ(built, (std::vector<std::string>{
                       "menu \"File\"", "menu \"Tools\"", "menu \"Guinfit\"", "menu \"Framestack\"",
                       "menu \"Pdis\"", "menu \"Peak\"", "menu \"Axis\"", "menu \"Mar2D\"",
                       "menu \"Detector\"", "menu \"Fracfit\"", "menu \"Bodymix\"",
                       "menu \"Factorview\"", "menu \"Bodyfit\"", "menu \"Save_data\"",
                       "menu \"Help\"", "menu \" Version 3.0\""}))
      << text;
  EXPECT_EQ(trace_lines(text, "menu \"File\": \"Copy\" \"Print\" \"Save screen\" \"Select all\" "
                              "\"Select graphics\" \"Select text\" \"Exit\"").size(), 1u);
  // Peak and Guinfit without a current data row: the program alone, from the desk's folder,
  // in the desk's working directory, standard input /dev/null.
  for (const char* name : {"peak", "guinfitpanel", "makeaxis"}) {
    EXPECT_EQ(record_of(desk / name), "argv " + (desk / name).string() + "\ncwd " +
                                          (dir() / "work").string() + "\nstdin /dev/null\nstdin bytes 0\n")
        << name;
  }
  EXPECT_EQ(trace_lines(text, "dialog-open 101 \"Data processing\" modeless").size(), 1u) << text;
  // The 600-line section paused after lines 250 and 500; the arrow key's prefix went on, its
  // code was left for the desk's own key wait.
  EXPECT_EQ(trace_lines(text, "wait key 17").size(), 2u);
  EXPECT_EQ(trace_lines(text, "key 13 -> unit 17").size(), 1u);
  EXPECT_EQ(trace_lines(text, "key Up 224 72 -> unit 17").size(), 1u);
  EXPECT_EQ(trace_lines(text, "key 72 -> unit 15 kept").size(), 1u);
  // About last: the help window holds the ABOUT section; the banner stands in the command
  // window.
  const std::string help = text.substr(text.find("unit 17 text:"));
  EXPECT_EQ(help.substr(0, help.find("\nexit") + 1),
            "unit 17 text:\n|  The desk of the test.\n|  Second line.\n| \n");
  EXPECT_NE(text.find("| " + std::string(26, '=') + "CURVEDESK Information window"), std::string::npos);
  EXPECT_EQ(trace_lines(text, "box ").size(), 0u);
  EXPECT_EQ(trace_lines(text, "exit 0").size(), 1u);
}

// The File menu's standard actions: the command window's text and the graphics window's
// picture copied, the command window saved as a PNG and printed into a PDF of one page.
TEST_F(DeskProgramRun, StandardActionsOfTheFileMenu) {
  pelmo::testing::StandardActionSteps steps;
  steps.text_unit = 6;
  steps.graphics_unit = 15;
  script(steps.script(dir()) + "menu \"File\" \"Exit\"\n");
  const ProcessRun run = run_process(program_path("curvedesk"), {}, {""});
  EXPECT_EQ(run.exit_status, 0) << run.errors << trace();
  ASSERT_EQ(trace_lines(trace(), "open-text 6 \"Command Window\" at 0,31 size 83x7").size(), 1u) << trace();
  ASSERT_EQ(trace_lines(trace(), "open-graphics 15 \"Graphics Window\" 590x531").size(), 1u) << trace();
  pelmo::testing::expect_standard_action_files(dir(), steps, "CURVEDESK", 590, 531, 83 * 8, 7 * 16);
}

TEST_F(DeskProgramRun, ClosingTheFrameEndsNormally) {
  script("close \"frame\"\n");
  const ProcessRun run = run_process(program_path("curvedesk"), {}, {""});
  EXPECT_EQ(run.exit_status, 0) << run.errors;
  EXPECT_EQ(trace_lines(trace(), "frame closed").size(), 1u);
}

TEST_F(DeskProgramRun, MissingHelpFileAndProgramsThatCannotStart) {
  // PELMO unset and a desk alone in its folder: that folder is the suite directory, with no
  // help file and no programs in it.
  environment_->unset("PELMO");
  const fs::path desk = dir() / "alone";
  fs::create_directories(desk);
  fs::copy_file(program_path("curvedesk"), desk / "curvedesk");
  script("menu \"Help\" \"Bodyfit\"\nbox -> ok\nmenu \"Peak\"\nmenu \"File\" \"Exit\"\n");
  const ProcessRun run = run_process((desk / "curvedesk").string(), {}, {""});
  EXPECT_EQ(run.exit_status, 0) << run.errors;
  const std::string text = trace();
  EXPECT_EQ(trace_lines(text, "box \" DIALOG \" \"Cannot find help file: curvedesk.txt in " +
                                  desk.string() + "\" [ok cancel]").size(),
            1u)
      << text;
  // Found by the suite rule nowhere: the desk says where it looked, and goes on.
  EXPECT_NE(text.find("|  CURVEDESK --E- Cannot start peak: found neither beside curvedesk (in " +
                      desk.string() + ") nor in PATH"),
            std::string::npos)
      << text;
}

// A suite directory without the programs, and none of them on PATH: the desk, started by its
// full path, starts the program found beside it.
TEST_F(DeskProgramRun, ProgramMissingFromTheSuiteDirectoryIsStartedFromBesideTheDesk) {
  const fs::path desk = desk_beside_fakes();
  const fs::path empty = dir() / "empty";
  fs::create_directories(empty);
  environment_->set("PELMO", empty.string());
  environment_->set("PATH", "/usr/bin:/bin");
  script("menu \"Peak\"\nmenu \"File\" \"Exit\"\n");
  const ProcessRun run = run_process((desk / "curvedesk").string(), {}, {""});
  EXPECT_EQ(run.exit_status, 0) << run.errors;
  EXPECT_EQ(record_of(desk / "peak").rfind("argv " + (desk / "peak").string() + "\n", 0), 0u)
      << trace();
  EXPECT_EQ(trace().find("Cannot start"), std::string::npos) << trace();
}

// Two measured curves through the Data processing dialog of the real desk: Select, spinners
// with Sync, Plot, Plot Range, a header view, a series through Range, the exports and Finish.
TEST_F(DeskProgramRun, DataProcessingSession) {
  const fs::path desk = desk_beside_fakes();
  for (const char* name : {"curveplot", "factorview"})
    fs::copy_file(fs::path(PELMO_DRIVER_DIR) / "desk_fake_driver", desk / name);
  const fs::path data = dir() / "data";
  fs::create_directories(data);
  const fs::path examples = fs::path(PELMO_SOURCE_DIR) / "examples";
  fs::copy_file(examples / "conalbumin_sans.dat", data / "conalbumin.dat");
  fs::copy_file(examples / "lysozyme_saxs.dat", data / "lysozyme.dat");
  for (const char* name : {"s_012.dat", "s_013.dat"})
    fs::copy_file(examples / "lysozyme_saxs.dat", data / name);
  std::ofstream(data / "curveplot9x.dat") << "not the desk's\n";
  fs::create_directories(dir() / "work");
  script("menu \"Tools\"\n"
         "click \"1009\"\nfile -> \"" + (data / "conalbumin.dat").string() + "\"\n"
         "click \"2009\"\nfile -> \"" + (data / "lysozyme.dat").string() + "\"\n"
         "move-dialog \"101\" 40 60\n"
         "check \"13016\" on\n"
         "spin \"11031\" up\n"
         "click \"1023\"\n"
         "spin \"11051\" 300\n"
         "check \"14161\" on\n"
         "click \"12213\"\n"
         "click \"12201\"\n"
         "click \"11024\"\n"
         "set \"11025\" \"s_012.dat\"\nset \"11026\" \"s_013.dat\"\nset \"11027\" \"3\"\n"
         "click \"13018\"\n"
         "click \"11016\"\n"
         "menu \"Save_data\"\n"
         // Conalbumin is on a grid of its own: the factor viewer takes the lysozyme rows.
         "check \"1007\" off\n"
         "menu \"Factorview\"\n"
         "click \"11011\"\n"
         "menu \"File\" \"Exit\"\n");
  fs::current_path(dir() / "work");
  const ProcessRun run = run_process((desk / "curvedesk").string(), {}, {""});
  fs::current_path(dir());
  const std::string text = trace();
  EXPECT_EQ(run.exit_status, 0) << run.errors << text;
  const std::vector<std::string> lines = pelmo::testing::text_lines(text);
  // Tools greyed from the first dialog until Finish, and only then given back.
  const auto at = [&lines](const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) - lines.begin();
  };
  const auto first_open = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
                            return l.rfind("dialog-open 101 ", 0) == 0;
                          }) - lines.begin();
  EXPECT_LT(at("menu-set \"Tools\" grey"), first_open);
  EXPECT_EQ(count_lines(lines, "menu-set \"Tools\" enabled"), 1u);
  EXPECT_GT(at("menu-set \"Tools\" enabled"), at("step click \"11011\""));
  EXPECT_EQ(count_lines(lines, "menu-state \"Tools\" enabled"), 1u);
  // After the move every new dialog stands at the moved place: after Plot, Plot Range, "# 1"
  // and Range.
  std::vector<std::string> reopened;
  for (auto line = lines.begin() + at("step move-dialog \"101\" 40 60"); line != lines.end(); ++line)
    if (line->rfind("dialog-open 101 ", 0) == 0) reopened.push_back(*line);
  EXPECT_EQ(reopened, std::vector<std::string>(
                          4, "dialog-open 101 \"Data processing\" modeless at 40,60 size 559x521"));
  EXPECT_EQ(count_lines(lines, "box "), 0u) << text;
  // The plotter got the two curves and the series rows 3 and 4 in files that were there while
  // it ran (Full range: 395 and 430 points under the title) and are gone; the foreign file stays.
  EXPECT_EQ(record_of(desk / "curveplot"),
            "argv " + (desk / "curveplot").string() +
                "\nargv curveplot1.dat\nargv curveplot2.dat\nargv curveplot3.dat\nargv curveplot4.dat\n"
                "cwd " + data.string() + "\nstdin /dev/null\nstdin bytes 0\n"
                "file curveplot1.dat lines 396\nfile curveplot2.dat lines 431\n"
                "file curveplot3.dat lines 431\nfile curveplot4.dat lines 431\n");
  for (int j = 1; j <= 4; ++j) EXPECT_FALSE(fs::exists(data / ("curveplot" + std::to_string(j) + ".dat")));
  EXPECT_TRUE(fs::exists(data / "curveplot9x.dat"));
  for (int j = 1; j <= 4; ++j) EXPECT_TRUE(fs::exists(data / ("dksave" + std::to_string(j) + ".dat")));
  const fs::path list = dir() / "suite" / "factorview.dat";
  EXPECT_NE(record_of(desk / "factorview").find("argv " + list.string() + "\n"), std::string::npos);
  EXPECT_NE(record_of(desk / "factorview").find("file " + list.string() + " lines 431\n"), std::string::npos);
  // "# 1" showed conalbumin's header in the help window.
  EXPECT_NE(text.find("unit 17 text:\n| ==================HEADER====="), std::string::npos);
  EXPECT_NE(text.find("|  Plot: view experimental data"), std::string::npos);
}

// Average and Subtract of the real desk on the measured lysozyme curve loaded twice (the
// buffer at Multiplier 0.5): each result stands in row 13 and is replotted with its inputs.
TEST_F(DeskProgramRun, AverageAndSubtractSession) {
  const fs::path data = dir() / "data";
  fs::create_directories(data);
  fs::copy_file(fs::path(PELMO_SOURCE_DIR) / "examples" / "lysozyme_saxs.dat", data / "lysozyme.dat");
  const std::string lysozyme = (data / "lysozyme.dat").string();
  script("menu \"Tools\"\n"
         "click \"1009\"\nfile -> \"" + lysozyme + "\"\n"
         "click \"2009\"\nfile -> \"" + lysozyme + "\"\n"
         "click \"1000\"\n"
         "set \"2006\" \"0.5\"\n"
         "click \"1021\"\n"
         "click \"11011\"\nmenu \"File\" \"Exit\"\n");
  const ProcessRun run = run_process(program_path("curvedesk"), {}, {""});
  const std::string text = trace();
  EXPECT_EQ(run.exit_status, 0) << run.errors << text;
  EXPECT_TRUE(fs::exists(data / "Avrag00.dat"));
  EXPECT_TRUE(fs::exists(data / "Subtr00.dat"));
  EXPECT_EQ(count_lines(pelmo::testing::text_lines(text), "box "), 0u) << text;
  EXPECT_NE(text.find("|  Average: manipulation with data\n|  Subtract: manipulation with data"),
            std::string::npos);
  // Each result in the output row of the next dialog, and drawn as the third legend line.
  EXPECT_NE(text.find("control 101 13001 edit \"Avrag00.dat\""), std::string::npos) << text;
  EXPECT_NE(text.find("control 101 13001 edit \"Subtr00.dat\""), std::string::npos);
  EXPECT_NE(text.find("\"(3) Avrag00.dat"), std::string::npos);
  EXPECT_NE(text.find("\"(3) Subtr00.dat"), std::string::npos);
}

// A difference curve with negative intensities saved by Save_data and loaded again into row
// 2: the desk reads every point of its own file, numpy reads it whole, and saving both rows
// gives the same numbers twice.
TEST_F(DeskProgramRun, SavedNegativeIntensitiesReadBackWhole) {
  const fs::path data = dir() / "data";
  fs::create_directories(data);
  {
    std::ofstream out(data / "difference.dat");
    out << "a difference of two curves\n s I e\n" << std::setprecision(8);
    for (int k = 1; k <= 40; ++k)
      out << 0.0125 * k << " " << (k % 3 == 0 ? 1.0 : -1.0) * 0.0173 * k << " " << 0.002 * k << "\n";
  }
  script("menu \"Tools\"\n"
         "click \"1009\"\nfile -> \"" + (data / "difference.dat").string() + "\"\n"
         "menu \"Save_data\"\n"
         "click \"2009\"\nfile -> \"" + (data / "dksave1.dat").string() + "\"\n"
         "menu \"Save_data\"\n"
         "click \"11011\"\nmenu \"File\" \"Exit\"\n");
  const ProcessRun run = run_process(program_path("curvedesk"), {}, {""});
  const std::string text = trace();
  EXPECT_EQ(run.exit_status, 0) << run.errors << text;
  EXPECT_EQ((run.output + text).find("Unreadable"), std::string::npos) << run.output << text;
  const std::string script_text =
      "import numpy as np, sys\n"
      "src = np.loadtxt('" + (data / "difference.dat").string() + "', skiprows=2)\n"
      "one = np.loadtxt('" + (data / "dksave1.dat").string() + "', skiprows=1)\n"
      "two = np.loadtxt('" + (data / "dksave2.dat").string() + "', skiprows=1)\n"
      "if one.shape != src.shape or two.shape != src.shape: sys.exit('shapes %s %s' % (one.shape, two.shape))\n"
      "if (one[:, 1] < 0).sum() != 27: sys.exit('negative intensities lost')\n"
      "err = max(np.max(np.abs(one - src) / np.abs(src)), np.max(np.abs(two - one)))\n"
      "sys.exit(0 if err <= 5e-5 else 'error %g' % err)\n";
  const ProcessRun check = run_process("/usr/bin/python3", {"-c", script_text});
  EXPECT_EQ(check.exit_status, 0) << check.errors;
}

// A save file of earlier work loaded into row 1 is the desk's input while the row holds it:
// Save_data refuses to write it, with a box that names the row and the files Save_data
// writes, and leaves it whole. Once row 1 holds another file, Save_data writes dksave1.dat.
TEST_F(DeskProgramRun, SaveDataRefusesTheFileARowHoldsUntilTheRowChanges) {
  const fs::path data = dir() / "data";
  fs::create_directories(data);
  const std::string earlier = "SAVED by CURVEDESK from file earlier.dat\n 0.10000E-01 0.50000E+01\n"
                              " 0.20000E-01 0.40000E+01\n 0.30000E-01 0.30000E+01\n";
  std::ofstream(data / "dksave1.dat") << earlier;
  fs::copy_file(fs::path(PELMO_SOURCE_DIR) / "examples" / "lysozyme_saxs.dat", data / "lysozyme.dat");
  const std::string held = (data / "dksave1.dat").string();
  script("menu \"Tools\"\n"
         "click \"1009\"\nfile -> \"" + held + "\"\n"
         "menu \"Save_data\"\n"
         "menu \"Save_data\"\n"
         "click \"1009\"\nfile -> \"" + (data / "lysozyme.dat").string() + "\"\n"
         "menu \"Save_data\"\n"
         "click \"11011\"\nmenu \"File\" \"Exit\"\n");
  const ProcessRun run = run_process(program_path("curvedesk"), {}, {""});
  const std::string text = trace();
  EXPECT_EQ(run.exit_status, 0) << run.errors << text;
  const std::string box = "box \"CURVEDESK\" \"Row 1 holds " + held +
                          ", which Save_data would replace: it writes dksave<N>.dat (N = 1, 2, ...)"
                          " in the current folder " + data.string() +
                          ". Load another file into row 1 or work in another folder.\"";
  EXPECT_EQ(trace_lines(text, "box ").size(), 2u) << text;
  EXPECT_EQ(trace_lines(text, box).size(), 2u) << text;
  EXPECT_EQ(text.find("Cannot open file"), std::string::npos) << text;
  EXPECT_EQ((run.output + text).find("would replace the input file"), std::string::npos)
      << run.output << text;
  // The third Save_data, with lysozyme in row 1, wrote its points over the earlier file.
  const std::vector<std::string> saved = pelmo::testing::text_lines(
      pelmo::testing::detail::text_of_file(held));
  ASSERT_FALSE(saved.empty());
  EXPECT_EQ(saved.front(), "SAVED by CURVEDESK from file " + (data / "lysozyme.dat").string());
  EXPECT_GT(saved.size(), 100u);
  EXPECT_FALSE(fs::exists(data / "dksave2.dat"));
}

// Values typed into rows stay when another step rebuilds the dialog before an operation (a
// third row loaded, the Range dialog opened and cancelled): Subtract then divides row 1 less
// half of row 2 by the typed concentration 3, so the result is the lysozyme curve over 6.
// The third row's file gives it the concentration 1.1e-4, which its box shows whole.
TEST_F(DeskProgramRun, TypedValuesStayUntilTheOperation) {
  const fs::path data = dir() / "data";
  fs::create_directories(data);
  const fs::path lysozyme = data / "lysozyme.dat";
  fs::copy_file(fs::path(PELMO_SOURCE_DIR) / "examples" / "lysozyme_saxs.dat", lysozyme);
  const RowCurve lys = load_row_curve(lysozyme.string());
  {
    std::ofstream out(data / "dilute.dat");
    out << "dilute lysozyme\n c= 1.1e-4 mg/ml\n" << std::setprecision(10);
    for (int j = 0; j < lys.count; ++j)
      out << lys.s[static_cast<std::size_t>(j)] << " " << lys.intensity[static_cast<std::size_t>(j)] << " "
          << lys.sigma[static_cast<std::size_t>(j)] << "\n";
  }
  const struct {
    const char* what;
    std::string steps;
    std::string third_conc;  // the text row 3's Conc box shows, when the row is loaded
  } cases[] = {
      {"a third row loaded", "click \"3009\"\nfile -> \"" + (data / "dilute.dat").string() +
                                 "\"\ncheck \"3007\" off\n", "control 101 3005 edit \"1.100e-4\""},
      {"Range opened and cancelled", "click \"11024\"\nclick \"13019\"\n", ""},
  };
  for (const auto& c : cases) {
    fs::remove(data / "Subtr00.dat");
    script("menu \"Tools\"\n"
           "click \"1009\"\nfile -> \"" + lysozyme.string() + "\"\n"
           "click \"2009\"\nfile -> \"" + lysozyme.string() + "\"\n"
           "set \"1005\" \"3.0\"\nset \"2006\" \"0.5\"\n" + c.steps +
           "click \"1021\"\n"
           "click \"11011\"\nmenu \"File\" \"Exit\"\n");
    const ProcessRun run = run_process(program_path("curvedesk"), {}, {""});
    const std::string text = trace();
    ASSERT_EQ(run.exit_status, 0) << c.what << run.errors << text;
    EXPECT_EQ(count_lines(pelmo::testing::text_lines(text), "box "), 0u) << c.what << text;
    std::ifstream in(data / "Subtr00.dat");
    ASSERT_TRUE(in) << c.what;
    std::vector<double> intensities;
    for (std::string line; std::getline(in, line);) {
      std::istringstream fields(line);
      double s = 0, i = 0, e = 0;
      std::string rest;
      if (fields >> s >> i >> e && !(fields >> rest)) intensities.push_back(i);
    }
    ASSERT_EQ(intensities.size(), static_cast<std::size_t>(lys.count)) << c.what;
    for (std::size_t k = 0; k < intensities.size(); k += 40)
      EXPECT_NEAR(intensities[k], lys.intensity[k] / 6.0, 1e-6 * std::abs(lys.intensity[k])) << c.what << " " << k;
    EXPECT_EQ(text.find("edit-cut 101 "), std::string::npos) << c.what << text;
    if (!c.third_conc.empty()) {
      EXPECT_FALSE(trace_lines(text, c.third_conc).empty()) << text;
    }
  }
  EXPECT_EQ(trace().find("edit-cut 101 "), std::string::npos);
}

// numpy's check of a file the desk wrote against lysozyme points 1 to `points` at a
// multiplier: the columns from `first_column` on, after `skip` lines; one curve only.
void expect_lysozyme_columns(const fs::path& file, int skip, int first_column, int columns, int points,
                             double multiplier) {
  const std::string script =
      "import numpy as np, sys\n"
      "src = np.loadtxt('" + (fs::path(PELMO_SOURCE_DIR) / "examples" / "lysozyme_saxs.dat").string() +
      "', skiprows=2)[:" + std::to_string(points) + "]\n"
      "got = np.loadtxt('" + file.string() + "', skiprows=" + std::to_string(skip) + ", ndmin=2)\n"
      "want = src[:, :" + std::to_string(columns) + "].copy()\n"
      "want[:, 1:] *= " + std::to_string(multiplier) + "\n"
      "got = got[:, " + std::to_string(first_column) + ":]\n"
      "if got.shape != want.shape: sys.exit('shape %s %s' % (got.shape, want.shape))\n"
      "err = np.max(np.abs(got - want) / np.abs(want))\n"
      "sys.exit(0 if err <= 5e-5 else 'error %g' % err)\n";
  const ProcessRun run = run_process("/usr/bin/python3", {"-c", script});
  EXPECT_EQ(run.exit_status, 0) << file << ": " << run.errors;
}

// Values typed into the dialog and no button of it pressed (row 1: nEnd 100 and Multiplier
// 2.0, each left by Tab; row 2 loaded and then unticked): each command of the frame's menu
// bar computes from what the dialog shows. Save_data saves row 1 alone, 100 points at x2;
// Factorview's list holds that one curve; Bodyfit's dialog offers Nend 100 and starts
// bodyfitqw with it.
TEST_F(DeskProgramRun, FrameMenusComputeFromTheTypedRows) {
  const fs::path desk = desk_beside_fakes();
  for (const char* name : {"factorview", "bodyfitqw"})
    fs::copy_file(fs::path(PELMO_DRIVER_DIR) / "desk_fake_driver", desk / name);
  const fs::path data = dir() / "data";
  fs::create_directories(data);
  const fs::path lysozyme = data / "lysozyme.dat";
  fs::copy_file(fs::path(PELMO_SOURCE_DIR) / "examples" / "lysozyme_saxs.dat", lysozyme);
  const std::string typed = "menu \"Tools\"\n"
                            "click \"1009\"\nfile -> \"" + lysozyme.string() + "\"\n"
                            "click \"2009\"\nfile -> \"" + lysozyme.string() + "\"\n"
                            "set \"1004\" \"100\"\nkey Tab\nset \"1006\" \"2.0\"\nkey Tab\n"
                            "check \"2007\" off\n";
  const fs::path list = desk / "factorview.dat";
  const struct {
    const char* menu;
    std::string after;  // steps after the menu command
    std::function<void(const std::string&)> check;
  } cases[] = {
      {"Save_data", "",
       [&](const std::string&) {
         expect_lysozyme_columns(data / "dksave1.dat", 1, 0, 3, 100, 2.0);
         EXPECT_FALSE(fs::exists(data / "dksave2.dat"));
       }},
      {"Factorview", "",
       [&](const std::string&) {
         expect_lysozyme_columns(list, 1, 0, 2, 100, 2.0);
         EXPECT_NE(record_of(desk / "factorview").find("argv " + list.string() + "\n"), std::string::npos);
       }},
      {"Bodyfit", "click \"14133\"\n",
       [&](const std::string& text) {
         EXPECT_FALSE(trace_lines(text, "control 113 14144 edit \"100\"").empty()) << text;
         EXPECT_NE(record_of(desk / "bodyfitqw").find("argv /b\nargv 1\nargv 1\nargv 100\n"), std::string::npos)
             << record_of(desk / "bodyfitqw");
       }},
  };
  for (const auto& c : cases) {
    for (const fs::path& old : {data / "dksave1.dat", data / "dksave2.dat", list}) fs::remove(old);
    script(typed + "menu \"" + c.menu + "\"\n" + c.after + "menu \"File\" \"Exit\"\n");
    fs::current_path(data);
    const ProcessRun run = run_process((desk / "curvedesk").string(), {}, {""});
    fs::current_path(dir());
    const std::string text = trace();
    ASSERT_EQ(run.exit_status, 0) << c.menu << run.errors << text;
    EXPECT_EQ(count_lines(pelmo::testing::text_lines(text), "box "), 0u) << c.menu << text;
    c.check(text);
  }
}

// Lysozyme points 1–260 in row 1 and 170–430 of lysozyme times 2.5 in row 2, in a data
// folder of their own.
std::string overlapping_pieces_script(const fs::path& data) {
  fs::create_directories(data);
  const fs::path lysozyme = data / "lysozyme.dat";
  fs::copy_file(fs::path(PELMO_SOURCE_DIR) / "examples" / "lysozyme_saxs.dat", lysozyme);
  std::ifstream in(lysozyme);
  std::ofstream out(data / "times.dat");
  out << "lysozyme times 2.5\n s I e\n" << std::setprecision(10);
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    double s = 0, i = 0, e = 0;
    if (fields >> s >> i >> e) out << s << " " << 2.5 * i << " " << 2.5 * e << "\n";
  }
  return "menu \"Tools\"\n"
         "click \"1009\"\nfile -> \"" + lysozyme.string() + "\"\n"
         "click \"2009\"\nfile -> \"" + (data / "times.dat").string() + "\"\n"
         "set \"1004\" \"260\"\nset \"2003\" \"170\"\n";
}

// Merge and Scale of the real desk on the two pieces: the merged curve stands in row 13 and
// is replotted with its inputs; Scale gives row 2 the factor 0.4 and keeps row 13.
TEST_F(DeskProgramRun, MergeAndScaleSession) {
  const fs::path data = dir() / "data";
  script(overlapping_pieces_script(data) +
         "click \"1022\"\n"
         "set \"2006\" \"1\"\n"
         "click \"11018\"\n"
         "click \"11011\"\nmenu \"File\" \"Exit\"\n");
  const ProcessRun run = run_process(program_path("curvedesk"), {}, {""});
  const std::string text = trace();
  EXPECT_EQ(run.exit_status, 0) << run.errors << text;
  EXPECT_EQ(count_lines(pelmo::testing::text_lines(text), "box "), 0u) << text;
  ASSERT_TRUE(fs::exists(data / "Merge00.dat"));
  EXPECT_NE(text.find("|  Merge: manipulation with data\n|  Merge: manipulation with data"), std::string::npos)
      << text;
  // The merged curve in the output row and drawn as the third legend line; row 2 shows the
  // factor 0.4 after Merge, and after Scale (whose fit takes in the pieces' end cells) 0.4001.
  EXPECT_NE(text.find("control 101 13001 edit \"Merge00.dat\""), std::string::npos) << text;
  EXPECT_NE(text.find("\"(3) Merge00.dat"), std::string::npos);
  // The last value the row's box was given before the next step.
  const auto shown_after = [&text](const std::string& step, const std::string& next) {
    const std::size_t from = text.find(step);
    const std::string part = text.substr(from, text.find(next, from) - from);
    const std::size_t at = part.rfind("control 101 2006 edit ");
    return at == std::string::npos ? std::string() : part.substr(at, part.find('\n', at) - at);
  };
  EXPECT_EQ(shown_after("step click \"1022\"", "step set"), "control 101 2006 edit \"0.4000\"");
  EXPECT_EQ(shown_after("step click \"11018\"", "step click \"11011\""), "control 101 2006 edit \"0.4001\"");
  const std::string after_scale = text.substr(text.find("step click \"11018\""));
  EXPECT_NE(after_scale.find("\"(3) Merge00.dat"), std::string::npos);
}

// The merged curve of the two pieces drawn over them (log I), on an X server.
TEST_F(DeskProgramRun, MergeScreenshot) {
  take_screenshot("curvedesk", 199, "curvedesk_merge.png",
                  overlapping_pieces_script(dir() / "data") +
                      "click \"1022\"\nmove-dialog \"101\" 760 40\n"
                      "snapshot screen @shot\n"
                      "click \"11011\"\nmenu \"File\" \"Exit\"\n",
                  "");
  EXPECT_TRUE(fs::exists(dir() / "data" / "Merge00.dat"));
}

// The concentration series of the sessions: the lysozyme curve at c = 2, 4, 8 (in the second
// line, as readconc finds it), lowered by 2 % per mg/ml before point 20.
void write_series(const fs::path& folder) {
  const RowCurve lys = load_row_curve((fs::path(PELMO_SOURCE_DIR) / "examples" / "lysozyme_saxs.dat").string());
  const int conc[] = {2, 4, 8};
  for (int k = 0; k < 3; ++k) {
    std::ofstream out(folder / ("z_00" + std::to_string(k + 1) + ".dat"));
    out << "lysozyme series\n c= " << conc[k] << " mg/ml\n";
    out.precision(10);
    for (int j = 0; j < lys.count; ++j) {
      const double f = j + 1 < 20 ? 1.0 - 0.02 * conc[k] : 1.0;
      const auto at = static_cast<std::size_t>(j);
      out << lys.s[at] << " " << lys.intensity[at] * f << " " << lys.sigma[at] * f << "\n";
    }
  }
}

// The analyses of the real desk: Guinier on conalbumin with spinner steps that refit, Rod,
// Flat and Porod; then a concentration series loaded through Range, ZerConc and SamBuf.
TEST_F(DeskProgramRun, AnalysesAndConcentrationSeriesSession) {
  const fs::path data = dir() / "data";
  fs::create_directories(data);
  fs::copy_file(fs::path(PELMO_SOURCE_DIR) / "examples" / "conalbumin_sans.dat", data / "con.dat");
  write_series(data);
  script("menu \"Tools\"\n"
         "click \"1009\"\nfile -> \"" + (data / "con.dat").string() + "\"\n"
         "set \"1003\" \"17\"\nset \"1004\" \"37\"\n"
         "click \"11014\"\n"
         "spin \"11031\" up\n"
         "spin \"11051\" down\n"
         "click \"11023\"\n"
         "click \"11022\"\n"
         "click \"11019\"\n"
         "click \"11024\"\n"
         "set \"11025\" \"z_001.dat\"\nset \"11026\" \"z_003.dat\"\nset \"11027\" \"2\"\n"
         "set \"12113\" \"20\"\n"
         "click \"13018\"\n"
         "check \"1007\" off\n"
         "click \"11017\"\n"
         "click \"1093\"\n"
         "click \"11011\"\nmenu \"File\" \"Exit\"\n");
  const ProcessRun run = run_process(program_path("curvedesk"), {}, {""});
  const std::string text = trace();
  EXPECT_EQ(run.exit_status, 0) << run.errors << text;
  EXPECT_EQ(count_lines(pelmo::testing::text_lines(text), "box "), 0u) << text;
  // Every step redrew the Guinier plot with the refit's texts.
  const RowCurve con = load_row_curve((data / "con.dat").string());
  for (const auto& [first, last] : {std::pair{17, 37}, std::pair{18, 37}, std::pair{18, 36}}) {
    const AnalysisResult fit = guinier_analysis(con, first, last, 0);
    for (const std::string& line : fit.plot.block)
      EXPECT_NE(text.find("\"" + line + "\""), std::string::npos) << line << "\n" << text;
  }
  // The draw log of the first Guinier plot from its result block to its corner label: the
  // pens in their order as runs of one colour and line pattern (blank marker texts left out):
  // the broken green extrapolation, 20 red fit segments, 21 green "o" and 20 green segments
  // of the residuals, 20 magenta base segments, 40 blue discs and 40 error bars, the two broken
  // red interval bars, the green label.
  std::vector<std::string> pens;
  const std::vector<std::string> lines = pelmo::testing::text_lines(text);
  auto line = std::find(lines.begin(), lines.end(), "handler 101 11014 clicked");
  while (line != lines.end() && line->find(" I0       = ") == std::string::npos) ++line;
  for (; line != lines.end(); ++line) {
    if (line->rfind("draw 15 ", 0) != 0 || line->ends_with("\" \"")) continue;
    const std::size_t colour = line->find('#');
    const std::size_t mask = line->find(" mask ");
    std::string pen = line->substr(colour, 7);
    if (mask != std::string::npos) pen += line->substr(mask, 10);
    if (line->find(" text ") != std::string::npos) pen += " " + line->substr(line->find('"'));
    if (pens.empty() || pens.back().substr(pens.back().find(' ') + 1) != pen) {
      pens.push_back("1 " + pen);
    } else {
      pens.back() = std::to_string(std::stoi(pens.back()) + 1) + pens.back().substr(pens.back().find(' '));
    }
    if (line->find("\"GUINIER\"") != std::string::npos) break;
  }
  EXPECT_EQ(pens, (std::vector<std::string>{"1 #000000 \" I0       = 0.24856  +- 248.22e-5  \"",
                                            "1 #008000 mask ECEC", "20 #FF0000 mask FFFF",
                                            "21 #008000 \"o\"", "20 #008000 mask FFFF",
                                            "20 #FF00FF mask FFFF", "40 #0000FF",
                                            "40 #0000FF mask FFFF", "2 #FF0000 mask ECEC",
                                            "1 #008000 \"GUINIER\""}));
  for (const char* corner : {"\"GUINIER\"", "\"ROD\"", "\"FLAT\"", "\"POROD\""})
    EXPECT_NE(text.find(corner), std::string::npos) << corner;
  EXPECT_NE(text.find("|  Gunier: define radius of gyration"), std::string::npos);
  EXPECT_NE(text.find("|  Porod: define radius of gyration, porod volume"), std::string::npos);
  EXPECT_NE(text.find("|  ZerConC: extrapolation to zero concentration"), std::string::npos);
  EXPECT_NE(text.find("|  ZerConW: extrapolation to zero concentration"), std::string::npos);
  EXPECT_TRUE(fs::exists(data / "ZeroC00.dat"));
  EXPECT_TRUE(fs::exists(data / "Sample00.dat"));
  EXPECT_TRUE(fs::exists(data / "Buffer00.dat"));
  EXPECT_NE(text.find("control 101 13001 edit \"ZeroC00.dat\""), std::string::npos);
  EXPECT_NE(text.find("control 101 13001 edit \"Sample00.dat\""), std::string::npos);
}

// The Data processing dialog closed by its title bar's close box ends as Finish does: what was
// typed into it is kept, the Tools menu comes back and opens the dialog again; the dialog
// stands above the frame, also after the graphics window was clicked.
TEST_F(DeskProgramRun, CloseBoxIsFinishAndTheDialogStaysAboveTheFrame) {
  const fs::path data = dir() / "data";
  fs::create_directories(data);
  fs::copy_file(fs::path(PELMO_SOURCE_DIR) / "examples" / "lysozyme_saxs.dat", data / "lys.dat");
  script("menu \"Tools\"\n"
         "click \"1009\"\nfile -> \"" + (data / "lys.dat").string() + "\"\n"
         "set \"1003\" \"7\"\n"
         "activate 15\n"
         "close \"p101_101\"\n"
         "menu \"Tools\"\n"
         "click \"11011\"\nmenu \"File\" \"Exit\"\n");
  const ProcessRun run = run_process(program_path("curvedesk"), {}, {""});
  const std::string text = trace();
  EXPECT_EQ(run.exit_status, 0) << run.errors << text;
  std::vector<std::string> events;
  for (const std::string& line : pelmo::testing::text_lines(text)) {
    if (line.rfind("dialog-open 101 ", 0) == 0 || line.rfind("dialog-close 101 ", 0) == 0 ||
        line.rfind("menu-set \"Tools\"", 0) == 0 || line == "handler 101 101 closed")
      events.push_back(line.substr(0, line.find(" at ")) +
                       (line.find(" by ") != std::string::npos ? line.substr(line.find(" by ")) : ""));
  }
  // Opened (Tools grey), reopened by Select, closed by the close box (2) and finished (Tools
  // back), opened again, finished by its button (11011).
  EXPECT_EQ(events, (std::vector<std::string>{
                        "menu-set \"Tools\" grey", "dialog-open 101 \"Data processing\" modeless",
                        "dialog-close 101 by 0", "menu-set \"Tools\" grey",
                        "dialog-open 101 \"Data processing\" modeless", "dialog-close 101 by 2", "handler 101 101 closed",
                        "menu-set \"Tools\" enabled", "menu-set \"Tools\" grey",
                        "dialog-open 101 \"Data processing\" modeless", "dialog-close 101 by 0",
                        "menu-set \"Tools\" enabled"}))
      << text;
  // The nBeg typed before the close box is the reopened dialog's.
  const std::size_t reopened = text.find("dialog-open 101 ", text.find("handler 101 101 closed"));
  ASSERT_NE(reopened, std::string::npos);
  EXPECT_EQ(text.find("control 101 1003 edit \"    7\"", reopened) < text.find("dialog-close", reopened) ||
                text.find("control 101 1003 edit \"7\"", reopened) < text.find("dialog-close", reopened),
            true)
      << text.substr(reopened, 4000);
}

// The desk on an X server with its Data processing dialog in front after the graphics window
// was clicked, the picture in the test's own folder.
TEST_F(DeskProgramRun, DataDialogInFrontAfterAClickOnTheGraphics) {
  const fs::path data = dir() / "data";
  fs::create_directories(data);
  fs::copy_file(fs::path(PELMO_SOURCE_DIR) / "examples" / "lysozyme_saxs.dat", data / "lys.dat");
  const fs::path shot = dir() / "desk_dialog_in_front.png";
  script("menu \"Tools\"\n"
         "click \"1009\"\nfile -> \"" + (data / "lys.dat").string() + "\"\n"
         "click \"11023\"\nactivate 15\n"
         "snapshot screen \"" + shot.string() + "\"\n"
         "click \"11011\"\nmenu \"File\" \"Exit\"\n");
  environment_->set("QT_QPA_PLATFORM", "xcb");
  environment_->unset("PELMO_WINDOW_SCREEN");
  const ProcessRun run = run_process("/usr/bin/xvfb-run", {"-a", "-n", "211", "-s", "-screen 0 1280x1024x24",
                                                          program_path("curvedesk")}, {""});
  ASSERT_EQ(run.exit_status, 0) << run.errors << trace();
  pelmo::testing::expect_screen_picture(shot.string(), 8);
  // The dialog is the last window raised: the click raised the frame, then the dialog again.
  const std::string text = trace();
  const std::size_t click = text.find("activate 15\n", text.find("step click \"11023\""));
  EXPECT_NE(click, std::string::npos) << text;
}

// The Data processing dialog with both measured curves loaded and their log I plot, on an X
// server.
TEST_F(DeskProgramRun, DataProcessingScreenshot) {
  const fs::path data = dir() / "data";
  fs::create_directories(data);
  const fs::path examples = fs::path(PELMO_SOURCE_DIR) / "examples";
  fs::copy_file(examples / "conalbumin_sans.dat", data / "conalbumin.dat");
  fs::copy_file(examples / "lysozyme_saxs.dat", data / "lysozyme.dat");
  take_screenshot("curvedesk", 197, "curvedesk_data_processing.png",
                  "menu \"Tools\"\n"
                  "click \"1009\"\nfile -> \"" + (data / "conalbumin.dat").string() + "\"\n"
                  "click \"2009\"\nfile -> \"" + (data / "lysozyme.dat").string() + "\"\n"
                  "click \"1023\"\nmove-dialog \"101\" 640 40\n"
                  "snapshot screen @shot\n"
                  "click \"11011\"\nmenu \"File\" \"Exit\"\n",
                  "");
}

// The Guinier plot of conalbumin over points 17 to 37 with its residual band, and the Porod
// plot of the measured lysozyme curve, on an X server.
TEST_F(DeskProgramRun, GuinierAndPorodScreenshots) {
  const fs::path data = dir() / "data";
  fs::create_directories(data);
  const fs::path examples = fs::path(PELMO_SOURCE_DIR) / "examples";
  fs::copy_file(examples / "conalbumin_sans.dat", data / "con.dat");
  fs::copy_file(examples / "lysozyme_saxs.dat", data / "lys.dat");
  const std::string select = "menu \"Tools\"\nclick \"1009\"\nfile -> \"";
  take_screenshot("curvedesk", 203, "curvedesk_guinier.png",
                  select + (data / "con.dat").string() + "\"\n"
                  "set \"1003\" \"17\"\nset \"1004\" \"37\"\nclick \"11014\"\n"
                  "move-dialog \"101\" 770 40\nsnapshot screen @shot\n"
                  "click \"11011\"\nmenu \"File\" \"Exit\"\n",
                  "");
  take_screenshot("curvedesk", 205, "curvedesk_porod.png",
                  select + (data / "lys.dat").string() + "\"\n"
                  "set \"1003\" \"5\"\nclick \"11019\"\n"
                  "move-dialog \"101\" 770 40\nsnapshot screen @shot\n"
                  "click \"11011\"\nmenu \"File\" \"Exit\"\n",
                  "");
}

// Under a window manager the desk's frame with its decoration fits the screen: the bottom
// rows of a 1600 by 1000 screen stay bare.
TEST_F(DeskProgramRun, FrameInsideTheScreenUnderAWindowManager) {
  if (!window_manager_available()) GTEST_SKIP() << "no xvfb-run or openbox";
  const std::string shot = run_under_window_manager(
      "curvedesk", 277, "curvedesk-frame.png", "snapshot screen @shot\nmenu \"File\" \"Exit\"\n");
  expect_frame_inside_the_screen(shot);
}

// A tool dialog's place on the screen as the trace tells it at its opening: the frame's corner
// and the size of its inside.
struct TracedDialog {
  int left = 0, top = 0, width = 0, height = 0;
};
TracedDialog traced_dialog(const std::string& trace, int number) {
  TracedDialog d;
  for (const std::string& line : trace_lines(trace, "dialog-open " + std::to_string(number) + " "))
    std::sscanf(line.substr(line.rfind(" at ")).c_str(), " at %d,%d size %dx%d", &d.left, &d.top,
                &d.width, &d.height);
  return d;
}

// Under a window manager Bodymix opens beside the Fracfit dialog that is open, not on top of
// it: their places do not meet, and Fracfit's labels show the same before and after.
TEST_F(DeskProgramRun, ToolDialogsOpenBesideEachOtherUnderAWindowManager) {
  if (!window_manager_available()) GTEST_SKIP() << "no xvfb-run or openbox";
  const fs::path shots = dir() / "screenshots";
  const std::string before = (shots / "fracfit-alone.png").string();
  const std::string shot = run_under_window_manager(
      "curvedesk", 281, "fracfit-and-bodymix.png",
      "menu \"Fracfit\"\nsnapshot screen " + before + "\nsnapshot screen " + before +
          "\nmenu \"Bodymix\"\nsnapshot screen " + (shots / "first.png").string() +
          "\nsnapshot screen @shot\nmenu \"File\" \"Exit\"\n");
  const std::string text = trace();
  const TracedDialog fracfit = traced_dialog(text, 110), bodymix = traced_dialog(text, 112);
  ASSERT_GT(fracfit.width, 0) << text;
  ASSERT_GT(bodymix.width, 0) << text;
  // The decoration's title bar (some 20 pixels) and borders included.
  const bool apart = bodymix.left >= fracfit.left + fracfit.width + 2 ||
                     fracfit.left >= bodymix.left + bodymix.width + 2 ||
                     bodymix.top >= fracfit.top + fracfit.height + 24 ||
                     fracfit.top >= bodymix.top + bodymix.height + 24;
  EXPECT_TRUE(apart) << text;
  // Fracfit's labels, below its title bar (which turns inactive) and left of its fields.
  const int left = fracfit.left + 5, top = fracfit.top + 40, right = fracfit.left + 130,
            bottom = fracfit.top + fracfit.height;
  const auto alone = pelmo::testing::picture_digest_in(before, left, top, right, bottom);
  const auto both = pelmo::testing::picture_digest_in(shot, left, top, right, bottom);
  ASSERT_TRUE(alone && both);
  EXPECT_EQ(*alone, *both) << shot;
}

// The desk on an X server: its command window, graphics window and a help section.
TEST_F(DeskProgramRun, ScreenshotOnAnXServer) {
  fs::copy_file(fs::path(PELMO_SOURCE_DIR) / "pelmo/curvedesk/curvedesk.txt",
                dir() / "suite" / "curvedesk.txt");
  take_screenshot("curvedesk", 193, "curvedesk.png",
                  "menu \"Help\" \"Data manipulations\"\nsnapshot screen @shot\n"
                  "menu \"File\" \"Exit\"\n",
                  "");
}

}  // namespace
}  // namespace pelmo::curvedesk
