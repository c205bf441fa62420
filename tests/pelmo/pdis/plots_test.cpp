// The plots of pdis as recorded call sequences (input data of two runs, the ALPHA plot, data
// with fit, distribution, distribution with errors), the printer terminal rule, and one plot
// drawn by the real gnuplot into a PNG file.
#include "plots.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "console_capture.hpp"
#include "sphere_curve.hpp"
#include "sys/format.hpp"

namespace {

using namespace pelmo::pdis;

// Records each call as one line: its name and arguments (curves by their point count).
class Recorder : public PlotCalls {
 public:
  // Kept in call order and public, so a test can compare the whole sequence or pick one call by
  // its index.
  std::vector<std::string> calls;
  void opengr(std::string_view a, std::string_view b) override { add("opengr " + std::string(a) + " " + std::string(b)); }
  void reglim(double x0, double y0, double xl, double yl, int mode, double a, double b, double c,
              double d) override {
    // The window goes in with two decimals and the limits with four significant digits, so a
    // smaller change in the limits does not show in a comparison.
    add(pelmo::format_text("('reglim',4F6.2,I3,4G12.4)", {x0, y0, xl, yl, mode, a, b, c, d}));
  }
  void attrib(int s, int c) override { add(pelmo::format_text("('attrib',2I4)", {s, c})); }
  // The unnamed numbers are dropped: a test on the recorded line checks the two axis titles but
  // not these arguments.
  void axes(std::string_view xt, double, double, int, std::string_view yt, double, double, int) override {
    add("axes " + std::string(xt) + " / " + std::string(yt));
  }
  void gtitle(std::string_view text, int mode) override {
    add("gtitle " + std::to_string(mode) + " " + std::string(text));
  }
  void wrtext(std::string_view text, int row, int column, int colour) override {
    add(pelmo::format_text("('wrtext',3I3,1X,A)", {row, column, colour, text}));
  }
  // Only the number of x values is kept, not the coordinates. A blank symbol leaves its column
  // empty, as in "curve    2    0".
  void curve(std::span<const double> x, std::span<const double>, std::string_view symbol, int mode) override {
    add(pelmo::format_text("('curve',I5,1X,A,I3)", {x.size(), symbol, mode}));
  }
  void curer(std::span<const double> x, std::span<const double>, std::span<const double>, int mode) override {
    add(pelmo::format_text("('curer',I5,I3)", {x.size(), mode}));
  }
  void mkplot() override { add("mkplot"); }
  void endgr() override { add("endgr"); }

