// A window program run as a user runs it, from a script: the test window program with its
// command window, menus, Help actions, file dialog, a measured curve with error bars, beads
// and the closing prompt; the same with an answer file on standard input; the refusals
// before the start; a screenshot on a real X server; and the console programs, which load no
// Qt and need no display.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "subprocess.hpp"
#include "window_output_files.hpp"  // for expect_screen_picture
#include "write_faults.hpp"         // for run_with_file_size_limit, folder_files

namespace pelmo {
namespace {

namespace fs = std::filesystem;
using testing::run_process;

const std::string demo = std::string(PELMO_DRIVER_DIR) + "/window_demo_driver";

std::string file_text(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

bool has_line(const std::string& text, const std::string& line) {
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);)
    if (l == line) return true;
  return false;
}

std::size_t lines_starting(const std::string& text, const std::string& prefix) {
  std::istringstream in(text);
  std::size_t n = 0;
  for (std::string l; std::getline(in, l);) n += l.rfind(prefix, 0) == 0;
  return n;
}

// A scratch suite directory with the test program's help file, and the window environment
// of an unattended run (offscreen, a private runtime directory, a fixed screen).
class WindowRun : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("pelmo-qw-program-" + std::to_string(getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "suite/Doc/Qwdemo");
    fs::create_directories(dir_ / "data");
    fs::create_directories(dir_ / "runtime");
    fs::permissions(dir_ / "runtime", fs::perms::owner_all);
    std::ofstream(dir_ / "suite/Doc/Qwdemo/qwdemo.txt")
        << "%%%ABOUT\n Window layer test program\n%%%INSTRUCTIONS\n Answer the question.\n%%%END\n";
    // The curve with its licence notice (its first line) as it stands.
    fs::copy_file(fs::path(PELMO_SOURCE_DIR) / "examples/conalbumin_sans.dat",
                  dir_ / "data/conalbumin_sans.dat");
    setenv("PELMO", (dir_ / "suite").c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("XDG_RUNTIME_DIR", (dir_ / "runtime").c_str(), 1);
    setenv("PELMO_WINDOW_SCREEN", "1024x768", 1);
    setenv("PELMO_WINDOW_TRACE", (dir_ / "trace.txt").c_str(), 1);
    unsetenv("PELMO_WINDOW_CONSOLE");
  }
  void TearDown() override {
    for (const char* name : {"PELMO", "QT_QPA_PLATFORM", "PELMO_WINDOW_SCREEN",
                             "PELMO_WINDOW_TRACE", "PELMO_WINDOW_SCRIPT", "PELMO_WINDOW_CONSOLE"})
      unsetenv(name);
    fs::remove_all(dir_);
  }
  void script(const std::string& text) {
    std::ofstream(dir_ / "script.txt") << text;
    setenv("PELMO_WINDOW_SCRIPT", (dir_ / "script.txt").c_str(), 1);
  }
  std::string trace() const { return file_text(dir_ / "trace.txt"); }
  fs::path dir_;
};

// The curve as the test reads it: s and I of the data lines.
void read_curve(const fs::path& file, std::vector<double>& s, std::vector<double>& intensity) {
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    double a, b, c;
    if (words >> a >> b >> c) {
      s.push_back(a);
      intensity.push_back(b);
    }
  }
}

