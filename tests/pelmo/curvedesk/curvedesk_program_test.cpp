// The real curvedesk run from scripts: offscreen beside fakes of the programs it starts, with
// a help file in a temporary suite directory; and a screenshot on an X server.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "subprocess.hpp"
#include "window_build_runs.hpp"

namespace pelmo::curvedesk {
namespace {

namespace fs = std::filesystem;
using pelmo::testing::ProcessRun;
using pelmo::testing::run_process;
using pelmo::testing::trace_lines;

class DeskProgramRun : public pelmo::testing::WindowBuildRun {
 protected:
  void SetUp() override {
    WindowBuildRun::SetUp();
    environment_->unset("PELMO_WINDOW_CONSOLE");
  }
  // The desk copied into a folder of its own beside fakes of the programs it starts.
  fs::path desk_beside_fakes() {
    const fs::path desk = dir() / "desk";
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

TEST_F(DeskProgramRun, ClosingTheFrameEndsNormally) {
  script("close \"frame\"\n");
  const ProcessRun run = run_process(program_path("curvedesk"), {}, {""});
  EXPECT_EQ(run.exit_status, 0) << run.errors;
  EXPECT_EQ(trace_lines(trace(), "frame closed").size(), 1u);
}

TEST_F(DeskProgramRun, MissingHelpFileAndProgramsThatCannotStart) {
  // No help file in the suite directory and a desk alone in its folder.
  const fs::path desk = dir() / "alone";
  fs::create_directories(desk);
  fs::copy_file(program_path("curvedesk"), desk / "curvedesk");
  script("menu \"Help\" \"Bodyfit\"\nbox -> ok\nmenu \"Peak\"\nmenu \"File\" \"Exit\"\n");
  const ProcessRun run = run_process((desk / "curvedesk").string(), {}, {""});
  EXPECT_EQ(run.exit_status, 0) << run.errors;
  const std::string text = trace();
  EXPECT_EQ(trace_lines(text, "box \" DIALOG \" \"Cannot find help file\" [ok cancel]").size(), 1u) << text;
  EXPECT_NE(text.find("|  CURVEDESK --E- Cannot start " + (desk / "peak").string() +
                      ": No such file or directory"),
            std::string::npos)
      << text;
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
