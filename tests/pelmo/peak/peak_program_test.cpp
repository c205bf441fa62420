// The real peak run from scripts offscreen on a silver behenate frame: load by command line,
// Select with mouse steps, Save Par twice, Save Fit, Show Par, the scale marks, the box of a
// missing frame, Exit with status 0.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include "behenate_frame.hpp"
#include "subprocess.hpp"
#include "window_build_runs.hpp"
#include "window_output_files.hpp"

namespace pelmo::peak {
namespace {

namespace fs = std::filesystem;
using pelmo::testing::ProcessRun;
using pelmo::testing::run_process;
using pelmo::testing::trace_lines;

std::vector<std::string> lines_of(const fs::path& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class PeakProgramRun : public pelmo::testing::WindowBuildRun {
 protected:
  void SetUp() override {
    WindowBuildRun::SetUp();
    environment_->unset("PELMO_WINDOW_CONSOLE");
    fs::current_path(dir());
    write_behenate_set("AGB000.DAT", "AGB001.DAT", 512.3, 90.0, 3.0);
  }
  void TearDown() override {
    fs::current_path(dir().parent_path());
    WindowBuildRun::TearDown();
  }
  ProcessRun run_peak(const std::vector<std::string>& arguments) {
    return run_process(program_path("peak"), arguments, {""});
  }
  // The window pixel of a channel on the drawn view (from the trace of a first run).
  int pixel_of(double channel) const { return static_cast<int>((channel - left_) / (right_ - left_) * width_); }
  void read_view(const std::string& trace_text) {
    const auto views = trace_lines(trace_text, "view world");
    ASSERT_FALSE(views.empty()) << trace_text;
    std::istringstream in(views.back().substr(10));
    in >> left_ >> right_;
    const auto graphics = trace_lines(trace_text, "open-graphics 15");
    ASSERT_FALSE(graphics.empty());
    const std::string& g = graphics.back();
    const std::size_t size = g.rfind("\" ") + 2;
    width_ = std::stoi(g.substr(size));
  }
  // Mouse steps that mark a range half a channel beyond four σ on either side of each peak.
  std::string pick_steps(std::initializer_list<double> peaks) const {
    std::string steps;
    for (double at : peaks) {
      for (double end : {at - 12.5, at + 12.5}) {
        const std::string px = std::to_string(pixel_of(end));
        steps += "mouse 15 move " + px + " 300\nmouse 15 left-down " + px + " 300\n";
      }
    }
    return steps;
  }
  double left_ = 0, right_ = 1;
  int width_ = 0;
};

TEST_F(PeakProgramRun, SelectFitAndSaveOnAFrame) {
  // The first run shows the view and ends at the key loop (end of input, status 0).
  ProcessRun run = run_peak({"AGB001.DAT"});
  ASSERT_EQ(run.exit_status, 0) << run.errors << trace();
  EXPECT_FALSE(fs::exists("rawaxis.dat"));
  EXPECT_TRUE(trace_lines(trace(), "end of input at the key wait of unit 15").size() == 1) << trace();
  read_view(trace());
  std::string steps = "menu \"Select\"\n";
  steps += pick_steps({602.3, 692.3});
  steps += "mouse 15 move 20 20\nmouse 15 right-down 20 20\n"
           "menu \"Parameters\" \"Save Par\"\nmenu \"Parameters\" \"Save Par\"\n"
           "menu \"Parameters\" \"Save Fit\"\nmenu \"Parameters\" \"Show Par\"\nkey Enter\n"
           "menu \"Options\" \"Abs Scale\"\nmenu \"File\" \"Exit\"\n";
  script(steps);
  run = run_peak({"AGB001.DAT"});
  EXPECT_EQ(run.exit_status, 0) << run.errors << trace();
  const auto table = lines_of("rawaxis.out");
  ASSERT_EQ(table.size(), 32u);  // two identical tables appended
  EXPECT_EQ(std::vector<std::string>(table.begin(), table.begin() + 16),
            std::vector<std::string>(table.begin() + 16, table.end()));
  EXPECT_EQ(table[2].substr(25), "         1         2");
  std::istringstream positions(table[8].substr(25));
  double first = 0, second = 0;
  positions >> first >> second;
  // The fit runs on the logarithms shown (log scale): the peaks stay within half a channel.
  EXPECT_NEAR(first, 602.3, 0.5) << table[3] << "\n" << table[4];
  EXPECT_NEAR(second, 692.3, 0.5);
  const auto fit = lines_of("rawaxis.fit");
  ASSERT_EQ(fit.size(), 1025u);
  EXPECT_NE(fit[0].find("2   fit curves (Log scale)"), std::string::npos) << fit[0];
  EXPECT_EQ(trace_lines(trace(), "menu-state \"Options\" \"Abs Scale\" enabled checked").size(), 1u);
  EXPECT_EQ(trace_lines(trace(), "menu-state \"Options\" \"Log Scale\" enabled").size(), 1u);
  EXPECT_EQ(trace_lines(trace(), "mouse-unregister 15 65").size(), 1u);
}

// A frame load with a file of the listing's name in the folder (another run's listing, under
// way): the run reads its own listing, all 1024 channels, and leaves that file's bytes alone.
TEST_F(PeakProgramRun, AFrameLoadLeavesAFileOfTheListingsNameAlone) {
  const std::string other = " 1 2 3\n 2 2 3\n";
  std::ofstream("rawaxis.dat") << other;
  const ProcessRun run = run_peak({"AGB001.DAT"});
  ASSERT_EQ(run.exit_status, 0) << run.errors << trace();
  EXPECT_NE(trace().find(" 1024"), std::string::npos) << trace();
  std::ifstream in("rawaxis.dat");
  std::ostringstream bytes;
  bytes << in.rdbuf();
  EXPECT_EQ(bytes.str(), other);
}

// The File menu's standard actions on the drawn frame: its picture copied, saved as a PNG and
// printed into a PDF of one page.
TEST_F(PeakProgramRun, StandardActionsOfTheFileMenu) {
  pelmo::testing::StandardActionSteps steps;
  steps.graphics_unit = 15;
  script(steps.script(dir()) + "menu \"File\" \"Exit\"\n");
  const ProcessRun run = run_peak({"AGB001.DAT"});
  EXPECT_EQ(run.exit_status, 0) << run.errors << trace();
  ASSERT_EQ(trace_lines(trace(), "open-graphics 15 \"Graphics Window\" 945x708").size(), 1u) << trace();
  pelmo::testing::expect_standard_action_files(dir(), steps, "", 945, 708, 945, 708);
}

TEST_F(PeakProgramRun, MissingFrameShowsTheBoxAndTheEmptyWindow) {
  script("expect-box \"PEAK\" \" PEAK -E- No data found\"\nbox -> ok\nmenu \"File\" \"Exit\"\n");
  const ProcessRun run = run_peak({"missing.dat"});
  EXPECT_EQ(run.exit_status, 0) << run.errors << trace();
  EXPECT_EQ(trace_lines(trace(), "expect-box \"PEAK\" matched").size(), 1u) << trace();
}

TEST_F(PeakProgramRun, MakeAxisFromFittedBehenatePeaks) {
  ProcessRun run = run_peak({"AGB001.DAT"});
  ASSERT_EQ(run.exit_status, 0) << run.errors << trace();
  read_view(trace());
  std::string steps = "menu \"Options\" \"Abs Scale\"\nmenu \"MakeAxis\"\nspin \"1016\" 50\n"
                      "set \"1011\" \"1\"\nclick \"1000\"\n";
  steps += pick_steps({602.3, 692.3, 782.3});
  steps += "mouse 15 move 20 20\nmouse 15 right-down 20 20\nset \"1012\" \"2\"\nclick \"1024\"\n"
           "expect-box \"AXIS\" \"The angulax axis file saxis.dat was made from Ag-benehalte data "
           "(spacing 5.83 nm)\"\nbox -> ok\n"
           "menu \"MakeAxis\"\nclick \"1028\"\nclick \"1025\"\nbox -> ok\n"
           "menu \"MakeAxis\"\nclick \"1027\"\nmenu \"File\" \"Exit\"\n";
  script(steps);
  run = run_peak({"AGB001.DAT"});
  EXPECT_EQ(run.exit_status, 0) << run.errors << trace();
  const auto axis = lines_of("saxis.dat");
  ASSERT_EQ(axis.size(), 1024u);
  EXPECT_EQ(axis[0].size(), 29u);
  for (int n = 1; n <= 3; ++n) {
    const double channel = 512.3 + 90.0 * n;
    // The axis at the fitted peaks: 2πn/5.838 nm⁻¹ (linear between the file's channels).
    const int k = static_cast<int>(channel);
    const double s0 = std::stod(axis[k - 1].substr(15)), s1 = std::stod(axis[k].substr(15));
    const double s = s0 + (s1 - s0) * (channel - k);
    EXPECT_NEAR(s / (6.283185307179586 * n / 5.838), 1.0, 2e-4) << n;
  }
  // Clear leaves a blank file name: the user-defined axis gets the box, no file.
  EXPECT_EQ(trace_lines(trace(), "box \"AXIS\" \" PEAK -E- Cannot write the angular axis file \"").size(), 1u)
      << trace();
  // The spin at 50 wrote its order into the edit, which the step then set back to 1.
  EXPECT_EQ(trace_lines(trace(), "handler 101 1016 change").size(), 1u) << trace();
}

// The help section pages at 250 and 500 lines and once more at its end; a marker with a digit
// after the name opens it, one with a blank before the name does not, and without a file
// the box tells it.
TEST_F(PeakProgramRun, HelpPagesAndItsFailures) {
  const fs::path suite = dir() / "suite";
  fs::create_directories(suite / "Doc" / "axis");
  environment_->set("PELMO", (suite.string() + "/").c_str());
  std::string text = "before\n%%% HELP\nnot this\n%%%HELP2\n";
  for (int i = 1; i <= 600; ++i) text += "help line " + std::to_string(i) + "\n";
  text += "%%%NEXT\nafter\n";
  std::ofstream(suite / "Doc" / "axis" / "axis.txt") << text;
  script("menu \"Help\"\nkey Enter\nkey Enter\nkey Enter\nmenu \"File\" \"Exit\"\n");
  ProcessRun run = run_peak({});
  EXPECT_EQ(run.exit_status, 0) << run.errors << trace();
  EXPECT_EQ(trace_lines(trace(), "wait key 17").size(), 3u) << trace();
  EXPECT_EQ(trace_lines(trace(), "|  help line 600").size(), 1u);
  EXPECT_EQ(trace_lines(trace(), "|  not this").size(), 0u);
  // The window keeps the last 300 lines: the pause after line 250 has scrolled out of it.
  EXPECT_EQ(trace_lines(trace(), "| " + std::string(" Press ENTER to continue")).size(), 2u);
  fs::remove(suite / "Doc" / "axis" / "axis.txt");
  script("menu \"Help\"\nexpect-box \" PEAK \" \"Cannot find help file\"\nbox -> ok\n"
         "menu \"File\" \"Exit\"\n");
  run = run_peak({});
  EXPECT_EQ(run.exit_status, 0) << run.errors << trace();
  EXPECT_EQ(trace_lines(trace(), "expect-box \" PEAK \" matched").size(), 1u) << trace();
}

// File/Load file: a two-column curve in another folder (errors estimated, the folder becomes
// the current one, the output files named after the curve); an empty file gets the box.
TEST_F(PeakProgramRun, LoadByDialogAndAnEmptyFile) {
  // peak keeps 20 characters of $PELMO: a short suite folder of this test's own.
  const fs::path suite = "/tmp/pk" + std::to_string(getpid()), data = dir() / "data";
  fs::create_directories(suite);
  fs::create_directories(data);
  environment_->set("PELMO", (suite.string() + "/").c_str());
  {
    std::ofstream curve(data / "ring.dat");
    curve << "A ring\n";
    for (int k = 1; k <= 200; ++k)
      curve << k * 0.01 << " " << 10 + 1000 * std::exp(-(k - 100.0) * (k - 100.0) / 50.0) << "\n";
  }
  std::ofstream(data / "empty.dat").close();
  script("menu \"File\" \"Load file\"\nfile -> " + (data / "ring.dat").string() +
         "\nmenu \"Parameters\" \"Save Fit\"\nmenu \"File\" \"Load file\"\nfile -> " +
         (data / "empty.dat").string() +
         "\nexpect-box \"PEAK\" \" PEAK -E- No data found\"\nbox -> cancel\n"
         "menu \"File\" \"Load file\"\nfile -> cancel\nmenu \"File\" \"Exit\"\n");
  const ProcessRun run = run_peak({});
  EXPECT_EQ(run.exit_status, 0) << run.errors << trace();
  EXPECT_TRUE(fs::exists(data / "ring.fit")) << trace();
  EXPECT_EQ(lines_of(data / "ring.fit").size(), 201u);
  EXPECT_EQ(lines_of(suite / "PEAK.ini"), std::vector<std::string>{(data.string() + "/")});
  EXPECT_EQ(trace_lines(trace(), "expect-box \"PEAK\" matched").size(), 1u);
  fs::remove_all(suite);
}

// Zoom with reversed corners shows the same view as in order (the band drawn while the
// mouse moves); a 4-point range then gets the short-range message and empties the table;
// Reset and Esc redraw the full view.
TEST_F(PeakProgramRun, ZoomAndAShortRange) {
  ProcessRun run = run_peak({"AGB001.DAT"});
  ASSERT_EQ(run.exit_status, 0) << run.errors << trace();
  read_view(trace());
  const std::string a = std::to_string(pixel_of(560)), b = std::to_string(pixel_of(660));
  const std::string beyond = std::to_string(pixel_of(680));
  const std::string zoom = "menu \"Options\" \"Zoom\"\nmouse 15 left-double " + b +
                           " 500\nmouse 15 move " + beyond + " 520\nmouse 15 right-down " + a +
                           " 100\n";
  script(zoom);
  run = run_peak({"AGB001.DAT"});
  ASSERT_EQ(run.exit_status, 0) << run.errors << trace();
  const auto views = trace_lines(trace(), "view world");
  ASSERT_EQ(views.size(), 2u) << trace();
  EXPECT_GE(trace_lines(trace(), "draw 15 pixels").size(), 2u);  // the band and its restore
  read_view(trace());
  EXPECT_LT(left_, 560.0);
  EXPECT_GT(left_, 500.0);
  EXPECT_GT(right_, 660.0);
  EXPECT_LT(right_, 720.0);
  // On the zoomed view (about 12 pixels a channel) a range of channels 601 to 604.
  script(zoom + "menu \"Select\"\n" +
         "mouse 15 move " + std::to_string(pixel_of(600.5)) + " 300\nmouse 15 left-down " +
         std::to_string(pixel_of(600.5)) + " 300\nmouse 15 move " + std::to_string(pixel_of(604.5)) +
         " 300\nmouse 15 left-down " + std::to_string(pixel_of(604.5)) + " 300\nmouse 15 move 5 5\n"
         "mouse 15 right-down 5 5\nmouse 15 left-down 5 5\nmenu \"Parameters\" \"Save Par\"\n"
         "menu \"Reset\"\nkey Escape\nmenu \"File\" \"Exit\"\n");
  run = run_peak({"AGB001.DAT"});
  EXPECT_EQ(run.exit_status, 0) << run.errors << trace();
  bool short_message = false;
  for (const std::string& t : trace_lines(trace(), "draw 15 text"))
    short_message |= t.find("You selected less than 5 points, please reselect") != std::string::npos;
  EXPECT_TRUE(short_message) << trace();
  // The table was emptied: Save Par writes labels only.
  const auto table = lines_of("rawaxis.out");
  ASSERT_EQ(table.size(), 16u);
  EXPECT_EQ(table[2], "Peak numbers             ");
  const auto all_views = trace_lines(trace(), "view world");
  EXPECT_EQ(all_views.back(), all_views.front());  // Reset and Esc: the full view again
}

// On an X server: the frame with the fitted ring peaks and their labels, and the MakeAxis
// dialog after the fit. The first run shows the view, to place the picks.
TEST_F(PeakProgramRun, ScreenshotsOfTheFittedFrameAndTheDialog) {
  if (std::system("command -v xvfb-run > /dev/null 2>&1") != 0) GTEST_SKIP() << "no xvfb-run";
  take_screenshot("peak", 211, "peak_view.png", "snapshot screen @shot\n", "", {"AGB001.DAT"});
  read_view(trace());
  std::string steps = "menu \"Options\" \"Abs Scale\"\nmenu \"MakeAxis\"\nclick \"1000\"\n";
  steps += pick_steps({422.3, 602.3, 692.3});
  steps += "mouse 15 move 20 20\nmouse 15 right-down 20 20\nsnapshot screen @shot\n"
           "click \"1027\"\nmenu \"File\" \"Exit\"\n";
  take_screenshot("peak", 213, "peak_fit_and_makeaxis.png", steps, "", {"AGB001.DAT"});
  EXPECT_EQ(trace_lines(trace(), "dialog-open 101").size(), 2u) << trace();
}

}  // namespace
}  // namespace pelmo::peak