TEST_F(WindowRun, ScriptedRunThroughEveryPart) {
  const fs::path curve = dir_ / "data/conalbumin_sans.dat";
  script("line \"250\"\n"
         "menu \"Help\" \"About\"\n"
         "expect-box \"ABOUT\" \"  Window layer test program \"\n"
         "box -> ok\n"
         "menu \"Help\" \"Instructions\"\n"
         "key Enter\n"
         "file -> " + curve.string() + "\n"
         "key Enter\n"
         "key Enter\n"
         "key Enter\n");
  const auto run = run_process(demo, {});
  EXPECT_EQ(run.exit_status, 0) << run.errors;
  const std::string t = trace();
  for (const char* menu : {"menu \"File\":", "menu \"Edit\":", "menu \"View\":",
                           "menu \"Window\":", "menu \"Help\": \"About\" \"Instructions\""})
    EXPECT_EQ(lines_starting(t, menu), 1u) << menu;
  EXPECT_EQ(lines_starting(t, "|  Number of points ....................... <          100 >: 250"), 1u)
      << t;
  EXPECT_TRUE(has_line(t, "box \"ABOUT\" \"  Window layer test program \" [ok]"));
  EXPECT_TRUE(has_line(t, "open-text 17 \"Help Window\" at 0,0 size 52x41"));
  EXPECT_EQ(lines_starting(t, "file-dialog filters \"DATA files(*.dat)\" \"*.dat\" directory \""), 1u);
  EXPECT_EQ(file_text(dir_ / "suite/qwdemo.ini"), (dir_ / "data").string() + "/\n");
  EXPECT_TRUE(has_line(t, "|  File to be opened: conalbumin_sans.dat"));

  // Every point of the curve as a dot (200 points or more), where the margin formulas
  // of the test's own map put it: blank size word, 0.625 · 972 by 0.75 · 729 pixels.
  std::vector<double> s, intensity;
  read_curve(curve, s, intensity);
  ASSERT_GT(s.size(), 200u);
  ASSERT_TRUE(has_line(t, "open-graphics 15 \"Graphics Window\" 607x546 at 0,0")) << t;
  const int w = 607, h = 546;
  const double s_min = *std::min_element(s.begin(), s.end());
  const double s_max = *std::max_element(s.begin(), s.end());
  const double i_min = *std::min_element(intensity.begin(), intensity.end());
  const double i_max = *std::max_element(intensity.begin(), intensity.end());
  const double k = 8.0 * (s_max - s_min) / (w - 64.0), l = 36.0 * (i_max - i_min) / (h - 72.0);
  EXPECT_EQ(lines_starting(t, "draw 15 filled-ellipse"), s.size());
  for (std::size_t i : {std::size_t{0}, s.size() / 2, s.size() - 1}) {
    const int px = static_cast<int>(
        std::floor((s[i] - (s_min - 6 * k)) / (s_max - s_min + 10 * k) * w + 0.5));
    const int py = static_cast<int>(
        std::floor((i_max + l - intensity[i]) / (i_max - i_min + 2 * l) * h + 0.5));
    const std::string box = std::to_string(px - 1) + "," + std::to_string(py - 1) + " " +
                            std::to_string(px + 1) + "," + std::to_string(py + 1);
    EXPECT_EQ(lines_starting(t, "draw 15 filled-ellipse " + box + " #800000"), 1u)
        << "point " << i << " at " << box;
  }
  EXPECT_EQ(lines_starting(t, "draw 15 pixels"), 9u);  // one bead per colour scheme
  EXPECT_TRUE(has_line(t, "|  Press CR to terminate the program"));
  EXPECT_TRUE(has_line(t, "exit 0"));
  EXPECT_EQ(lines_starting(t, "qt: "), lines_starting(t, "qt: This plugin does not support"))
      << "Qt warnings other than the offscreen plugin's";
}

TEST_F(WindowRun, AnswerFileOnStandardInput) {
  setenv("PELMO_WINDOW_CONSOLE", "stdio", 1);
  script("key Enter\nkey Enter\nkey Enter\n");
  testing::ProcessInput input;
  input.text = "! a comment line\n33\n";
  const auto run = run_process(demo, {(dir_ / "data/conalbumin_sans.dat").string()}, input);
  EXPECT_EQ(run.exit_status, 0) << run.errors;
  EXPECT_NE(run.output.find(" Number of points ....................... <          100 >: "),
            std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find(" Press CR to terminate the program\n"), std::string::npos);
  std::vector<double> s, intensity;
  read_curve(dir_ / "data/conalbumin_sans.dat", s, intensity);
  EXPECT_EQ(lines_starting(trace(), "draw 15 filled-ellipse"), s.size());
}

TEST_F(WindowRun, RefusalsBeforeTheStart) {
  script("key Enter\nkey Sideways\n");
  auto run = run_process(demo, {});
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.errors, "Window script line 2 not understood: key Sideways\n");
  EXPECT_FALSE(fs::exists(dir_ / "trace.txt"));

  script("key Enter\n");
  unsetenv("QT_QPA_PLATFORM");
  const char* display = std::getenv("DISPLAY");
  const std::string saved = display ? display : "";
  unsetenv("DISPLAY");
  run = run_process(demo, {});
  if (!saved.empty()) setenv("DISPLAY", saved.c_str(), 1);
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.errors,
            "No display: set DISPLAY, or QT_QPA_PLATFORM=offscreen for a run without one.\n");
}

TEST_F(WindowRun, UnansweredWaitEndsTheRun) {
  script("line \"250\"\n");
  const auto run = run_process(demo, {});
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.errors, "No window script step answers the file dialog\n");
  EXPECT_TRUE(has_line(trace(), "exit 1"));
}

// A question in the command window with no script and standard input closed: the run ends
// at once with status 1 and names the question (a read given up inside the command window's
// stream once looked like a bad answer to the program, which asked again for ever).
TEST_F(WindowRun, UnansweredQuestionEndsTheRun) {
  unsetenv("PELMO_WINDOW_SCRIPT");
  const auto run = run_process("/usr/bin/timeout", {"-s", "KILL", "20", demo});
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.errors, "No window script step answers the line input of unit 6 at "
                        "\"Number of points ....................... <          100 >:\"\n");
  EXPECT_TRUE(has_line(trace(), "exit 1"));
}

TEST_F(WindowRun, ScreenshotOnAnXServer) {
  if (std::system("command -v xvfb-run > /dev/null 2>&1") != 0) GTEST_SKIP() << "no xvfb-run";
  // Each X test starts its search for a free display at its own number, so that two of
  // them started at once by a parallel test run do not take the same one.
  const fs::path shot = dir_ / "window_demo.png";
  script("line \"250\"\n"
         "snapshot screen " + shot.string() + "\n"
         "key Enter\n"
         "key Enter\n"
         "key Enter\n");
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  const auto run = run_process("/usr/bin/xvfb-run",
                               {"-a", "-n", "140", "-s", "-screen 0 1280x1024x24", demo,
                                (dir_ / "data/conalbumin_sans.dat").string()});
  EXPECT_EQ(run.exit_status, 0) << run.errors;
  EXPECT_TRUE(has_line(trace(), "snapshot screen \"" + shot.string() + "\" saved")) << trace();
  testing::expect_screen_picture(shot.string(), 8);
}