 private:
  void add(std::string line) { calls.push_back(std::move(line)); }
};

// The setting holds a pointer to the calls object, which must therefore outlive every plot made
// with it.
PlotSetting setting_of(PlotCalls& calls) {
  PlotSetting s;
  s.calls = &calls;
  s.caption = " Input file(s) : a.dat + b.dat";
  return s;
}

TEST(Plots, InputDataOfTwoRuns) {
  Recorder r;
  std::vector<CurveRun> runs(2);
  runs[0] = {"first", {0.1, 0.2}, {100, 0}, {1, 1}};
  runs[1] = {"second", {0.3, 0.4, 0.5}, {10, 5, 1}, {1, 1, 1}};
  plot_input_data(setting_of(r), runs);
  // The y limits come from the logarithms with 0.2 added at each end: lg 100 = 2 gives 2.2, and
  // the zero intensity at -20 gives -20.2. Each run has its own text row and colour, 2 and 9, then
  // 3 and 12.
  const std::vector<std::string> expected = {
      "opengr x11 postscript",
      "reglim  0.00  0.00  0.90  0.90  0   0.000      0.5000      -20.20       2.200    ",
      "attrib  -1  -1",
      "axes s / lg J",
      "gtitle 0 ***    Input file(s) : a.dat + b.dat",
      "wrtext  2 15  9 first",
      "attrib  -1   9",
      "curer    2 -1",
      "wrtext  3 15 12 second",
      "attrib  -1  12",
      "curer    3 -1",
      "attrib  -1  -1",
      "mkplot",
      "endgr"};
  EXPECT_EQ(r.calls, expected);  // an intensity of 0 gives lg(1e-20) = -20
}

// Each point is drawn when it is reported, as a curve of length 1, so texts and points must appear
// in the order of the search. D points take colour 9 and S points 12.
TEST(Plots, AlphaPlotFollowsTheSearch) {
  Recorder r;
  AlphaPlot plot(setting_of(r), 1e-3);
  plot.text(1, "grid");
  plot.point(0.0, 0.5, 'D');
  plot.text(2, "golden");
  plot.point(-1.0, 0.6, 'S');
  plot.text(3, "found");
  plot.finish();
  plot.point(-2.0, 0.7, 'D');  // nothing after the end
  const std::vector<std::string> expected = {
      "opengr x11 postscript",
      "reglim  0.15  0.15  0.65  0.65 -1  -21.00       0.000       0.000       1.000    ",
      "axes lg(ALPHA) / Total",
      "gtitle 1 grid",
      "attrib  -1   9",
      "curve    1 D  1",
      "gtitle 2 golden",
      "attrib  -1  12",
      "curve    1 S  1",
      "gtitle 3 found",
      "mkplot",
      "endgr"};
  EXPECT_EQ(r.calls, expected);
}

TEST(Plots, ResultPlotsAndPrinterTerminal) {
  Recorder r;
  FitPlot fit;
  fit.alpha = 0.5;
  fit.rmax = 60;
  fit.total = 0.8;
  fit.rg = 23.24;
  fit.i0 = 1e10;
  // Number of points in the first run: of the three data points, two are drawn with symbol c and
  // the remaining one with r.
  fit.first = 2;
  fit.s = {0.01, 0.02, 0.03};
  fit.i_reg = fit.j_reg = fit.j_exp = {100, 10, 1};
  fit.small_s = {0, 0.005};
  // These values are already logarithms, unlike the intensities above. 2.5 exceeds lg 100 = 2, so
  // it sets the upper limit.
  fit.small_log10 = {2.5, 2.2};
  const auto ranges = fit_plot_ranges(fit);
  EXPECT_DOUBLE_EQ(ranges[0], 0.0);  // the lower s end set to 0
  EXPECT_DOUBLE_EQ(ranges[3], 2.5);  // raised to the extrapolated value at s = 0
  plot_data_and_fit(setting_of(r), fit, ranges);
  // Stops the test here if the sequence is too short, since the checks below index up to
  // calls[19].
  ASSERT_GE(r.calls.size(), 20u);
  EXPECT_EQ(r.calls[5], "gtitle 0 ALPHA:  0.500E+00  Rmin =    0.00 Rmax =   60.00  TOTAL: 0.800");
  EXPECT_EQ(r.calls[6],
            "wrtext  2  5 12           Reciprocal space: Rg =   23.24     , I(0) =   0.1000E+11");
  EXPECT_EQ(r.calls[8], "curve    2    0");      // the extrapolation
  EXPECT_EQ(r.calls[12], "curve    2 c -1");     // run 1's data
  EXPECT_EQ(r.calls[19], "curve    1 r -1");     // run 2's data
  Recorder e;
  // Filled by position: alpha, the s range, total, Rg, I(0), the errors of Rg and I(0), then r, p
  // and its errors. Reordering the struct's members would shift these values.
  DistributionPlot d{0.5, 0.01, 0.3, 0.8, 23.24, 1e10, 0.031, 4.5e4, {0, 30, 60}, {0, 5, 0}, {0, 1, 0}};
  plot_distribution_errors(setting_of(e), d);
  EXPECT_EQ(e.calls[5],
            "wrtext  2  5 12      Real space: Rg =   23.24 +- 0.031  I(0) =   0.1000E+11 +-  0.4500E+05");
  EXPECT_EQ(e.calls[6], "gtitle 0 ALPHA:  0.500E+00  Smin =  0.0100 Smax =  0.3000  TOTAL: 0.800");
  EXPECT_EQ(e.calls[8], "curer    3  0");
  // Case and blanks, even inside the name, do not matter; a name that is not recognised falls back
  // to postscript.
  EXPECT_EQ(printer_terminal("GIF    "), "gif");
  EXPECT_EQ(printer_terminal(" La Tex"), "latex");
  EXPECT_EQ(printer_terminal("postscr"), "postscript");
  EXPECT_EQ(printer_terminal("EPSON09"), "postscript");
}

TEST(Plots, DistributionThroughGnuplot) {
  using namespace pelmo::pdis::testing;
  const std::filesystem::path png = std::filesystem::current_path() / "pdis-distribution.png";
  // A picture left by an earlier run would satisfy the existence check below.
  std::filesystem::remove(png);
  // Must be set before the plot is drawn; it selects the PNG terminal and the output path.
  setenv("PELMO_PLOT_TERMINAL", ("pngcairo " + png.string()).c_str(), 1);
  PlotCalls library;
  PlotSetting setting = setting_of(library);
  setting.caption = " Input file(s) : sphere.dat *** JOB = 0";
  DistributionPlot d;
  d.alpha = 1e-21;
  d.s_first = 0.00125;
  d.s_last = 0.5;
  d.total = 0.83;
  // Matches a sphere of radius 30: sqrt(3/5) * 30 = 23.24, with p(r) ending at the diameter, 0.6 *
  // 100 = 60.
  d.rg = 23.24;
  d.i0 = sphere_volume * sphere_volume;
  for (int k = 0; k <= 100; ++k) {
    d.r.push_back(0.6 * k);
    d.p.push_back(sphere_distribution(0.6 * k));
  }
  pelmo::testing::console_text_of([&] { plot_distribution(setting, d); });
  // The environment belongs to the whole process, so later plots would otherwise still go to this
  // PNG.
  setenv("PELMO_PLOT_TERMINAL", "none", 1);
  EXPECT_TRUE(std::filesystem::exists(png));
  // Rules out an empty or barely started file; the picture's content is not checked.
  EXPECT_GT(std::filesystem::file_size(png), 1000u);
}

}  // namespace
