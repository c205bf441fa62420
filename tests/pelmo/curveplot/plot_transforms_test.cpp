// The plotter's transforms against their closed forms (a Guinier curve in log Y against X²
// on its straight line), the offsets of axes close to their level, the reference-curve modes,
// the margins, the selection rectangle and the zoom that lasts one drawing.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "plot_transforms.hpp"
#include "stored_files.hpp"

namespace pelmo::curveplot {
namespace {

PlotFrame frame_of(const CurveStore& store, int view_mode) {
  PlotState state;
  state.view_mode = view_mode;
  SelectionRect selection;
  return plot_transforms(store, state, selection);
}

TEST(CurveplotTransforms, RoundedPrecisions) {
  EXPECT_EQ(eps_round(), 1e-14);
  EXPECT_EQ(eps_round_single(), 1e-6);
}

TEST(CurveplotTransforms, PointTransformsInEveryMode) {
  struct Case {
    int mode;
    double x, y1, y2;
    double want_x, want_y1, want_y2;
    const char* why;
  } cases[] = {
      {1, 2, 0, -100, 2, -14, 2, "log10|y + 1e-14|: zero at -14, -100 by its magnitude"},
      {7, 0, 10, 1000, -14, 1, 3, "log X: x = 0 replaced by 1e-14"},
      {8, -3, 100, 1, 9, 2, 0, "X becomes |x|·|x|"},
      {3, 3, 2, 5, 3, 18, 45, "Y·X²"},
      {4, 2, 2, 0.5, 2, 32, 8, "Y·X⁴"},
      {5, 1, 4, 8, 1, 2, 4, "Y₁ → √|Y₁|, others divided by it"},
      {5, 1, -4, 8, 1, 2, 4, "the sign of the reference is ignored"},
      {6, 1, 4, 8, 1, 1, 2, "Y₁ → 1, others divided by |Y₁|"},
      {5, 1, 0, 8, 1, 1, 8, "Y₁ = 0: others unchanged, Y₁ plots as 1"},
      {6, 1, 0, 8, 1, 1, 8, "Y₁ = 0 in mode 6 likewise"},
      {9, 5, 6, 7, 5, 6, 7, "a mode outside 1..8 draws as mode 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    CurveStore store;
    // A second row far away keeps the axes free of offsets.
    add_file(store, {{c.x, 1e6}, {c.y1, 1e6}, {c.y2, 1e6}});
    const PlotFrame f = frame_of(store, c.mode);
    EXPECT_DOUBLE_EQ(f.work_at(1, 1), c.want_x);
    EXPECT_NEAR(f.work_at(1, 2), c.want_y1, 1e-13);
    EXPECT_NEAR(f.work_at(1, 3), c.want_y2, 1e-13);
  }
}

TEST(CurveplotTransforms, SingleColumnInReferenceModes) {
  CurveStore store;
  add_file(store, {{1, 2, 3}, {4, -9, 16}});
  EXPECT_EQ(frame_of(store, 5).work_at(2, 2), 3.0);
  const PlotFrame f = frame_of(store, 6);
  for (int k = 1; k <= 3; ++k) EXPECT_EQ(f.work_at(k, 2), 1.0);
}

TEST(CurveplotTransforms, GuinierCurveIsAStraightLineAgainstXSquared) {
  const double i0 = 250.0, rg = 32.0;
  std::vector<double> s, intensity;
  for (int k = 0; k < 200; ++k) {
    s.push_back(0.0005 * (k + 1));
    intensity.push_back(i0 * std::exp(-s.back() * s.back() * rg * rg / 3.0));
  }
  CurveStore store;
  add_file(store, {s, intensity});
  const PlotFrame f = frame_of(store, 8);
  const double slope = -rg * rg / (3.0 * std::log(10.0));
  for (int k = 1; k <= 200; ++k) {
    const double x = f.work_at(k, 1);
    EXPECT_NEAR(x, s[k - 1] * s[k - 1], 1e-18);
    EXPECT_NEAR(f.work_at(k, 2), std::log10(i0) + slope * x, 1e-12);
  }
}

TEST(CurveplotTransforms, SphereInPorodModeAveragesToThePorodConstant) {
  // A uniform sphere of radius 30 Å and contrast 1: I(s) = V²·(3(sin x − x cos x)/x³)², x = sR;
  // I·s⁴ oscillates about 2π·S = 2π·4πR² (Porod) at large s.
  const double r = 30.0, pi = std::acos(-1.0), volume = 4.0 / 3.0 * pi * r * r * r;
  std::vector<double> s, intensity;
  for (int k = 0; k < 4000; ++k) {
    s.push_back(1.0 + 1e-3 * k);  // sR from 30 to 150: about 38 periods of the oscillation
    const double x = s.back() * r;
    const double amplitude = 3.0 * (std::sin(x) - x * std::cos(x)) / (x * x * x);
    intensity.push_back(volume * volume * amplitude * amplitude);
  }
  CurveStore store;
  add_file(store, {s, intensity});
  const PlotFrame f = frame_of(store, 4);
  double mean = 0.0;
  for (int k = 1; k <= 4000; ++k) mean += f.work_at(k, 2) / 4000.0;
  EXPECT_NEAR(mean / (2 * pi * 4 * pi * r * r), 1.0, 0.01);
}

TEST(CurveplotTransforms, PowersAndPointsLeftOut) {
  CurveStore store;
  add_file(store, {{1, 2, 3}, {2, 0, -4}}, -1);
  const PlotFrame f = frame_of(store, 2);
  EXPECT_EQ(f.work_at(1, 2), 0.5);
  EXPECT_TRUE(std::isnan(f.work_at(2, 2)));  // 0 to a negative power is left out
  EXPECT_EQ(f.work_at(3, 2), -0.25);
  EXPECT_EQ(f.y_min_set[0], -0.25);
  EXPECT_EQ(f.y_max_set[0], 0.5);

  CurveStore squared;
  add_file(squared, {{1, 2}, {-3, 5}}, 2);
  EXPECT_EQ(frame_of(squared, 2).work_at(1, 2), 9.0);
}

TEST(CurveplotTransforms, OffsetsOfAxesCloseToTheirLevel) {
  struct Case {
    std::vector<double> x, y;
    double x_offset, xmin, xmax, y_offset, ymin, ymax;
    const char* why;
  } cases[] = {
      {{1000.0, 1000.5}, {1, 2}, 1000.0, 0, 0.5, 0, 1, 2,
       "d = 0.5 < 2·0.001·1000.5: the X axis relative to 1000"},
      {{100, 101}, {1, 2}, 0, 100, 101, 0, 1, 2, "d = 1 > 2·0.001·101: no offset"},
      {{1, 2}, {7, 7}, 0, 1, 2, 7 - 7e-14, 0, 1.4e-13,
       "a flat curve widened to 7 ± 7e-14, then shown relative to its level"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    CurveStore store;
    add_file(store, {c.x, c.y});
    const PlotFrame f = frame_of(store, 2);
    EXPECT_DOUBLE_EQ(f.x_offset, c.x_offset);
    EXPECT_DOUBLE_EQ(f.xmin, c.xmin);
    EXPECT_NEAR(f.xmax, c.xmax, 1e-12 * c.xmax);
    EXPECT_NEAR(f.y_offset, c.y_offset, 1e-15);
    EXPECT_EQ(f.ymin, c.ymin);
    EXPECT_NEAR(f.ymax, c.ymax, 1e-2 * c.ymax);  // 7 has a spacing of 8.9e-16
  }
}

TEST(CurveplotTransforms, LimitsOverFilesAndZeroRanges) {
  CurveStore store;
  add_file(store, {{0, 10}, {1, 5}, {-2, 3}});
  add_file(store, {{20, 30}, {100, 50}});
  add_file(store, {{-5, 40}});  // no Y column: out of the Y limits
  PlotFrame f = frame_of(store, 2);
  EXPECT_EQ(f.total_curves, 3);
  EXPECT_EQ(f.work_at(1, 5), 100);  // the second file's Y₁ is its own column
  EXPECT_EQ(f.xmin, -5);
  EXPECT_EQ(f.xmax, 40);
  EXPECT_EQ(f.ymin, -2);
  EXPECT_EQ(f.ymax, 100);

  // One point, and Y zero everywhere: both ranges zero, widened by the axes' equal-limits rule.
  CurveStore point;
  add_file(point, {{3}, {0}});
  f = frame_of(point, 2);
  const double floor = 100.0 * std::numeric_limits<float>::min();
  EXPECT_EQ(f.x_offset, 3.0);
  EXPECT_DOUBLE_EQ(f.xmin, -floor);
  EXPECT_DOUBLE_EQ(f.xmax, floor);
  EXPECT_DOUBLE_EQ(f.ymin, -floor);
  EXPECT_DOUBLE_EQ(f.ymax, floor);
  EXPECT_GT(f.right, f.left);
  EXPECT_GT(f.top, f.bottom);
}

TEST(CurveplotTransforms, MarginsSelectionAndZoom) {
  CurveStore store;
  add_file(store, {{0, 100}, {0, 50}});
  PlotState state;
  SelectionRect selection;
  PlotFrame f = plot_transforms(store, state, selection);
  EXPECT_FLOAT_EQ(f.x_unit, 1.0f);
  EXPECT_FLOAT_EQ(f.y_margin, 7.0f);
  EXPECT_FLOAT_EQ(f.left, -16.0f);
  EXPECT_FLOAT_EQ(f.right, 111.2f);
  EXPECT_FLOAT_EQ(f.bottom, -7.0f);
  EXPECT_FLOAT_EQ(f.top, 57.0f);
  EXPECT_FALSE(f.draw_selection);
  EXPECT_EQ(f.subtitle.substr(0, 10), "file1.dat ");

  // A zoom before any rectangle was drawn is ignored.
  state.zoom_on = true;
  f = plot_transforms(store, state, selection);
  EXPECT_FALSE(state.zoom_on);
  EXPECT_EQ(f.xmax, 100);

  // Dragging from a quarter to three quarters of the window; y counts from the top.
  state.sel_x0 = 2500, state.sel_x1 = 7500, state.sel_y0 = 7500, state.sel_y1 = 2500;
  state.show_selection = true;
  f = plot_transforms(store, state, selection);
  ASSERT_TRUE(f.draw_selection);
  EXPECT_FLOAT_EQ(selection.sx0, -16.0f + 127.2f * 0.25f);
  EXPECT_FLOAT_EQ(selection.sx1, -16.0f + 127.2f * 0.75f);
  EXPECT_FLOAT_EQ(selection.sy0, -7.0f + 64.0f * 0.25f);
  EXPECT_FLOAT_EQ(selection.sy1, -7.0f + 64.0f * 0.75f);

  // The zoom shows the rectangle once, with margins of its own, and clears both flags.
  state.zoom_on = true;
  f = plot_transforms(store, state, selection);
  EXPECT_FALSE(state.zoom_on);
  EXPECT_FALSE(state.show_selection);
  EXPECT_FLOAT_EQ(static_cast<float>(f.xmin), selection.sx0);
  EXPECT_FLOAT_EQ(static_cast<float>(f.ymax), selection.sy1);
  EXPECT_FLOAT_EQ(f.x_margin, static_cast<float>(0.16 * (selection.sx1 - selection.sx0)));

  // A selection of the whole window draws nothing; its zoom uses the kept rectangle.
  state.sel_x0 = 0, state.sel_x1 = 10000, state.sel_y0 = 0, state.sel_y1 = 10000;
  state.show_selection = state.zoom_on = true;
  f = plot_transforms(store, state, selection);
  EXPECT_FALSE(f.draw_selection);
  EXPECT_FLOAT_EQ(static_cast<float>(f.xmax), selection.sx1);

  // The next drawing shows the full data again.
  f = plot_transforms(store, state, selection);
  EXPECT_EQ(f.xmin, 0);
  EXPECT_EQ(f.xmax, 100);
}

TEST(CurveplotTransforms, TitlesOfTheModeOrTheUser) {
  CurveStore store;
  add_file(store, {{1, 2}, {3, 4}});
  add_file(store, {{1, 2}, {3, 4}});
  PlotState state;
  state.view_mode = 7;
  SelectionRect selection;
  PlotFrame f = plot_transforms(store, state, selection);
  EXPECT_EQ(f.y_title.substr(0, 9), "log I(s) ");
  EXPECT_EQ(f.x_title.substr(0, 6), "Log S ");
  EXPECT_EQ(f.x_title.size(), 128u);
  EXPECT_EQ(f.subtitle, std::string(128, ' '));  // two files: no subtitle
  EXPECT_EQ(f.plot_title.substr(0, 16), "Title file1.dat ");
  state.y_title = "Counts";
  f = plot_transforms(store, state, selection);
  EXPECT_EQ(f.y_title.substr(0, 7), "Counts ");
}

}  // namespace
}  // namespace pelmo::curveplot
