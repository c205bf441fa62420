// The desk's plot of the active curves (log I against s): "Plot", "Plot Range" and plot2, the
// redraw of the operations and spinner steps. All three resolve a row's file one way and draw
// through one routine; they differ in how they complete names and when a failed read stops.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "desk_state.hpp"    // for DeskState
#include "desk_windows.hpp"  // for DeskWindows

namespace pelmo::curvedesk {

// The desk's own angular unit factors of the unit codes 1 to 4 (to 4π sin θ / λ in 1/Å),
// eight significant digits as the desk always held them.
inline constexpr std::array<double, 4> desk_unit_factors = {1.0, 0.1, 6.2831852, 0.62831852};
// The factor of a unit code; a code outside 1 to 4 leaves s as read (1.0).
double desk_unit_factor(int units);

inline constexpr std::string_view no_active_files_text = "No Active Files !";
inline constexpr std::string_view plot_data_title = " Plot data";
inline constexpr std::string_view plot_view_line = " Plot: view experimental data";
// Colours of the curves by (k − 1) mod 10 and their markers by (k − 1) mod 4.
inline constexpr std::array<int, 10> curve_colours = {9, 12, 13, 2, 0, 1, 6, 11, 3, 8};
inline constexpr std::string_view curve_markers = "cdrs";

// Limits of a plot axis that came out equal, moved apart by (|value| + 1e-15)/10 each.
void widen_if_equal(double& low, double& high);

// The file of a row: its name (trailing blanks dropped) in the folder of its stored path, the
// path's "\" read as "/"; the current directory when the path has no folder.
std::string slot_file_path(const SlotRow& row);
// The number (1 to 13) of the first row whose file is the one `path` leads to; 0 when no row
// holds that file.
int row_holding(const DeskState& state, const std::string& path);
// Makes the files the rows hold the desk's inputs in place of every file read before: the desk
// reads its rows anew at each command, so a file is guarded against the desk's own writes
// while a row holds it, and no longer once the row holds another.
void hold_row_inputs(const DeskState& state);

// How a name without a point is completed: both append ".dat" (cut to 40 characters); the
// plot of the buttons blanks a name that was blank again, the redraw leaves ".dat".
enum class NameCompletion { blank_stays_dat, blank_again };
void complete_names(DeskState& state, NameCompletion rule);

// A curve as drawn: x = s·factor, y = log10(|I·Multiplier + 1e-15|) of its points in use.
struct DrawnCurve {
  std::vector<double> x, y;
  std::string name;
};
// The drawn curves of the active rows, nEnd cut to each file's points and nPts set; nothing
// (after "Fatal Error reading data") when a file cannot be read. With cut_failed_row the
// failing row's nEnd is cut too (the redraw's order).
std::optional<std::vector<DrawnCurve>> load_active_curves(DeskState& state, DeskWindows& windows,
                                                          bool cut_failed_row);
// The world limits of the drawn curves: a curve without points counts as the one point
// (0, 0); equal limits are widened by a tenth of their size plus 1e-15.
struct PlotLimits {
  double xmin = 0, xmax = 0, ymin = 0, ymax = 0;
};
PlotLimits plot_limits(const std::vector<DrawnCurve>& curves);
// Draws the curves with axes, titles, legend, the current directory and "PLOT".
void draw_curves(const DeskState& state, const std::vector<DrawnCurve>& curves);

// "Plot" (1023), "Plot Range" (12213) and the redraw of the active curves.
void plot(DeskState& state, DeskWindows& windows);
void plot_range(DeskState& state, DeskWindows& windows);
void plot2(DeskState& state, DeskWindows& windows);

}  // namespace pelmo::curvedesk
