// fracfitqw offscreen from an answer file and a window script: one component plus a flat
// background fitted with the constant component (a non-zero constant fraction, chi near 1),
// the file dialogs with their filters, the Help menu's About and Instructions and the box of a
// missing help file, and one screenshot of a fit plot on an X server.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "subprocess.hpp"          // for run_process
#include "window_output_files.hpp"  // for expect_screen_picture
#include "sys/format.hpp"          // for format_text
#include "text_files.hpp"          // for file_lines
#include "window_environment.hpp"  // for WindowEnvironment

namespace {

namespace fs = std::filesystem;

double sphere(double q) {
  const double x = q * 20.0;
  const double f = x < 1e-6 ? 1.0 : 3 * (std::sin(x) - x * std::cos(x)) / (x * x * x);
  return 1e6 * f * f;
}

class FracfitWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    program_ = std::string(PELMO_PROGRAM_DIR) + "/fracfitqw";
    if (!fs::exists(program_)) GTEST_SKIP() << "no window build";
    environment_.emplace("fracfit_window", true);
    write_files();
  }
  void TearDown() override { environment_.reset(); }
  // A sphere (R 20 Å) on 0..0.5 1/Å; data 1e-3 of it plus a flat 5 % of its forward value,
  // with 1 % seeded noise and 1 % errors.
  static void write_files() {
    std::ofstream ff("ff.dat");
    ff << "FormFactor file for FRACFIT created from: sphere\n";
    for (int j = 0; j <= 200; ++j) {
      const double q = 0.0025 * j;
      ff << pelmo::format_text("(2(E12.5,1X))", {q, sphere(q)}) << " \n";
    }
    std::ofstream data("bg.dat");
    data << "sphere and background\n";
    std::mt19937 generator(105);
    std::normal_distribution<double> normal;
    for (int i = 0; i < 150; ++i) {
      const double q = 0.01 + 0.39 * i / 149;
      const double intensity = 1e-3 * sphere(q) + 0.05 * 1e-3 * sphere(0.0);
      const double sigma = 0.01 * intensity;
      data << pelmo::format_text("(3(E15.7))", {q, intensity + sigma * normal(generator), sigma})
           << "\n";
    }
  }
  void script(const std::string& text) { environment_->script(text); }
  std::string trace() const { return environment_->trace(); }
  pelmo::testing::ProcessRun run(const std::string& answers,
                                 const std::vector<std::string>& arguments = {}) {
    return pelmo::testing::run_process(program_, arguments, {answers});
  }
  // Option 0, the form-factor file, the constant (Y, its default value), the MW and Rg of the
  // sphere and of the constant, the data file, unit 1, the operable range, non-negativity,
  // the .fit name, the plot answer and no further data set.
  static std::string constant_answers(const char* plot) {
    return std::string("0\nff.dat\nY\n\n\n\nbg.dat\n\n\nY\n\n") + plot + "\nN\n";
  }
  std::string program_;
  std::optional<pelmo::testing::WindowEnvironment> environment_;
};

TEST_F(FracfitWindow, ConstantComponentTakesTheBackground) {
  script("file -> cancel\nfile -> cancel\nkey Enter\n");
  const auto run = this->run(constant_answers("N"));
  ASSERT_EQ(run.exit_status, 0) << run.output << run.errors;
  EXPECT_NE(run.output.find(" Constant will be used as additional component\n"), std::string::npos);
  EXPECT_NE(run.output.find(" Number of fracfits ....."), std::string::npos);
  EXPECT_NE(run.output.find(" Press CR to terminate the program"), std::string::npos);
  const std::string trace = this->trace();
  EXPECT_NE(trace.find("file-dialog filters \"DATA files(*.dat)\" \"*.dat\""), std::string::npos)
      << trace;
  EXPECT_NE(trace.find("\"KALEP files(*.sub)\" \"*.sub\""), std::string::npos) << trace;
  const std::vector<std::string> log = pelmo::testing::file_lines("fracfit.log");
  ASSERT_FALSE(log.empty());
  EXPECT_NE(std::find(log.begin(), log.end(), " Using constant as additional component "),
            log.end());
  const std::string* result = nullptr;
  for (const std::string& line : log)
    if (line.rfind("              bg.dat", 0) == 0) result = &line;
  ASSERT_NE(result, nullptr);
  const double chi = std::stod(result->substr(20, 8));
  EXPECT_GT(chi, 0.7) << *result;
  EXPECT_LT(chi, 1.3) << *result;
  // The second pair is the constant's fraction: not zero.
  const double constant_fraction = std::stod(result->substr(69, 5));
  EXPECT_GT(constant_fraction, 0.0) << *result;
  // Without the constant the flat background is left over: chi far above the noise.
  fs::remove("fracfit.log");
  script("file -> cancel\nfile -> cancel\nkey Enter\n");
  const auto plain = this->run("0\nff.dat\nN\n\nbg.dat\n\n\nY\n\nN\nN\n");
  ASSERT_EQ(plain.exit_status, 0) << plain.output;
  for (const std::string& line : pelmo::testing::file_lines("fracfit.log"))
    if (line.rfind("              bg.dat", 0) == 0) {
      EXPECT_GT(std::stod(line.substr(20, 8)), 3.0) << line;
    }
}

