// The fit plot. Labels follow the label grid of tickformat, which keeps the library's tics
// except that a grid of tens or coarser writes no decimals: an axis of 0 to 20 reads 0., 5.,
// 10., 15., 20. The margins are those of the library's reglim.
#include "fit_plot.hpp"

#include <cmath>

#include "bench_windows.hpp"             // for openfitwindow, fit_unit
#include "plot/windows/window_plot.hpp"  // for WindowPlot, palette_colour, axis_exponent
#include "sys/fixed_text.hpp"            // for trimmed_text, padded_text
#include "sys/format.hpp"                // for format_text

namespace pelmo::modelbench {

namespace {

constexpr std::size_t longest_title = 50;
constexpr std::size_t label_length = 20;
constexpr int white = 15;
constexpr int experimental_colour = 9;
constexpr int fit_colour = 12;

// The label grid's exponent k of a range, as tics finds it.
int label_grid_exponent(double low, double high) {
  // The cast truncates toward zero, so subtracting 1 first moves spans of 1 or less to the decade
  // below: a span of 20 gives 1.30 and k = 1, a span of 0.5 gives -0.30 and k = -1, and a span of
  // exactly 1 gives k = -1. The range must have high above low for the logarithm to exist.
  const double g = std::log10(high - low);
  return g > 0.0 ? static_cast<int>(g) : static_cast<int>(g - 1.0);
}

PixelSize fit_cell() { return font_cell(fit_font).value_or(fallback_cell); }

// The ticks of an axis whose limits are divided by 10^e, values multiplied back in single
// precision.
std::vector<float> axis_tick_values(const AxisTicks& ticks, double scale) {
  std::vector<float> values;
  for (double v : ticks.values) values.push_back(static_cast<float>(v * scale));
  return values;
}

// Draws the bottom line, then the title, then the top line, then the ticks of both. Each relative
// pixel move starts where the move before it ended, so the title is placed from the right end of
// the bottom line and the order of the calls matters.
void draw_x_axis(WindowPlot& plot, const FitLimits& l, double axis_y) {
  const PixelSize c = plot.cell();
  const int e = axis_exponent(l.x_min, l.x_max);
  plot.move_world(false, l.x_min, axis_y, false);
  plot.move_world(false, l.x_max, axis_y, true);
  plot.move_pixels(true, -15 * c.width, 2 * c.height, false);
  plot.text_at_pen(fit_axis_title(fit_x_title, e));
  plot.move_world(false, l.x_min, l.y_max, false);
  plot.move_world(false, l.x_max, l.y_max, true);
  const double scale = std::pow(10.0, e);
  const AxisTicks ticks = tickformat(static_cast<float>(l.x_min / scale), static_cast<float>(l.x_max / scale));
  // Shifts a label left so that it sits about its tick: a field of width 4 without decimals starts
  // two character cells to the left.
  const int dx = -c.width * ((ticks.width - 2) - ticks.decimals);
  for (float v : axis_tick_values(ticks, scale)) {
    plot.move_world(false, v, axis_y, false);
    plot.move_pixels(true, 0, -(c.height / 2), true);
    plot.move_pixels(true, 0, c.height / 2, false);
    plot.move_pixels(true, dx, c.height / 2, false);
    // Beyond an exponent of 2 in size the label carries the scaled value and the title the power:
    // with e = 3 a tick at 2000 is labelled as 2 and the title ends in *E3. The threshold has to
    // stay the same as in fit_axis_title, or labels and title disagree.
    plot.text_at_pen(tick_label(std::abs(e) > 2 ? v / scale : v, ticks));
    plot.move_world(false, v, l.y_max, false);
    plot.move_pixels(true, 0, c.height / 2, true);
  }
}

void draw_y_axis(WindowPlot& plot, const FitLimits& l, double axis_x) {
  const PixelSize c = plot.cell();
  const int e = axis_exponent(l.y_min, l.y_max);
  plot.move_world(false, axis_x, l.y_min, false);
  plot.move_world(false, axis_x, l.y_max, true);
  plot.move_pixels(true, c.width, -2 * c.height, false);
  plot.text_at_pen(fit_axis_title(fit_y_title, e));
  plot.move_world(false, l.x_max, l.y_min, false);
  plot.move_world(false, l.x_max, l.y_max, true);
  const double scale = std::pow(10.0, e);
  const AxisTicks ticks = tickformat(static_cast<float>(l.y_min / scale), static_cast<float>(l.y_max / scale));
  for (float v : axis_tick_values(ticks, scale)) {
    plot.move_world(false, axis_x, v, false);
    // Tick length comes from the cell height here as well, so the ticks of both axes are equally
    // long.
    plot.move_pixels(true, c.height / 2, 0, true);
    plot.move_pixels(true, -(c.height / 2), 0, false);
    // The pen is back on the axis, and the whole label field is left free to its left.
    plot.move_pixels(true, -c.width * ticks.width, 0, false);
    plot.text_at_pen(tick_label(std::abs(e) > 2 ? v / scale : v, ticks));
    plot.move_world(false, l.x_max, v, false);
    plot.move_pixels(true, -(c.height / 2), 0, true);
  }
}

}  // namespace

AxisTicks tickformat(double low, double high) {
  double lo = low, hi = high, step = 0.0;
  AxisTicks ticks = tics(lo, hi, 0, step);
  // The exponent is taken from the limits as passed in, since tics works on the copies. A range of
  // 0 to 8 gives k = 0 and keeps the library's layout. Decimals and format change together because
  // draw_x_axis places labels by the one and tick_label writes them by the other.
  if (label_grid_exponent(low, high) >= 1) {
    ticks.decimals = 0;
    ticks.format = padded_text("(F" + std::to_string(ticks.width) + ".0)", label_length);
  }
  return ticks;
}

std::string tick_label(double value, const AxisTicks& ticks) {
  const std::string text = format_text(trimmed_text(ticks.format), {value});
  return std::string(trimmed_text(padded_text(text, label_length)));
}

std::string fit_axis_title(std::string_view title, int exponent) {
  // The title is cut before the exponent is added, so a long title cannot lose its "*E" ending.
  std::string t(trimmed_text(title).substr(0, longest_title));
  if (std::abs(exponent) > 2) t += "*E" + std::to_string(exponent);
  return t;
}

void plotfit(WindowPlot& plot, const FitLimits& limits, double x_axis_y, double y_axis_x) {
  plot.set_colour(0);
  plot.set_style(1);
  draw_x_axis(plot, limits, x_axis_y);
  draw_y_axis(plot, limits, y_axis_x);
}

// The table comes by value because its intensities are turned into logarithms here; the caller's
// table keeps its own values.
void draw_fit(Bench& bench, FitTable table, const ResultTexts& texts, FitDriver driver) {
  if (!table.complete) return;
  Scene& scene = bench.scene;
  log_intensities(table);
  // The limits are taken after the logarithms, so the axes span the values that are drawn.
  const FitLimits l = fit_limits(table);
  WindowServices& services = bench.graphics.services();
  if (scene.plotshown == 0) openfitwindow(bench);
  services.activate_window(fit_unit);
  services.clear_window(fit_unit, palette_colour(white));
  WindowPlot plot(services, fit_unit);
  plot.attach({scene.fitpixw, scene.fitpixh}, fit_cell());
  plot.set_limits(0.02, 0.02, 0.98, 0.98, 0, l.x_min, l.x_max, l.y_min, l.y_max);
  plotfit(plot, l, l.y_min, l.x_min);
  plot.set_colour(0);
  const bool compute = driver == FitDriver::compute;
  const int w = scene.fitpixw, h = scene.fitpixh;
  // Compute places its texts by the window size, so in a window of 800 by 600 they start at (400,
  // 120), (400, 136) and (400, 152); Refine uses fixed pixels.
  plot.text_at_pixel(trimmed_text(texts.angles), compute ? w / 2 : 225, compute ? h / 5 : 55);
  plot.text_at_pixel(trimmed_text(texts.shift), compute ? w / 2 : 225, compute ? h / 5 + 16 : 75);
  plot.text_at_pixel(trimmed_text(texts.chi), compute ? w / 2 : 250, compute ? h / 5 + 32 : 95);
  plot.set_style(1);
  for (std::size_t j = 0; j < table.columns.size(); ++j) {
    plot.set_colour(j == 0 ? experimental_colour : fit_colour);
    if (j == 0) {
      plot.draw_curve(table.s, table.columns[j], compute ? "C" : "+", -1);
    } else {
      plot.draw_curve(table.s, table.columns[j], " ", 0);
    }
  }
  scene.plotshown = 1;
}

}  // namespace pelmo::modelbench
