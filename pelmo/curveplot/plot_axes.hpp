// The frame of every plot: the left and bottom axes with major and minor ticks and their
// labels, the power-of-ten factors and offsets, the axis titles, the plot title, the file
// label and the circle where the axes meet. Distances are multiples of 1 % of the ranges.
#pragma once

#include <string_view>

#include "plot_canvas.hpp"
#include "plot_transforms.hpp"

namespace pelmo::curveplot {

// Draws the axes of a plot frame (limits, offsets, units and margins) with the plot title
// above, the X and Y titles and the subtitle's file name and extension at the bottom left.
void draw_axes(PlotCanvas& canvas, const PlotFrame& frame, std::string_view plot_title,
               std::string_view x_title, std::string_view y_title, std::string_view subtitle);

}  // namespace pelmo::curveplot
