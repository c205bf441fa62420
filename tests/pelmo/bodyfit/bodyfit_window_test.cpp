// bodyfitqw offscreen: a scripted session (the file dialog cancelled, the typed answers and the
// closing Enter on the console), and on an X server a screenshot of the all-bodies plot taken
// while the closing prompt waits.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "subprocess.hpp"          // for run_process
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

}  // namespace
