// The first phase of the plotter's drawing: the loaded columns turned into plot coordinates
// for the view mode, the data limits, the axis offsets, the plot window with its margins and
// the mouse selection rectangle with the zoom. Plain arithmetic on the curve store; the
// drawing kit is not touched, the caller sets the window and draws the rectangle from it.
#pragma once

#include <string>
#include <vector>

#include "curve_store.hpp"

namespace pelmo::curveplot {

// Colour and line type of the selection rectangle.
inline constexpr int selection_colour = 245;
inline constexpr int selection_line_type = 4;
// Window units of the mouse selection: 0 to this, x from the left edge, y from the top.
inline constexpr int window_units = 10000;

// What the frame keeps for the drawing: the view, the user titles (blank: the mode's own) and
// the mouse selection with its two flags, which a drawing clears after a zoom.
struct PlotState {
  int view_mode = 2;
  std::string x_title, y_title;
  int sel_x0 = 0, sel_x1 = 0, sel_y0 = 0, sel_y1 = 0;
  bool show_selection = false;
  bool zoom_on = false;
};

// The selection rectangle in plot coordinates, kept from the latest drawing that drew one.
struct SelectionRect {
  float sx0 = 0, sx1 = 0, sy0 = 0, sy1 = 0;
  bool drawn_since_start = false;
};

// The result of the phase: the transformed columns (same column numbers as the store, rows of
// the longest file; a point left out of a curve is NaN), the limits after the offsets and any
// zoom, the units, margins and window, and whether the rectangle is to be drawn.
struct PlotFrame {
  int y_mode = 2, x_mode = 2;
  std::string x_title, y_title;  // 128 characters, blank-filled
  int max_points = 0;
  std::vector<double> work;  // column c, row k (from 1) at (c − 1)·max_points + k − 1
  std::vector<double> x_min_set, x_max_set, y_min_set, y_max_set;
  int total_curves = 0;
  double xmin = 0, xmax = 0, ymin = 0, ymax = 0;
  double x_offset = 0, y_offset = 0;
  double xr = 0, yr = 0;
  float x_unit = 0, y_unit = 0, x_margin = 0, y_margin = 0;
  float left = 0, bottom = 0, right = 0, top = 0;  // the user units of the drawing area
  bool draw_selection = false;
  std::string plot_title, subtitle;  // 128 characters each

  double work_at(int row, int column) const {
    return work[static_cast<std::size_t>(column - 1) * max_points + row - 1];
  }
};

// 10 to the power trunc(log10(eps) + 1): 1e-14 in double, 1e-6 in single precision.
double eps_round();
double eps_round_single();

// Half-width given to an axis whose two limits are equal: |limit|·ε of single precision, at
// least 100 times the single-precision smallest normalised number.
double equal_limits_width(double limit);

// Transforms the store for the state's view mode and finds the plot window; the selection
// rectangle is updated when drawn, and a zoom uses it and clears both flags of the state.
PlotFrame plot_transforms(const CurveStore& store, PlotState& state, SelectionRect& selection);

}  // namespace pelmo::curveplot
