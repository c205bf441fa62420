// bodyfitqw offscreen: a scripted session (the file dialog cancelled, the typed answers and the
// closing Enter on the console), and on an X server a screenshot of the all-bodies plot taken
// while the closing prompt waits; under a window manager the command window in front of the
// plot when it asks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "subprocess.hpp"          // for run_process
#include "window_build_runs.hpp"   // for WindowBuildRun, trace_lines
#include "window_output_files.hpp"  // for expect_screen_picture
#include "text_files.hpp"          // for file_lines, count_of
#include "window_environment.hpp"  // for WindowEnvironment

namespace {

namespace fs = std::filesystem;

class BodyfitWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    program_ = std::string(PELMO_PROGRAM_DIR) + "/bodyfitqw";
    if (!fs::exists(program_)) GTEST_SKIP() << "no window build";
    environment_.emplace("bodyfit_window", true);
    // The suite directory holds the suite's Guinier program.
    fs::create_symlink(std::string(PELMO_PROGRAM_DIR) + "/guinfit", "suite/guinfit");
    environment_->set("PELMO", (environment_->dir() / "suite").string() + "/");
    const auto run = pelmo::testing::run_process(
        "/usr/bin/python3", {std::string(PELMO_TEST_DATA_DIR) + "/synthetic_bodies.py", "."});
    ASSERT_EQ(run.exit_status, 0) << run.errors;
  }
  void TearDown() override { environment_.reset(); }
  std::string program_;
  std::optional<pelmo::testing::WindowEnvironment> environment_;
};

TEST_F(BodyfitWindow, ScriptedSession) {
  environment_->script("file -> cancel\n");
  const auto run = pelmo::testing::run_process(program_, {}, {"cylinder.dat\n3\n\n\n\n"});
  ASSERT_EQ(run.exit_status, 0) << run.output << run.errors;
  const std::string trace = environment_->trace();
  EXPECT_NE(trace.find("file-dialog filters \"DAT files (*.dat)\" \"*.dat\" \"ALL files (*.*)\" "
                       "\"*.*\""),
            std::string::npos)
      << trace;
  EXPECT_NE(trace.find("title \"Input file name, experimental intensity\""), std::string::npos);
  // The typed question follows the cancelled dialog; the plot is drawn before the closing
  // prompt, with its labels.
  EXPECT_NE(run.output.find(" Input file name, experimental intensity"), std::string::npos);
  EXPECT_NE(trace.find("open-graphics 15 \"Graphics Window\""), std::string::npos);
  EXPECT_NE(trace.find("\"(1) \""), std::string::npos);
  EXPECT_NE(trace.find("\"(3) \""), std::string::npos);
  EXPECT_NE(trace.find("\"PLOT\""), std::string::npos);
  EXPECT_EQ(run.output.substr(run.output.size() - 22), " Press CR to continue\n");
  const auto lines = pelmo::testing::file_lines("cylinder-cylind.dat");
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(run.output.find(lines[0]), std::string::npos);
}

TEST_F(BodyfitWindow, ScreenshotOfAllBodiesOnAnXServer) {
  if (std::system("command -v xvfb-run > /dev/null 2>&1") != 0) GTEST_SKIP() << "no xvfb-run";
  const fs::path shot = environment_->dir() / "bodyfit_all_bodies.png";
  // The answers typed into the command window: the data file, all bodies, the seventeen start
  // values at their defaults; the snapshot at the closing prompt, then its Enter.
  std::string script = "file -> cancel\nline \"cylinder.dat\"\nline \"0\"\n";
  for (int k = 0; k < 17; ++k) script += "line \"\"\n";
  script += "snapshot screen " + shot.string() + "\nline \"\"\n";
  environment_->script(script);
  environment_->unset("PELMO_WINDOW_CONSOLE");
  environment_->set("QT_QPA_PLATFORM", "xcb");
  const auto run = pelmo::testing::run_process(
      "/usr/bin/xvfb-run", {"-a", "-n", "162", "-s", "-screen 0 1280x1024x24", program_}, {""});
  EXPECT_EQ(run.exit_status, 0) << run.output << run.errors;
  EXPECT_NE(environment_->trace().find("snapshot screen \"" + shot.string() + "\" saved"),
            std::string::npos)
      << environment_->trace();
  pelmo::testing::expect_screen_picture(shot.string(), 8);
  EXPECT_TRUE(fs::exists("cylinder-bodies.dat"));
}

// The command window asks in front of the plot: where the plot's window (0.625 of the frame's
// width, at its left) and the command window (against its right edge) overlap, the picture
// shows the command window's text at the closing prompt, not the plot's empty right margin.
class BodyfitUnderAWindowManager : public pelmo::testing::WindowBuildRun {
 protected:
  void SetUp() override {
    WindowBuildRun::SetUp();
    environment_->unset("PELMO_WINDOW_CONSOLE");
    fs::create_directories(dir() / "suite");
    fs::create_symlink(std::string(PELMO_PROGRAM_DIR) + "/guinfit", dir() / "suite" / "guinfit");
    environment_->set("PELMO", (dir() / "suite").string() + "/");
    const auto run = pelmo::testing::run_process(
        "/usr/bin/python3",
        {std::string(PELMO_TEST_DATA_DIR) + "/synthetic_bodies.py", dir().string()});
    ASSERT_EQ(run.exit_status, 0) << run.errors;
  }
};

TEST_F(BodyfitUnderAWindowManager, TheCommandWindowAsksInFrontOfThePlot) {
  if (!window_manager_available()) GTEST_SKIP() << "no xvfb-run or openbox";
  std::string script = "file -> cancel\nline \"cylinder.dat\"\nline \"0\"\n";
  for (int k = 0; k < 17; ++k) script += "line \"\"\n";
  script += "snapshot screen " + (dir() / "first.png").string() +
            "\nsnapshot screen @shot\nline \"\"\n";
  const fs::path here = fs::current_path();
  fs::current_path(dir());
  const std::string shot = run_under_window_manager("bodyfitqw", 285, "bodyfit-asks.png", script);
  fs::current_path(here);
  const std::string text = trace();
  int column = 0, plot_width = 0, plot_height = 0;
  const auto command = pelmo::testing::trace_lines(text, "open-text 6 \"Command Window\" at ");
  const auto plot = pelmo::testing::trace_lines(text, "open-graphics 15 \"Graphics Window\" ");
  ASSERT_EQ(command.size(), 1u) << text;
  ASSERT_EQ(plot.size(), 1u) << text;
  std::sscanf(command[0].c_str(), "open-text 6 \"Command Window\" at %d", &column);
  std::sscanf(plot[0].c_str(), "open-graphics 15 \"Graphics Window\" %dx%d", &plot_width,
              &plot_height);
  const int command_left = column * 8;
  ASSERT_GT(plot_width, command_left + 60) << "the windows overlap: " << text;
  // Below both title bars, above the plot's s axis.
  const auto colours = pelmo::testing::picture_colours_in(shot, command_left + 20, 90,
                                                          plot_width - 10, plot_height / 2);
  ASSERT_TRUE(colours);
  EXPECT_NE(std::find(colours->begin(), colours->end(), "#000000"), colours->end()) << shot;
}

}  // namespace