// The curve's first 20 points in a file of their own: a short trace, and a plot whose picture
// and page are far larger than the trace.
fs::path short_curve(const fs::path& dir) {
  std::ifstream in(dir / "data/conalbumin_sans.dat");
  const fs::path path = dir / "data/short.dat";
  std::ofstream out(path);
  std::string line;
  for (int k = 0; k < 22 && std::getline(in, line); ++k) out << line << "\n";
  return path;
}

// Save and Print of the plot into the given files, each answered by its box when it fails.
std::string saves_answering_boxes(const fs::path& picture, const fs::path& page) {
  return "line \"250\"\n"
         "menu \"File\" \"Save ...\"\nfile -> " + picture.string() + "\nbox -> ok\n"
         "menu \"File\" \"Print ...\"\nfile -> " + page.string() + "\nbox -> ok\n"
         "key Enter\nkey Enter\nkey Enter\n";
}

// A save that fails (the disk takes no more than 16 KiB of a file) is told in a box and leaves
// the old picture and the old page as they were, with nothing beside them; the run goes on and
// ends with status 1, naming the first file it could not write.
TEST_F(WindowRun, FailedSavesKeepTheOldPictureAndPage) {
  const fs::path curve = short_curve(dir_);
  const fs::path pictures = dir_ / "pictures";
  fs::create_directories(pictures);
  for (const char* name : {"plot.bmp", "plot.pdf"}) std::ofstream(pictures / name) << "an older picture\n";
  script(saves_answering_boxes(pictures / "plot.bmp", pictures / "plot.pdf"));
  const auto before = testing::folder_files(pictures);
  const auto run = testing::run_with_file_size_limit(demo, {curve.string()}, 16384);
  EXPECT_EQ(run.exit_status, 1) << run.errors;
  const std::string t = trace();
  EXPECT_NE(t.find(" --F- Cannot write the file " + (pictures / "plot.bmp").string() +
                   ": File too large"),
            std::string::npos)
      << t;
  for (const char* name : {"plot.bmp", "plot.pdf"}) {
    const std::string path = (pictures / name).string();
    EXPECT_NE(t.find("\"" + path + "\" " + (name == std::string("plot.bmp") ? "BMP 607x546 failed" : "PDF 1 page failed")),
              std::string::npos)
        << t;
    EXPECT_NE(t.find(" \"The file could not be written: " + path + "\" [ok]"), std::string::npos) << t;
  }
  EXPECT_TRUE(testing::folder_files(pictures) == before);
}

// A picture or a page saved under the name of the curve the run read, or of a hard link to it,
// is refused with the reason in the command window and the box, and the curve stands.
TEST_F(WindowRun, SavesOverTheRunsInputAreRefused) {
  const fs::path curve = short_curve(dir_);
  const fs::path link = dir_ / "data/short.pdf";
  fs::create_hard_link(curve, link);
  script(saves_answering_boxes(curve, link));
  const auto before = testing::folder_files(dir_ / "data");
  const auto run = run_process(demo, {curve.string()});
  EXPECT_EQ(run.exit_status, 0) << run.errors;
  const std::string t = trace();
  for (const fs::path& path : {curve, link}) {
    EXPECT_EQ(lines_starting(t, "|  Error -- output file " + path.string() +
                                    " would replace the input file " + curve.string()),
              1u)
        << t;
    EXPECT_NE(t.find(" \"The file could not be written: " + path.string() + "\" [ok]"), std::string::npos)
        << t;
  }
  EXPECT_TRUE(testing::folder_files(dir_ / "data") == before);
}

TEST(ConsoleBuild, LoadsNoQtAndNeedsNoDisplay) {
  const std::string programs[] = {std::string(PELMO_PROGRAM_DIR) + "/guinfit",
                                  std::string(PELMO_DRIVER_DIR) + "/dialogue_driver"};
  for (const std::string& program : programs) {
    const auto libraries = run_process("/usr/bin/ldd", {program});
    ASSERT_EQ(libraries.exit_status, 0) << program;
    EXPECT_EQ(libraries.output.find("Qt"), std::string::npos) << libraries.output;
  }
  const char* display = std::getenv("DISPLAY");
  const std::string saved = display ? display : "";
  unsetenv("DISPLAY");
  unsetenv("QT_QPA_PLATFORM");
  const auto guinfit = run_process(programs[0], {"--help"});
  const auto dialogue = run_process(programs[1], {});
  if (!saved.empty()) setenv("DISPLAY", saved.c_str(), 1);
  EXPECT_EQ(guinfit.exit_status, 0);
  EXPECT_NE(guinfit.output.find("USAGE:"), std::string::npos);
  EXPECT_EQ(dialogue.exit_status, 0);  // end of input at its first question
}

}  // namespace
}  // namespace pelmo