// A form-factor file of 50 columns with the constant answered Y: 51 components, the count
// error and status 1.
TEST_F(FracfitWindow, ConstantBeyondFiftyComponents) {
  std::ofstream ff("ff50.dat");
  ff << "fifty\n";
  for (int j = 0; j <= 20; ++j) {
    ff << 0.01 * j;
    for (int k = 1; k <= 50; ++k) ff << " " << std::exp(-0.0001 * j * j * k);
    ff << "\n";
  }
  ff.close();
  script("file -> cancel\nkey Enter\n");
  const auto run = this->run("0\nff50.dat\nY\n\n");
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_NE(run.output.find(" FRACFIT -E- # of fracfits must be in [ 1 : 50 ]"), std::string::npos)
      << run.output;
}

TEST_F(FracfitWindow, HelpMenuAndMissingHelpFile) {
  // Without a help file: the box titled with the program's name.
  script("menu \"Help\" \"About\"\nbox -> ok\nkey Enter\n");
  auto run = this->run("", {"/h"});
  EXPECT_EQ(run.exit_status, 0) << run.errors;
  EXPECT_NE(trace().find("\"Cannot find help file\" [ok]"), std::string::npos) << trace();
  // The usage text of the window build names /cst.
  EXPECT_NE(run.output.find(" /cst  add constant as additional component\n"
                            "       (default value 10*MAX(I(0)) from formfactor file\n"),
            std::string::npos);
  fs::create_directories("suite/Doc/Fracfit");
  std::ofstream("suite/Doc/Fracfit/fracfit.txt")
      << "%%%ABOUT\nFRACFIT fits volume fractions\n%%%INSTRUCTIONS\nfirst line\n%%%END\n";
  script(
      "menu \"Help\" \"About\"\nbox -> ok\nmenu \"Help\" \"Instructions\"\nkey Enter\n"
      "key Enter\nkey Enter\n");
  run = this->run("", {"/h"});
  EXPECT_EQ(run.exit_status, 0) << run.errors;
  const std::string trace = this->trace();
  EXPECT_NE(trace.find("box \"ABOUT\" \" FRACFIT fits volume fractions \" [ok]"), std::string::npos)
      << trace;
  EXPECT_NE(trace.find("first line"), std::string::npos) << trace;
}

TEST_F(FracfitWindow, ScreenshotOfAFitOnAnXServer) {
  if (std::system("command -v xvfb-run > /dev/null 2>&1") != 0) GTEST_SKIP() << "no xvfb-run";
  const fs::path shot = environment_->dir() / "fracfit_fit.png";
  // The snapshot is taken at the plot's key wait, with the fit on screen; then the end prompt.
  script("file -> cancel\nfile -> cancel\nsnapshot screen " + shot.string() +
         "\nkey Enter\nkey Enter\n");
  environment_->set("QT_QPA_PLATFORM", "xcb");
  const auto run = pelmo::testing::run_process(
      "/usr/bin/xvfb-run", {"-a", "-n", "160", "-s", "-screen 0 1280x1024x24", program_},
      {constant_answers("Y")});
  EXPECT_EQ(run.exit_status, 0) << run.output << run.errors;
  EXPECT_NE(trace().find("snapshot screen \"" + shot.string() + "\" saved"), std::string::npos)
      << trace();
  pelmo::testing::expect_screen_picture(shot.string(), 8);
}

}  // namespace
