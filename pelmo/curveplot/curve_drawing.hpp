// The whole drawing of the plotter: the transforms and the plot window, the selection
// rectangle, the axes, then the zero line, each file's visible part of its curves as
// polylines in the curve colours with optional marker characters, and the legend.
#pragma once

#include <string>
#include <vector>

#include "curve_store.hpp"
#include "plot_canvas.hpp"
#include "plot_transforms.hpp"

namespace pelmo::curveplot {

// The ten curve colours of a plotter without an ini file.
inline const std::vector<int> default_curve_colours = {159, 30, 190, 80, 223,
                                                       170, 32, 120, 135, 245};
inline constexpr std::size_t marker_positions = 32;

// The curve appearance: colours by curve (repeating), the marker characters by curve
// (repeating over the first n_markers; a blank draws none) and their relative size.
struct PlotAppearance {
  std::vector<int> curve_colours = default_curve_colours;
  bool markers_on = false;
  bool markers_set = false;
  std::string marker_chars = std::string(marker_positions, ' ');
  int n_markers = 0;
  double marker_size = 1.0;
};

// The window's share of the screen, width and height (markers shrink in a larger window).
struct WindowShare {
  double width = 1.0;
  double height = 1.0;
};

// Draws the curves and the legend of a frame already transformed and framed (the second
// phase of the drawing).
void draw_curves(PlotCanvas& canvas, const CurveStore& store, const PlotFrame& frame,
                 const PlotAppearance& appearance, WindowShare share);

// One drawing of the plot: clears, transforms, sets the units, draws the selection
// rectangle when asked, the axes and the curves; the frame of the drawing comes back.
PlotFrame draw_graph(PlotCanvas& canvas, const CurveStore& store, PlotState& state,
                     SelectionRect& selection, const PlotAppearance& appearance,
                     WindowShare share);

}  // namespace pelmo::curveplot
