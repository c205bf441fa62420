// The window build of pdis run offscreen on the conalbumin curve: the INPUT1 file dialog with
// its title and filters, repeated after a cancel, the chosen name used and not asked again; no
// dialog when pdis.cfg gives INPUT1; the five plots with their captions and points; the result
// file equal to the console program's on the same answers; on lysozyme's curve the axes of the
// fit and p(r) plots clear of the title lines and inside the window; a screenshot of the p(r)
// plot on an X server; and a run that nothing answers ending at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "subprocess.hpp"
#include "window_build_runs.hpp"
#include "window_output_files.hpp"

namespace {

namespace fs = std::filesystem;
using pelmo::testing::ProcessRun;
using pelmo::testing::run_process;
using pelmo::testing::count_lines;
using pelmo::testing::text_lines;
using pelmo::testing::trace_lines;
using pelmo::testing::WindowBuildRun;

// The result file without the date line of each job's header, the one line that differs
// between two runs on the same answers.
std::string comparable(const fs::path& path) {
  std::string out;
  for (const std::string& line : text_lines(pelmo::testing::detail::text_of_file(path))) {
    const bool stamp = line.size() > 60 && line.find_first_not_of(' ') >= 40 &&
                       line.find(" 20") != std::string::npos && line.find(':') != std::string::npos;
    out += (stamp ? std::string("<date>") : line) + "\n";
  }
  return out;
}

// The integer after a text in a run's output.
int number_after(const std::string& text, const std::string& what) {
  const std::size_t at = text.find(what);
  return at == std::string::npos ? -1 : std::stoi(text.substr(at + what.size()));
}

// The trace split into its plots, each from its open-graphics line.
std::vector<std::vector<std::string>> plots_of(const std::string& trace) {
  std::vector<std::vector<std::string>> plots;
  for (const std::string& line : text_lines(trace)) {
    if (line.rfind("open-graphics 15 ", 0) == 0) plots.emplace_back();
    if (!plots.empty()) plots.back().push_back(line);
  }
  return plots;
}

const std::string dialog_line =
    "file-dialog filters \"DATA files(*.dat)\" \"*.dat\" \"ALL files(*.*)\" \"*.*\" ";
const std::string dialog_title =
    " title \"             ***  PLEASE SELECT THE FIRST DATA FILE NAME  ***\"";

class PdisWindow : public WindowBuildRun {
 protected:
  void SetUp() override {
    WindowBuildRun::SetUp();
    fs::copy_file(fs::path(PELMO_SOURCE_DIR) / "examples/conalbumin_sans.dat", "conalbumin.dat");
  }
  // PRINTER, [INPUT1,] OUTPUT, NSKIP1, INPUT2, NSKIP2, ISCALE, PLOINP "y", EXPERT, LKERN,
  // JOBTYP, LZRMIN, LZRMAX, RMAX 95, NREAL, KERNEL, IDET, ALPHA 0 (the search), PLOALPH "y",
  // PLORES "y", the menu accepted, EVAERR "y", PLOERR "y", NEXTJOB "n": all five plots.
  static std::string answers(bool with_name) {
    return std::string("\n") + (with_name ? "conalbumin.dat\n" : "") +
           "\n\n\n\n\ny\n\n\n\n\n\n95\n\n\n\n\ny\ny\n\ny\ny\nn\n";
  }
  ProcessRun run_window(const std::string& script_text, bool with_name = false) {
    script(script_text);
    return run_process(program_path("pdisqw"), {}, {answers(with_name)});
  }
};

TEST_F(PdisWindow, ChosenFileAndTheFivePlots) {
  const ProcessRun console = run_process(program_path("pdis"), {}, {answers(true)});
  ASSERT_EQ(console.exit_status, 0) << console.output;
  fs::rename("pdis.out", "console.out");
  // A cancelled dialog is offered again; five closing waits, one per plot.
  const ProcessRun window = run_window("file -> cancel\nfile -> " +
                                       (dir_ / "conalbumin.dat").string() +
                                       "\nkey Enter\nkey Enter\nkey Enter\nkey Enter\nkey Enter\n");
  ASSERT_EQ(window.exit_status, 0) << window.output << window.errors;
  const std::string t = trace();
  const std::vector<std::string> dialogs = trace_lines(t, dialog_line);
  ASSERT_EQ(dialogs.size(), 2u) << t;
  for (const std::string& line : dialogs)
    EXPECT_EQ(line.substr(line.size() - dialog_title.size()), dialog_title);
  EXPECT_EQ(window.output.find(" Input data, first file "), std::string::npos)
      << "the chosen name is not asked";
  EXPECT_NE(console.output.find(" Input data, first file "), std::string::npos);
  EXPECT_EQ(comparable("pdis.out"), comparable("console.out"));

  // The five plots: input data, the ALPHA search, data and fit, p(r), p(r) with errors.
  const auto plots = plots_of(t);
  ASSERT_EQ(plots.size(), 5u);
  EXPECT_EQ(trace_lines(t, "wait key 15").size(), 5u);
  const int points = number_after(window.output, "Total number of input data points read is ");
  const int knots = number_after(window.output, "Number of points in real space        [ ");
  ASSERT_GT(points, 200);  // error bars with dots, not disks
  ASSERT_GT(knots, 0);
  struct Expected {
    std::size_t plot;
    const char* caption;       // a text drawn
    const char* marker;        // the symbols' trace prefix
    std::size_t markers;
  } expected[] = {
      {0, "\"***    Input file(s) : conalbumin.dat\"", "draw 15 filled-ellipse ",
       static_cast<std::size_t>(points)},
      {1, "\"lg(ALPHA)\"", "", 0},
      {2, "\" Input file(s) : conalbumin.dat *** JOB = 0\"", "draw 15 ellipse ",
       static_cast<std::size_t>(points)},
      {3, "\"P(R)*E-3\"", "draw 15 ellipse ", static_cast<std::size_t>(knots)},
      {4, "\"P(R)*E-3\"", "draw 15 filled-ellipse ", static_cast<std::size_t>(knots)},
  };
  for (const Expected& e : expected) {
    EXPECT_EQ(count_lines(plots[e.plot], "draw 15 text ", e.caption), 1u) << e.plot;
    if (*e.marker) {
      EXPECT_EQ(count_lines(plots[e.plot], e.marker), e.markers) << e.plot;
    }
  }
  EXPECT_EQ(count_lines(plots[1], "draw 15 text ", "Golden section search"), 1u);
  EXPECT_EQ(count_lines(plots[2], "draw 15 text ", "\"ALPHA: "), 1u);
  EXPECT_EQ(count_lines(plots[2], "draw 15 text ", "Reciprocal space: Rg = "), 1u);
  EXPECT_EQ(count_lines(plots[3], "draw 15 text ", "Real space: Rg = "), 1u);
  EXPECT_EQ(count_lines(plots[4], "draw 15 text ", " +- "), 1u);
  // Plot 1's error bars are one line each.
  EXPECT_GE(count_lines(plots[0], "draw 15 line "), static_cast<std::size_t>(points));
}

TEST_F(PdisWindow, NoDialogWhenTheConfigurationGivesTheFile) {
  std::ofstream("pdis.cfg") << "Conalbumin, Dmax 95\nINPUT1  [ conalbumin.dat ]\n";
  const ProcessRun window =
      run_window("key Enter\nkey Enter\nkey Enter\nkey Enter\nkey Enter\n");
  ASSERT_EQ(window.exit_status, 0) << window.output << window.errors;
  EXPECT_TRUE(trace_lines(trace(), "file-dialog").empty());
  EXPECT_EQ(plots_of(trace()).size(), 5u);
  EXPECT_TRUE(fs::exists("pdis.out"));
}

// A text drawn into the graphics window as the trace shows it: its cells' box in window pixels
// (without its leading and trailing blanks) and its colour.
struct DrawnText {
  std::string text;
  int left = 0, top = 0, right = 0, bottom = 0;  // right and bottom not included
  std::string colour;
};

std::optional<DrawnText> drawn_text(const std::string& line) {
  int x = 0, y = 0, w = 0, h = 0;
  char colour[8] = {};
  if (std::sscanf(line.c_str(), "draw 15 text %d,%d cell %dx%d #%6s", &x, &y, &w, &h, colour) != 5)
    return std::nullopt;
  const std::size_t open = line.find('"'), close = line.rfind('"');
  if (open == close) return std::nullopt;
  const std::string text = line.substr(open + 1, close - open - 1);
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return std::nullopt;
  const std::size_t last = text.find_last_not_of(' ');
  const int from = x + static_cast<int>(first) * w;
  return DrawnText{text.substr(first, last - first + 1), from, y,
                   from + static_cast<int>(last - first + 1) * w, y + h, colour};
}

bool overlap(const DrawnText& a, const DrawnText& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// The fit and p(r) plots of lysozyme's curve: the axes (the fit plot's s axis runs along the
// top of its plot) leave the two title lines above the plot untouched, and every axis title
// and tick label lies wholly inside the window. Checked on the trace's text positions and on
// the picture of the window: inside each title line there is nothing but its own colour on the
// white ground.
TEST_F(PdisWindow, AxesOfTheFitAndDistributionKeepClearOfTheTitles) {
  fs::copy_file(fs::path(PELMO_SOURCE_DIR) / "examples/lysozyme_saxs.dat", "lysozyme.dat");
  // PLOINP "n", RMAX 45, the ALPHA search without its plot, PLORES "y", EVAERR "n".
  const std::string input = "\n\n\n\n\n\nn\n\n\n\n\n\n45\n\n\n\n\nn\ny\n\nn\nn\n";
  const fs::path fit_png = dir_ / "fit.png", distribution_png = dir_ / "distribution.png";
  script("file -> " + (dir_ / "lysozyme.dat").string() + "\nsnapshot 15 " + fit_png.string() +
         "\nkey Enter\nsnapshot 15 " + distribution_png.string() + "\nkey Enter\n");
  const ProcessRun run = run_process(program_path("pdisqw"), {}, {input});
  ASSERT_EQ(run.exit_status, 0) << run.output << run.errors;
  const auto plots = plots_of(trace());
  ASSERT_EQ(plots.size(), 2u) << trace();
  const fs::path pictures[] = {fit_png, distribution_png};
  for (std::size_t p = 0; p < plots.size(); ++p) {
    int width = 0, height = 0;
    ASSERT_EQ(std::sscanf(plots[p][0].c_str(), "open-graphics 15 \"Graphics Window\" %dx%d", &width,
                          &height), 2) << plots[p][0];
    // The axes come first; the caption and the Rg line are the title lines above the plot.
    std::vector<DrawnText> axis_texts, titles;
    for (const std::string& line : plots[p]) {
      const auto text = drawn_text(line);
      if (!text) continue;
      const bool title = text->text.find("Input file(s)") != std::string::npos ||
                         text->text.find(" space: Rg = ") != std::string::npos;
      if (title) titles.push_back(*text);
      if (titles.empty() && !title) axis_texts.push_back(*text);
    }
    ASSERT_EQ(titles.size(), 2u) << p;
    ASSERT_GE(axis_texts.size(), 2u + 6u) << p;  // two axis titles and their labels
    for (const DrawnText& a : axis_texts) {
      EXPECT_TRUE(a.left >= 0 && a.top >= 0 && a.right <= width && a.bottom <= height)
          << "plot " << p << ": \"" << a.text << "\" at " << a.left << "," << a.top
          << " outside the window of " << width << "x" << height;
      for (const DrawnText& t : titles)
        EXPECT_FALSE(overlap(a, t)) << "plot " << p << ": \"" << a.text << "\" over \"" << t.text
                                    << "\"";
    }
    for (const DrawnText& t : titles) {
      const auto colours =
          pelmo::testing::picture_colours_in(pictures[p].string(), t.left, t.top, t.right, t.bottom);
      ASSERT_TRUE(colours) << pictures[p];
      // Sorted as the tool lists them: blue or red before white.
      EXPECT_EQ(*colours, (std::vector<std::string>{"#" + t.colour, "#FFFFFF"}))
          << "plot " << p << ": inside \"" << t.text << "\"";
    }
  }
}

TEST_F(PdisWindow, ScreenshotOfTheDistributionOnAnXServer) {
  if (std::system("command -v xvfb-run > /dev/null 2>&1") != 0) GTEST_SKIP() << "no xvfb-run";
  // The fourth plot, p(r), at its closing wait.
  take_screenshot("pdisqw", 180, "pdisqw.png",
                  "file -> " + (dir_ / "conalbumin.dat").string() +
                      "\nkey Enter\nkey Enter\nkey Enter\nsnapshot screen @shot\nkey Enter\nkey Enter\n",
                  answers(false));
}

// The window library's File and Edit menus of every window build: the command window's text
// copied at the first question, saved as a PNG and printed into a PDF of one page; Exit ends
// the run normally.
TEST_F(PdisWindow, StandardActionsOfTheFileAndEditMenus) {
  environment_->unset("PELMO_WINDOW_CONSOLE");
  pelmo::testing::StandardActionSteps steps;
  steps.edit_menu = "Edit";
  steps.print_item = "Print ...";
  steps.save_item = "Save ...";
  steps.text_unit = 6;
  script(steps.script(dir_) + "menu \"File\" \"Exit   Ctrl+C\"\n");
  const ProcessRun run = run_process(program_path("pdisqw"), {});
  EXPECT_EQ(run.exit_status, 0) << run.errors << trace();
  ASSERT_EQ(trace_lines(trace(), "open-text 6 \"Command Window\" at 38,0 size 82x43").size(), 1u) << trace();
  pelmo::testing::expect_standard_action_files(dir_, steps, "Printer type", 0, 0, 82 * 8, 43 * 16);
}

TEST_F(PdisWindow, UnansweredQuestionEndsTheRun) {
  expect_unanswered_end("pdisqw", 20, "Printer type                          [ postscr     ] :");
}

}  // namespace
