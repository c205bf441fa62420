// multiplotqw offscreen from an answer file and a window script: the data files chosen in the
// file dialog with the program's filters and title, the plot in a graphics window with each
// curve's markers in its colour and its legend mark, the window banner and closing prompt, the
// same joined table as the console build writes; and one screenshot on an X server.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "subprocess.hpp"          // for run_process
#include "text_files.hpp"          // for write_text, file_contents
#include "window_environment.hpp"  // for WindowEnvironment

namespace {

namespace fs = std::filesystem;
using pelmo::testing::file_contents;
using pelmo::testing::write_text;

class MultiplotWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    program_ = std::string(PELMO_PROGRAM_DIR) + "/multiplotqw";
    if (!fs::exists(program_)) GTEST_SKIP() << "no window build";
    environment_.emplace("multiplot_window", true);
    // a: y = 10 - x at x = 1..5; b: a quarter of it at x = 0.5..5.5 (straight, so the
    // interpolation onto a's grid is exact and least squares gives b's factor 4).
    write_text("a.dat", " curve a\n1 9\n2 8\n3 7\n4 6\n5 5\n");
    write_text("b.dat",
               " curve b\n0.5 2.375\n1.5 2.125\n2.5 1.875\n3.5 1.625\n4.5 1.375\n5.5 1.125\n");
  }
  void TearDown() override { environment_.reset(); }
  // The dialogue: a.dat and b.dat with their default columns and factors, operation 3 on a
  // linear ordinate over the whole range, the limits shown, the scaled table to out.dat and
  // the end.
  static std::string answers() {
    return "\n\n\n\nY\n\n\n\n\nN\n3\nA\n\n\n\nY\nout.dat\n\n\n";
  }
  // The file dialog's answers for both files.
  std::string file_steps() const {
    const std::string dir = environment_->dir().string();
    return "file -> " + dir + "/a.dat\nfile -> " + dir + "/b.dat\n";
  }
  std::string program_;
  std::optional<pelmo::testing::WindowEnvironment> environment_;
};

// The centres of the markers drawn in one colour, in pixels.
std::vector<std::pair<double, double>> marker_centres(const std::string& trace,
                                                      const std::string& colour) {
  const std::regex marker("draw 15 (?:filled-)?ellipse (\\d+),(\\d+) (\\d+),(\\d+) " + colour);
  std::vector<std::pair<double, double>> centres;
  for (auto it = std::sregex_iterator(trace.begin(), trace.end(), marker);
       it != std::sregex_iterator(); ++it) {
    const std::smatch& m = *it;
    centres.emplace_back((std::stod(m[1]) + std::stod(m[3])) / 2,
                         (std::stod(m[2]) + std::stod(m[4])) / 2);
  }
  return centres;
}

// The pixel where a text was drawn in a colour, if it was.
std::optional<std::pair<int, int>> text_place(const std::string& trace, const std::string& colour,
                                              const std::string& quoted_text) {
  std::smatch m;
  if (!std::regex_search(trace, m,
                         std::regex("draw 15 text (\\d+),(\\d+) cell \\S+ " + colour + " " +
                                    quoted_text))) {
    return std::nullopt;
  }
  return std::pair{std::stoi(m[1]), std::stoi(m[2])};
}

