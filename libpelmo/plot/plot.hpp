// The plotting interface of the analysis programs: one small procedural set of routines, from
// opengr to endgr, served by one back end per build, and the plot state they share. The console
// builds use the gnuplot back end (gnuplot/gnuplot_backend.hpp), the window builds the window
// back end (windows/window_plot.hpp); gratyp tells a program which back end it has. Where the plots of an unattended run go is set by
// PELMO_PLOT_TERMINAL (gnuplot/terminals.hpp).
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace pelmo {

// The two-letter codes of gratyp.
inline constexpr std::string_view gnuplot_plot_code = "GP";
inline constexpr std::string_view window_plot_code = "QW";

// reglim modes: 1 or more frames the region; below 1 only the two axes; -1 also hides the key;
// -2 maps the world limits onto the region without margins (window back end).
inline constexpr int frame_full = 1;
inline constexpr int frame_axes_only = 0;
inline constexpr int frame_without_key = -1;
inline constexpr int frame_without_margins = -2;

// axes mode per axis: 1 draws grid lines at the ticks, -2 (window back end) also draws the
// opposite frame line with inward ticks, anything else plain ticks.
inline constexpr int axis_grid = 1;
inline constexpr int axis_plain = 0;
inline constexpr int axis_mirrored = -2;

// curve mode: 0 lines only, above 0 lines and symbols, below 0 symbols only.
inline constexpr int curve_lines = 0;
inline constexpr int curve_lines_and_symbols = 1;
inline constexpr int curve_symbols = -1;

// Most curves in one plot: the gnuplot back end numbers them with three digits.
inline constexpr int most_curves_per_plot = 999;

// The plot state of the process: one plot is open at a time.
struct PlotState {
  int curve_count = 0;  // set to 0 by opengr; curve and curer add 1 before each curve
  // World limits as last given to reglim.
  double x_min = 0.0;
  double x_max = 0.0;
  double y_min = 0.0;
  double y_max = 0.0;
};

// The process-wide plot state.
PlotState& plot_state();

// Sets the code (two characters) to "GP" in builds with the gnuplot back end, "QW" with the
// window back end.
void gratyp(std::string& code);

// Opens a new plot and sets the curve counter to 0. The size word ("FULL", "HALF", "QUART",
// "THRQUART") and position word ("UPLEFT", "UPRIGHT", "DNLEFT", "DNRIGHT", "CENTER",
// "UPCENTER", "DNCENTER") place the window; in the gnuplot back end a word that is none of them
// names the screen or printer terminal. Blank words take the defaults.
void opengr(std::string_view size_word, std::string_view position_word);

// Sets the plot region (origin and lengths as fractions of the window, 0 to 1), the frame mode
// and the world limits of the region.
void reglim(double x_origin, double y_origin, double x_length, double y_length, int mode,
            double x_min, double x_max, double y_min, double y_max);

// Both axes with titles; a step of 0 asks for an automatic tick step; the x axis lies at the
// height x_axis_y, the y axis at the abscissa y_axis_x (world units); modes as axis_grid.
void axes(std::string_view x_title, double x_step, double x_axis_y, int x_mode,
          std::string_view y_title, double y_step, double y_axis_x, int y_mode);

// Line style and colour of what follows: calls style and color.
void attrib(int line_style, int colour);
// Line style 1 to 4 (window back end; others become 1, written back into the caller's
// variable); nothing in the gnuplot back end.
void style(int& line_style);
void style(int&& line_style);
// Colour index 0 to 15 (window back end; others become 0, written back); nothing in the
// gnuplot back end.
void color(int& colour);
void color(int&& colour);

// One curve of the first n points of x and y; the first character of the symbol chooses the
// symbol ("." dots), the mode joins the points and draws symbols as curve_lines etc.
void curve(int n, std::span<const double> x, std::span<const double> y, std::string_view symbol,
           int mode);
// One curve of n points with vertical error bars y ± e; mode 0 adds a line through the points.
void curer(int n, std::span<const double> x, std::span<const double> y, std::span<const double> e,
           int mode);

// A title above the plot (mode > 0) or a label at the bottom (mode <= 0).
void gtitle(std::string_view text, int mode);
// Free text at a row and column of a text grid over the whole window, counted from the top
// left; the colour is used by the window back end only.
void wrtext(std::string_view text, int row, int column, int colour);

// Writes the date-and-time stamp into the window (window back end); nothing with gnuplot.
void mkplot();
// Calls mkplot; the value is ignored.
void grthunk(int value);
// A shaded bead at a world point (window back end); nothing with gnuplot.
void drawball(double x, double y, double radius, int scheme);
// A framed plot region square in pixels: its top left corner at the fractions of the window,
// its side the fraction side of the window's height, its world reaching half on every side of
// the centre without margins, so that a world length is the same number of pixels along x and
// y (window back end; nothing with gnuplot).
void squreg(double x_origin, double y_origin, double side, double x_centre, double y_centre,
            double half);
// A round point marker in the colour of attrib at a world point, of the world radius and at
// least one pixel (window back end; nothing with gnuplot).
void drawdot(double x, double y, double radius);
// True in builds with the window back end (gratyp answers "QW").
bool window_build();
// Moves the pen to the world point (x, y), or by (x, y) when relative is not 0, drawing a line
// on the way when draw is 1 (window back end; nothing with gnuplot).
void move_w(int relative, double x, double y, int draw);
// The same in pixels of the current viewport.
void move(int relative, int ix, int iy, int draw);

// Finishes the plot: shows it, waits, and removes what the plot left behind.
void endgr();

}  // namespace pelmo
