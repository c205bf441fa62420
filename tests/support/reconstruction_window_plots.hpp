// The window plots of the reconstruction programs' window builds, read from the window
// layer's trace and checked against the files of the same step: the curve panel (captions,
// measured points, the two curves on the grid) and the residues of the model file seen along
// z in the right region, nearest last.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "subprocess.hpp"           // for detail::text_of_file, run_process
#include "window_build_runs.hpp"    // for text_lines, count_lines, trace_lines, WindowBuildRun
#include "window_output_files.hpp"  // for StandardActionSteps, expect_standard_action_files

namespace pelmo::testing {

// The plots of a trace: the lines from each "open-graphics 15" to the next.
inline std::vector<std::vector<std::string>> trace_plots(const std::string& trace) {
  std::vector<std::vector<std::string>> plots;
  for (const std::string& line : text_lines(trace)) {
    if (line.rfind("open-graphics 15 ", 0) == 0) plots.emplace_back();
    if (!plots.empty()) plots.back().push_back(line);
  }
  return plots;
}

// The number after the caption's colon in the last line of a text that holds the caption.
inline double caption_number(const std::string& text, const std::string& caption) {
  const std::size_t at = text.rfind(caption);
  if (at == std::string::npos) return NAN;
  return std::stod(text.substr(text.find(':', at) + 1));
}

// Answers with the one line that the file dialog answers in a window build left out.
inline std::string without_answer(const std::string& answers, const std::string& answer) {
  std::string out = "\n" + answers;
  const std::size_t at = out.find("\n" + answer + "\n");
  if (at != std::string::npos) out.erase(at, answer.size() + 1);
  return out.substr(1);
}

// The search radius of a run's log: the one asked, or the larger one the set-up took for a
// start model reaching beyond it.
inline double logged_search_radius(const std::string& log) {
  const double increased = caption_number(log, "Rmax was increased, new value");
  return std::isnan(increased) ? caption_number(log, "Radius of the search volume") : increased;
}

// The measured points of a distance-distribution file's curve from the first one with an
// intensity on: the rows of its table after the "J EXP" header up to the blank line.
inline int measured_points(const std::filesystem::path& out_file) {
  const std::vector<std::string> lines = text_lines(detail::text_of_file(out_file.string()));
  std::size_t at = 0;
  while (at < lines.size() && lines[at].find("J EXP") == std::string::npos) ++at;
  at += 2;
  int points = 0;
  bool started = false;
  for (; at < lines.size() && lines[at].find_first_not_of(' ') != std::string::npos; ++at) {
    const std::string field = lines[at].size() > 12 ? lines[at].substr(12, 12) : "";
    const bool measured =
        field.find_first_not_of(' ') != std::string::npos && std::stod(field) != 0;
    started = started || measured;
    points += started;
  }
  return points;
}

struct ResidueAtom {
  double x = 0, y = 0, z = 0;
};

// The first `count` ATOM records of a model file.
inline std::vector<ResidueAtom> model_residues(const std::filesystem::path& path, int count) {
  std::vector<ResidueAtom> atoms;
  for (const std::string& line : text_lines(detail::text_of_file(path.string()))) {
    if (line.rfind("ATOM  ", 0) != 0 || static_cast<int>(atoms.size()) == count) continue;
    atoms.push_back({std::stod(line.substr(30, 8)), std::stod(line.substr(38, 8)),
                     std::stod(line.substr(46, 8))});
  }
  return atoms;
}

// A shaded ball as the trace shows it: its pixels, the first of them (the top of the disc,
// straight above the centre) and its colour.
struct BallPixels {
  int count = 0, x = 0, y = 0;
  std::string colour;
};

// The balls of a plot, in the order drawn.
inline std::vector<BallPixels> drawn_balls(const std::vector<std::string>& plot) {
  std::vector<BallPixels> balls;
  for (const std::string& line : plot) {
    if (line.rfind("draw 15 pixels ", 0) != 0) continue;
    BallPixels b;
    char colour[8] = {};
    std::sscanf(line.c_str(), "draw 15 pixels %d from %d,%d %7s", &b.count, &b.x, &b.y, colour);
    b.colour = colour;
    balls.push_back(b);
  }
  return balls;
}

// The pixels of a disc of radius b: the lattice points within b of its centre.
inline int disc_pixels(int b) {
  int n = 0;
  for (int e = -b; e <= b; ++e)
    for (int g = -b; g <= b; ++g) n += g * g + e * e <= b * b;
  return n;
}

// What one plot should show.
struct ExpectedPlot {
  std::string input;             // the distance-distribution file
  std::filesystem::path fit;     // the fit file of the step
  std::filesystem::path model;   // the model file of the step
  int residues = 0;
  int measured_points = 0;       // from the first non-zero measured intensity on
  double half = 0;               // search radius plus residue radius, Å
  double residue_radius = 0;     // Å
};

// The plot against the files: the title is the fit file's header, the label the input file;
// the measured points are circles (dark blue), the regularised curve (green) and the fit (red)
// lines through the grid points; every residue of the model file is a red disc of the residue
// radius at its x and y in the region from 0.5 to 0.9 of the window's width and 0.1 to 0.5 of
// its height reaching `half` on every side of the origin, drawn in the order of rising z.
inline void expect_plot_shows(const std::vector<std::string>& plot, const ExpectedPlot& e) {
  ASSERT_FALSE(plot.empty());
  int width = 0, height = 0;
  const std::size_t size_at = plot[0].find("\" ");
  ASSERT_EQ(std::sscanf(plot[0].c_str() + size_at + 2, "%dx%d", &width, &height), 2) << plot[0];
  const std::vector<std::string> fit = text_lines(detail::text_of_file(e.fit.string()));
  ASSERT_GE(fit.size(), 3u);
  const std::string header = fit[0].substr(fit[0].find_first_not_of(' '));
  for (const std::string& caption : {header, "Pdis file :  " + e.input, std::string("s, 1/A"),
                                     std::string("lg I")})
    EXPECT_EQ(count_lines(plot, "draw 15 text ", "\"" + caption + "\""), 1u) << caption;
  const std::size_t knots = fit.size() - 1 - (fit.back().empty() ? 1 : 0);
  EXPECT_EQ(count_lines(plot, "draw 15 ellipse ", "#000080"),
            static_cast<std::size_t>(e.measured_points));
  EXPECT_EQ(count_lines(plot, "draw 15 line ", "#008000"), knots - 1) << "regularised curve";
  EXPECT_EQ(count_lines(plot, "draw 15 line ", "#FF0000"), knots - 1) << "fit";

  std::vector<ResidueAtom> atoms = model_residues(e.model, e.residues);
  ASSERT_EQ(static_cast<int>(atoms.size()), e.residues);
  const std::vector<BallPixels> balls = drawn_balls(plot);
  ASSERT_EQ(balls.size(), atoms.size());
  auto rounded = [](double v) { return static_cast<int>(std::floor(v + 0.5)); };
  const int left = rounded(0.5 * width), right = rounded(0.9 * width);
  const int top = rounded(0.1 * height), bottom = rounded(0.5 * height);
  // Every ball is a disc of the residue radius in pixels of the region, in the red scheme.
  int b = 2;
  while (disc_pixels(b) < balls.front().count) ++b;
  EXPECT_EQ(disc_pixels(b), balls.front().count);
  EXPECT_NEAR(b, e.residue_radius / (2 * e.half) * (right - left), 1.0);
  for (const BallPixels& ball : balls) {
    EXPECT_EQ(ball.count, balls.front().count);
    EXPECT_EQ(ball.colour.substr(3), "0000") << ball.colour;
  }
  std::stable_sort(atoms.begin(), atoms.end(),
                   [](const ResidueAtom& a, const ResidueAtom& b) { return a.z < b.z; });
  auto near = [&](const BallPixels& ball, const ResidueAtom& a) {
    const double px = left + (a.x + e.half) / (2 * e.half) * (right - left);
    const double py = top + (e.half - a.y) / (2 * e.half) * (bottom - top);
    return std::fabs(ball.x - px) <= 1.0 && std::fabs(ball.y + b - py) <= 1.0;
  };
  // Residues whose z the file rounds to the same value may come in either order.
  for (std::size_t g = 0; g < atoms.size();) {
    std::size_t end = g + 1;
    while (end < atoms.size() && atoms[end].z - atoms[g].z < 0.0015) ++end;
    std::vector<BallPixels> group(balls.begin() + g, balls.begin() + end);
    for (std::size_t k = g; k < end; ++k) {
      const auto found = std::find_if(group.begin(), group.end(),
                                      [&](const BallPixels& m) { return near(m, atoms[k]); });
      ASSERT_NE(found, group.end())
          << "residue at " << atoms[k].x << " " << atoms[k].y << " " << atoms[k].z
          << " is not drawn " << k + 1 << "th by rising z";
      group.erase(found);
    }
    g = end;
  }
}

// The window library's standard actions in a window build of the reconstruction: at the first
// question, Select text and Copy of the command window give its text, Save ... writes a picture
// of the window's size, Print ... one page; Exit ends the run normally.
class ReconstructionWindowActions : public WindowBuildRun {
 protected:
  void expect_standard_actions(const std::string& program) {
    environment_->unset("PELMO_WINDOW_CONSOLE");
    StandardActionSteps steps;
    steps.edit_menu = "Edit";
    steps.print_item = "Print ...";
    steps.save_item = "Save ...";
    steps.text_unit = 6;
    script(steps.script(dir_) + "menu \"File\" \"Exit   Ctrl+C\"\n");
    const ProcessRun run = run_process(program_path(program), {});
    EXPECT_EQ(run.exit_status, 0) << program << "\n" << run.errors;
    const std::vector<std::string> opened = trace_lines(trace(), "open-text 6 \"Command Window\" ");
    ASSERT_EQ(opened.size(), 1u) << trace();
    int columns = 0, rows = 0;
    const char* size = opened[0].c_str() + opened[0].find(" size ") + 6;
    ASSERT_EQ(std::sscanf(size, "%dx%d", &columns, &rows), 2) << opened[0];
    expect_standard_action_files(dir_, steps, "Computation mode (User or Expert)", 0, 0,
                                 columns * 8, rows * 16);
  }
};

}  // namespace pelmo::testing
