// The window build of beadshape run offscreen on a .out file that pdis writes from the
// conalbumin curve: the file dialog with its title and filter, the chosen name used, a
// cancelled dialog falling back to the typed question, the plot after every temperature step
// (captions, curves and the atoms seen along z, which are the model files' x and y), the
// result files equal to the console program's on the same answers, a screenshot on an X
// server, and a run that nothing answers ending at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "subprocess.hpp"
#include "window_build_runs.hpp"

namespace {

namespace fs = std::filesystem;
using pelmo::testing::ProcessRun;
using pelmo::testing::run_process;
using pelmo::testing::count_lines;
using pelmo::testing::text_lines;
using pelmo::testing::trace_lines;
using pelmo::testing::WindowBuildRun;

std::string text_of(const fs::path& path) { return pelmo::testing::detail::text_of_file(path); }

// A result file with the clock stamps, the measured time of a call and the processor seconds
// of the step lines masked.
std::string comparable(const fs::path& path) {
  return pelmo::testing::annealing_comparable(path, {"CPU per function call"});
}

// The number after the caption's colon in a file's caption line.
double caption_value(const std::string& text, const std::string& caption) {
  const std::size_t at = text.find(caption);
  if (at == std::string::npos) return NAN;
  return std::stod(text.substr(text.find(": ", at) + 2));
}

struct Atom {
  double x, y;
};

std::vector<Atom> pdb_atoms(const fs::path& path) {
  std::vector<Atom> atoms;
  for (const std::string& line : text_lines(text_of(path)))
    if (line.rfind("ATOM  ", 0) == 0)
      atoms.push_back({std::stod(line.substr(30, 8)), std::stod(line.substr(38, 8))});
  return atoms;
}

struct Box {
  int left = 0, top = 0, right = 0, bottom = 0;
};

// The boxes of the filled markers of a colour in a part of the trace.
std::vector<Box> marker_boxes(const std::vector<std::string>& plot, const std::string& colour) {
  std::vector<Box> boxes;
  for (const std::string& line : plot) {
    if (line.rfind("draw 15 filled-ellipse ", 0) != 0 || line.find(colour) == std::string::npos)
      continue;
    Box b;
    std::sscanf(line.c_str(), "draw 15 filled-ellipse %d,%d %d,%d", &b.left, &b.top, &b.right,
                &b.bottom);
    boxes.push_back(b);
  }
  return boxes;
}

class BeadshapeWindow : public WindowBuildRun {
 protected:
  void SetUp() override {
    WindowBuildRun::SetUp();
    fs::copy_file(fs::path(PELMO_SOURCE_DIR) / "examples/conalbumin_sans.dat", "conalbumin.dat");
    // pdis in its dialogue: INPUT1, the defaults, RMAX 95 Å on 61 points, ALPHA found, save.
    const ProcessRun pdis = run_process(
        std::string(PELMO_PROGRAM_DIR) + "/pdis", {},
        {"\nconalbumin.dat\n\n\n\n\n\nn\n\n\n\n\n\n95\n61\n\n\n1\nn\ns\n"});
    ASSERT_EQ(pdis.exit_status, 0) << pdis.output;
    ASSERT_TRUE(fs::exists("pdis.out"));
  }
  // Expert answers of a short run (packing radius 6 Å, three steps of 2000 iterations); the
  // input file name is left out when the dialog gives it.
  static std::string answers(bool with_name) {
    return std::string("E\ncon.log\n") + (with_name ? "pdis.out\n" : "") +
           "conalbumin test\n1\n1\n40\n-1\n10\n\nP1\n\n6\n\n\n\n\n\n\nY\n\n\n\n\n0.9\n1\n2000\n"
           "200\n5\n3\n";
  }
  // The window run and the console run on the same answers, both with one fixed seed in place
  // of the clock's, which differs from run to run.
  void run_both(const std::string& script_text, bool name_in_answers) {
    fix_seed();
    script(script_text);
    window_ = run_process(program_path("beadshapeqw"), {}, {answers(name_in_answers)});
    for (const char* file : {"con-0.pdb", "con-1.pdb", "con.fit", "con.fir", "con.log"})
      fs::rename(file, std::string("window-") + file);
    console_ = run_process(program_path("beadshape"), {}, {answers(true)});
    for (const char* log : {"con.log", "window-con.log"})
      EXPECT_EQ(caption_value(text_of(log), "Random sequence initialized from"),
                std::stod(fixed_seed))
          << log;
  }
  void expect_same_results() {
    for (const char* file : {"con-0.pdb", "con-1.pdb", "con.fit", "con.fir", "con.log"})
      EXPECT_EQ(comparable(std::string("window-") + file), comparable(file)) << file;
  }
  ProcessRun window_, console_;
};

TEST_F(BeadshapeWindow, ChosenFileAndAPlotAfterEveryStep) {
  run_both("file -> " + (dir_ / "pdis.out").string() + "\nkey Enter\n", false);
  ASSERT_EQ(window_.exit_status, 0) << window_.output << window_.errors;
  ASSERT_EQ(console_.exit_status, 0) << console_.output;
  const std::string t = trace();
  EXPECT_EQ(trace_lines(t, "file-dialog filters \"PDIS output files (*.out)\" \"*.out\" ").size(),
            1u);
  EXPECT_NE(t.find(" title \"             ***  PLEASE SELECT THE INPUT FILE NAME  ***\"\n"),
            std::string::npos)
      << t;
  EXPECT_EQ(window_.output.find("/help for batch mode use"), std::string::npos);
  // The hint names the console program as it is installed.
  EXPECT_NE(console_.output.find("  Type beadshape /help for batch mode use        \n"),
            std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(std::string(PELMO_PROGRAM_DIR) + "/beadshape"));
  EXPECT_EQ(window_.output.find("Input data, PDIS output file name"), std::string::npos)
      << "the chosen name is used";
  EXPECT_NE(window_.output.find(" File to be opened: pdis.out\n"), std::string::npos);
  expect_same_results();

  // One plot per temperature step, and one closing wait.
  const std::string log = text_of("con.log");
  std::size_t steps = 0;
  for (const std::string& line : text_lines(log)) steps += line.rfind(" j: ", 0) == 0;
  ASSERT_EQ(steps, 3u);
  EXPECT_EQ(trace_lines(t, "open-graphics 15 ").size(), steps);
  EXPECT_EQ(trace_lines(t, "wait key 15").size(), 1u);

  // The last plot, against the files of the last step.
  const std::vector<std::string> all = text_lines(t);
  const auto last_open = std::find_if(all.rbegin(), all.rend(), [](const std::string& l) {
                           return l.rfind("open-graphics 15 ", 0) == 0;
                         }).base();
  const std::vector<std::string> plot(last_open, all.end());
  const std::vector<std::string> fit = text_lines(text_of("con.fit"));
  const std::string header = fit[0].substr(fit[0].find_first_not_of(' '));
  for (const std::string& caption :
       {std::string("Pdis file :  pdis.out"), std::string("Log file :  con.log"), header,
        std::string("conalbumin test"), std::string("s, 1/A"), std::string("lg I")})
    EXPECT_EQ(count_lines(plot, "draw 15 text ", "\"" + caption + "\""), 1u) << caption;
  // The measured points from the first non-zero one as circles (pdis writes the extrapolated
  // rows to s = 0 with J EXP = 0), the knot curve and the fit as lines on the fitted points.
  const std::size_t points = static_cast<std::size_t>(caption_value(log, "Number of PDIS data points"));
  const std::size_t extrapolated = fit.size() - 1 - (text_lines(text_of("con.fir")).size() - 1);
  EXPECT_EQ(count_lines(plot, "draw 15 ellipse "), points - extrapolated);
  EXPECT_EQ(count_lines(plot, "draw 15 line ", "#000080"), fit.size() - 2) << "knot curve";
  EXPECT_EQ(count_lines(plot, "draw 15 line ", "#008000"), fit.size() - 2) << "fit";

  // The atoms seen along z: every particle and solvent atom at its x and y in the square of
  // half-width R + r0 about the origin of the generated sphere.
  const std::string particle_file = text_of("con-1.pdb");
  const double r0 = caption_value(particle_file, "DAM packing radius");
  const double half = caption_value(text_of("con-0.pdb"), "Radius of the sphere") + r0;
  const std::vector<std::string> frames = [&] {
    std::vector<std::string> found;
    for (const std::string& l : plot)
      if (l.rfind("draw 15 rectangle ", 0) == 0) found.push_back(l);
    return found;
  }();
  ASSERT_EQ(frames.size(), 2u) << "the curve frame and the square";
  int left = 0, top = 0, right = 0, bottom = 0;
  std::sscanf(frames[1].c_str(), "draw 15 rectangle %d,%d %d,%d", &left, &top, &right, &bottom);
  EXPECT_EQ(right - left, bottom - top) << "square in pixels";
  const double side = right - left;
  struct Phase {
    const char* file;
    const char* colour;
    double radius;
  } phases[] = {{"con-1.pdb", "#FF0000", r0}, {"con-0.pdb", "#808080", 0.1 * r0}};
  for (const Phase& phase : phases) {
    const std::vector<Atom> atoms = pdb_atoms(phase.file);
    std::vector<Box> markers = marker_boxes(plot, phase.colour);
    ASSERT_EQ(markers.size(), atoms.size()) << phase.file;
    // The marker's size: r0 or 0.1·r0 in pixels of the square.
    const Box& first = markers.front();
    EXPECT_EQ((first.right - first.left) / 2,
              static_cast<int>(std::floor(phase.radius / (2 * half) * side + 0.5)))
        << phase.file;
    for (const Atom& a : atoms) {
      // The pixel of the model file's x and y (three decimals: within one pixel).
      const double px = left + (a.x + half) / (2 * half) * side;
      const double py = top + (half - a.y) / (2 * half) * side;
      const auto near = std::find_if(markers.begin(), markers.end(), [&](const Box& b) {
        return std::fabs((b.left + b.right) / 2.0 - px) <= 1.0 &&
               std::fabs((b.top + b.bottom) / 2.0 - py) <= 1.0;
      });
      ASSERT_NE(near, markers.end()) << phase.file << " " << a.x << " " << a.y;
      markers.erase(near);
    }
  }
}

TEST_F(BeadshapeWindow, CancelledDialogAsksTheName) {
  run_both("file -> cancel\n", true);
  ASSERT_EQ(window_.exit_status, 0) << window_.output << window_.errors;
  const std::string t = trace();
  EXPECT_EQ(trace_lines(t, "file -> cancel").size(), 1u);
  EXPECT_NE(window_.output.find(" Input data, PDIS output file name "), std::string::npos);
  // A file named at the console question is not plotted.
  EXPECT_TRUE(trace_lines(t, "open-graphics").empty());
  EXPECT_TRUE(trace_lines(t, "wait key").empty());
  expect_same_results();
}

// On an X server: the last step's plot, curves and the bead projection, as the screen shows
// it at the closing wait.
TEST_F(BeadshapeWindow, ScreenshotOnAnXServer) {
  if (std::system("command -v xvfb-run > /dev/null 2>&1") != 0) GTEST_SKIP() << "no xvfb-run";
  take_screenshot("beadshapeqw", 170, "beadshapeqw.png",
                  "file -> " + (dir_ / "pdis.out").string() + "\nsnapshot screen @shot\nkey Enter\n",
                  answers(false));
}

TEST_F(BeadshapeWindow, UnansweredQuestionEndsTheRun) {
  expect_unanswered_end("beadshapeqw", 20,
                        "[E]xpert ............................... <         Fast >:");
}

}  // namespace
