// The plotting interface routines and the plot state of the process. With window services
// installed the window back end serves them (windows/window_plot.hpp); otherwise the gnuplot
// back end does, and the routines only the window back end can serve do nothing. opengr and
// endgr refill the system block first, so the operating-system word, and with it the gnuplot
// variant, is always the build's own.
#include "plot/plot.hpp"

#include <algorithm>
#include <cassert>

#include "plot/gnuplot/gnuplot_backend.hpp"  // for gnuplot_plot
#include "plot/gnuplot/terminals.hpp"        // for gnuplot_settings_from_environment
#include "plot/windows/window_plot.hpp"      // for window_plot
#include "sys/clock.hpp"                     // for stamp_text
#include "sys/fixed_text.hpp"                // for assign_fixed
#include "sys/sysinf.hpp"                    // for fill_sysinf, sysinf

namespace pelmo {

namespace {

// The first n values of an array (a negative count: none). A count beyond the array is the
// caller's bug; the release build still reads no further than the array.
std::span<const double> first_values(std::span<const double> values, int n) {
  const std::size_t count = n > 0 ? static_cast<std::size_t>(n) : 0;
  assert(count <= values.size());
  return values.first(std::min(count, values.size()));
}

}  // namespace

PlotState& plot_state() {
  static PlotState state;
  return state;
}

void gratyp(std::string& code) {
  const std::string_view answer = window_plot() ? window_plot_code : gnuplot_plot_code;
  if (code.size() < answer.size()) code.resize(answer.size());
  assign_fixed(code, answer);
}

void opengr(std::string_view size_word, std::string_view position_word) {
  fill_sysinf();
  if (WindowPlot* window = window_plot()) {
    plot_state().curve_count = 0;
    window->open(size_word, position_word);
    return;
  }
  const GnuplotSettings settings = gnuplot_settings_from_environment(sysinf().osName);
  gnuplot_plot().open(size_word, position_word, settings, stamp_text(local_clock_now()),
                      plot_state());
}

void reglim(double x_origin, double y_origin, double x_length, double y_length, int mode,
            double x_min, double x_max, double y_min, double y_max) {
  PlotState& state = plot_state();
  state.x_min = x_min;
  state.x_max = x_max;
  state.y_min = y_min;
  state.y_max = y_max;
  if (WindowPlot* window = window_plot()) {
    window->set_limits(x_origin, y_origin, x_length, y_length, mode, x_min, x_max, y_min, y_max);
    return;
  }
  gnuplot_plot().set_limits(x_origin, y_origin, x_length, y_length, mode, x_min, x_max, y_min,
                            y_max);
}

void axes(std::string_view x_title, double x_step, double x_axis_y, int x_mode,
          std::string_view y_title, double y_step, double y_axis_x, int y_mode) {
  if (WindowPlot* window = window_plot()) {
    window->draw_axes(x_title, x_step, x_axis_y, x_mode, y_title, y_step, y_axis_x, y_mode);
    return;
  }
  // gnuplot chooses the ticks and places the axes itself.
  gnuplot_plot().set_axes(x_title, x_mode, y_title, y_mode);
}

void attrib(int line_style, int colour) {
  style(line_style);
  color(colour);
}

void style(int& line_style) {
  WindowPlot* window = window_plot();
  if (!window) return;
  if (line_style < 1 || line_style > 4) line_style = 1;
  window->set_style(line_style);
}

void style(int&& line_style) { style(line_style); }

void color(int& colour) {
  WindowPlot* window = window_plot();
  if (!window) return;
  if (colour < 0 || colour > 15) colour = 0;
  window->set_colour(colour);
}

void color(int&& colour) { color(colour); }

void curve(int n, std::span<const double> x, std::span<const double> y, std::string_view symbol,
           int mode) {
  if (WindowPlot* window = window_plot()) {
    ++plot_state().curve_count;
    window->draw_curve(first_values(x, n), first_values(y, n), symbol, mode);
    return;
  }
  gnuplot_plot().add_curve(plot_state(), first_values(x, n), first_values(y, n), symbol, mode);
}

void curer(int n, std::span<const double> x, std::span<const double> y, std::span<const double> e,
           int mode) {
  if (WindowPlot* window = window_plot()) {
    ++plot_state().curve_count;
    window->draw_error_curve(first_values(x, n), first_values(y, n), first_values(e, n), mode);
    return;
  }
  gnuplot_plot().add_error_curve(plot_state(), first_values(x, n), first_values(y, n),
                                 first_values(e, n), mode);
}

void gtitle(std::string_view text, int mode) {
  if (WindowPlot* window = window_plot()) {
    window->title(text, mode);
    return;
  }
  gnuplot_plot().add_title(text, mode);
}

void wrtext(std::string_view text, int row, int column, int colour) {
  if (WindowPlot* window = window_plot()) {
    window->text(text, row, column, colour);
    return;
  }
  gnuplot_plot().add_text(text, row, column);
}

void mkplot() {
  if (WindowPlot* window = window_plot()) window->stamp();
}

void stamp() { mkplot(); }

void grthunk(int /*value*/) { mkplot(); }

void drawball(double x, double y, double radius, int scheme) {
  if (WindowPlot* window = window_plot()) window->draw_bead(x, y, radius, scheme);
}

void squreg(double x_origin, double y_origin, double side, double x_centre, double y_centre,
            double half) {
  PlotState& state = plot_state();
  state.x_min = x_centre - half;
  state.x_max = x_centre + half;
  state.y_min = y_centre - half;
  state.y_max = y_centre + half;
  if (WindowPlot* window = window_plot())
    window->set_square_limits(x_origin, y_origin, side, x_centre, y_centre, half);
}

void drawdot(double x, double y, double radius) {
  if (WindowPlot* window = window_plot()) window->draw_dot(x, y, radius);
}

bool window_build() {
  std::string code(2, ' ');
  gratyp(code);
  return code == window_plot_code;
}

void move_w(int relative, double x, double y, int draw) {
  if (WindowPlot* window = window_plot()) window->move_world(relative != 0, x, y, draw == 1);
}

void move(int relative, int ix, int iy, int draw) {
  if (WindowPlot* window = window_plot()) window->move_pixels(relative != 0, ix, iy, draw == 1);
}

void endgr() {
  fill_sysinf();
  if (WindowPlot* window = window_plot()) {
    window->close();
    return;
  }
  GnuplotPlot& plot = gnuplot_plot();
  plot.close_files();
  plot.show_and_remove();
}

}  // namespace pelmo
