// The curve-fit window's plot: log10 of the experimental curve and of the fit against s on the
// library's window plot back end, drawing into unit 22, with the frame, the ticks and labels of
// tickformat, the axis titles, and the angles, shift and chi texts of the run.
#pragma once

#include <string>
#include <string_view>

#include "bench.hpp"
#include "plot/windows/tick_marks.hpp"   // for AxisTicks
#include "plot/windows/window_plot.hpp"  // for WindowPlot
#include "two_body_files.hpp"           // for FitTable, FitLimits, ResultTexts

namespace pelmo::modelbench {

// The axis titles of the fit plots.
inline constexpr const char* fit_x_title = "s";
inline constexpr const char* fit_y_title = "LG I vs 4pi*sin(th)/Lam [1/A]";
// The font of the fit window's labels and texts.
inline constexpr const char* fit_font = "h14w10p";

// tickformat: the ticks of the range low..high (the tick step of j06rtic) and their label
// layout: with the label grid's exponent k below 1, |k| + 1 decimals; otherwise none, the
// label ending in its decimal point ("(F4.0)" labels 20 as "20.").
AxisTicks tickformat(double low, double high);
// A tick label: the value in the label format, blanks around it removed.
std::string tick_label(double value, const AxisTicks& ticks);
// An axis title without blanks around, with "*E" and the exponent when it exceeds 2 in size.
std::string fit_axis_title(std::string_view title, int exponent);

// plotfit: the frame of the plot area reglim set on the limits, the x axis at y = x_axis_y
// and the y axis at x = y_axis_x with their ticks (inside, top and right sides too), labels
// and titles.
void plotfit(WindowPlot& plot, const FitLimits& limits, double x_axis_y, double y_axis_x);

// Which driver draws: Compute writes its texts at W/2, H/5 (+16, +32) and marks the
// experimental curve with circles; Refine writes them at (225, 55), (225, 75), (250, 95) and
// marks with "+".
enum class FitDriver { compute, refine };

// The plot of one run: the table's values log-transformed, the fit window opened when it is
// not shown, cleared, the frame, the texts and the curves drawn (experimental in colour 9 as
// markers, each fit in colour 12 as a line); plotshown 1. A table that is not complete draws
// nothing.
void draw_fit(Bench& bench, FitTable table, const ResultTexts& texts, FitDriver driver);

}  // namespace pelmo::modelbench