TEST_F(MultiplotWindow, FilesFromTheDialogPlotInAGraphicsWindow) {
  environment_->script(file_steps() + "key Enter\nkey Enter\n");
  const auto run = pelmo::testing::run_process(program_, {}, {answers()});
  ASSERT_EQ(run.exit_status, 0) << run.output << run.errors;
  EXPECT_NE(run.output.find(" ***     Last revised  ---  20/04/01 19:16              *** \n"),
            std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find(" File to be opened: b.dat"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("Input file name"), std::string::npos) << "the dialog chose them";
  EXPECT_NE(run.output.find(" Press CR to terminate the program"), std::string::npos);

  const std::string trace = environment_->trace();
  EXPECT_EQ(pelmo::testing::count_of(
                trace, "file-dialog filters \"DATA files (*.dat)\" \"*.dat\" \"FIT files (*.fit)\""
                       " \"*.fit\""),
            2)
      << trace;
  EXPECT_NE(trace.find("title \"             ***  PLEASE SELECT DATA FILE TO PLOT  ***\""),
            std::string::npos);
  EXPECT_NE(trace.find("open-graphics 15"), std::string::npos) << trace;
  // The legend marks in the colours of curves 1 and 2 (9 blue, 12 red), one text row apart.
  const auto first = text_place(trace, "#0000FF", "\"\\(1\\)\"");
  const auto second = text_place(trace, "#FF0000", "\"\\(2\\)\"");
  ASSERT_TRUE(first && second) << trace;
  EXPECT_EQ(first->first, second->first) << "both in column 65";
  EXPECT_GT(second->second, first->second);
  EXPECT_NE(trace.find("\"Root Sq M a.dat        b.dat\""), std::string::npos) << trace;
  EXPECT_NE(trace.find("\"Scales : 1.00 4.00\""), std::string::npos) << trace;

  // a's five markers and b's six (scaled by 4: the same line 10 - x) lie on one straight line
  // of equal steps on the linear ordinate.
  const auto a = marker_centres(trace, "#0000FF");
  const auto b = marker_centres(trace, "#FF0000");
  ASSERT_EQ(a.size(), 5u);
  ASSERT_EQ(b.size(), 6u);
  const double dx = (a[4].first - a[0].first) / 4, dy = (a[4].second - a[0].second) / 4;
  for (std::size_t k = 0; k < a.size(); ++k) {
    EXPECT_NEAR(a[k].first, a[0].first + k * dx, 1.0) << k;
    EXPECT_NEAR(a[k].second, a[0].second + k * dy, 1.0) << k;
  }
  for (std::size_t k = 0; k < b.size(); ++k) {
    EXPECT_NEAR(b[k].first, a[0].first + (k - 0.5) * dx, 1.0) << k;
    EXPECT_NEAR(b[k].second, a[0].second + (k - 0.5) * dy, 1.0) << k;
  }

  // The joined table as the console build writes it.
  EXPECT_EQ(file_contents("out.dat"),
            "Root Sq M a.dat        b.dat" + std::string(80 - 28, ' ') + "\n" +
                "  0.100001E+01  0.900000E+01  0.899999E+01\n"
                "  0.200000E+01  0.800000E+01  0.800000E+01\n"
                "  0.300000E+01  0.700000E+01  0.700000E+01\n"
                "  0.400000E+01  0.600000E+01  0.600000E+01\n"
                "  0.499999E+01  0.500000E+01  0.500001E+01\n");
}

TEST_F(MultiplotWindow, ScreenshotOnAnXServer) {
  if (std::system("command -v xvfb-run > /dev/null 2>&1") != 0) GTEST_SKIP() << "no xvfb-run";
  // Into the test's own folder: a run writes nowhere else.
  const fs::path shot = environment_->dir() / "multiplotqw.png";
  // The snapshot is taken at the plot's key wait, with both curves on screen.
  environment_->script(file_steps() + "snapshot screen " + shot.string() +
                       "\nkey Enter\nkey Enter\n");
  environment_->set("QT_QPA_PLATFORM", "xcb");
  const auto run = pelmo::testing::run_process(
      "/usr/bin/xvfb-run", {"-a", "-n", "161", "-s", "-screen 0 1280x1024x24", program_},
      {answers()});
  EXPECT_EQ(run.exit_status, 0) << run.output << run.errors;
  EXPECT_NE(environment_->trace().find("snapshot screen \"" + shot.string() + "\" saved"),
            std::string::npos)
      << environment_->trace();
  EXPECT_TRUE(fs::exists(shot));
  EXPECT_FALSE(fs::exists(fs::path(PELMO_BINARY_DIR) / "screenshots" / "multiplotqw.png"));
}

}  // namespace
