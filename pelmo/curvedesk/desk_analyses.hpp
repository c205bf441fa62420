// The desk's analyses of the first active curve: the Guinier plot for globular, rod-like and
// flat particles (one analysis with the particle type) and the Porod plot. Each is a core
// function on a loaded curve that fits and lays out its drawing, and a desk routine around it
// that reads the row, draws and reports; the Data processing dialog's buttons and its spinner
// redraw both call the desk routines.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "desk_state.hpp"    // for DeskState
#include "desk_windows.hpp"  // for DeskWindows
#include "sasdata/guinier_porod.hpp"  // for guinier_globular, guinier_rod, guinier_flat
#include "slot_files.hpp"    // for RowCurve

namespace pelmo::curvedesk {

// The most Guinier points the desk's estimates fit (the library's cap is 500).
inline constexpr int desk_guinier_points = 250;
// The most points the analyses read of a file.
inline constexpr int guinier_point_limit = 1024;
inline constexpr int porod_point_limit = 2300;

// Plot modes of the analyses, which the spinner redraw follows.
inline constexpr int guinier_plot_mode = 2;
inline constexpr int porod_plot_mode = 3;
inline constexpr int flat_plot_mode = 4;
inline constexpr int rod_plot_mode = 5;

// What tells the three Guinier variants apart.
struct GuinierVariant {
  int type;  // guinier_globular, guinier_rod or guinier_flat
  int plot_mode;
  std::string_view title, y_title, corner;
};
// The variant of a particle type (0 globular, 1 rod, 2 flat).
const GuinierVariant& guinier_variant(int type);

inline constexpr std::string_view guinier_line = "Gunier: define radius of gyration";
inline constexpr std::string_view porod_line = "Porod: define radius of gyration, porod volume";
inline constexpr std::string_view guinier_read_failure = "Error opening/reading file";
inline constexpr std::string_view porod_read_failure = "Porod: Error opening/reading file";
inline constexpr std::string_view range_order_text = " iLast should be .GT. iFirst -- please reenter";
inline constexpr std::string_view guinier_points_text =
    "For successful evaluation for the radius of gyration the data must have at least 5(!) data points";
inline constexpr std::string_view rg_failed_text = " Rg cannot be evaluated ";
inline constexpr std::string_view wrong_particle_text = " Wrong particle type -- please reenter";
inline constexpr std::string_view porod_points_text =
    "It is required more than 10 points for Porod asymtotic evaluation";
inline constexpr std::string_view porod_title = "Porod assymptotics";

// The result block: lines of 35 characters from row 4 at column 40.
inline constexpr std::size_t block_width = 35;
inline constexpr int block_first_row = 4, block_column = 40, block_colour = 0;
inline constexpr int corner_label_row = 2, corner_label_column = 75, corner_label_colour = 2;

// One curve of an analysis plot: curve(n, x, y, marker, mode) after attrib(style, colour), or
// curer(n, x, y, e, mode) when e is given.
struct AnalysisCurve {
  int style = 0, colour = 0;
  std::string marker;
  int mode = 0;
  std::vector<double> x, y, e;
};

// An analysis plot as it is drawn: the world window, the axes, the result block of five
// lines, the curves in their order and the corner label.
struct AnalysisPlot {
  double xmin = 0, xmax = 0, ymin = 0, ymax = 0;
  std::string x_title, y_title;
  std::vector<std::string> block;
  std::vector<AnalysisCurve> curves;
  std::string corner;
};

// Where an analysis stopped: a line of the command window or a message box.
struct AnalysisStop {
  std::string text;
  bool box = false;
};

// What an analysis found and what it draws.
struct AnalysisResult {
  std::optional<AnalysisStop> stop;
  double rg = 0, rg_sigma = 0, i0 = 0, i0_sigma = 0, fidelity = 0;
  double volume = 0, background = 0;  // Porod only
  AnalysisPlot plot;
};

// The Guinier analysis of a curve (s in unit code 1, I and σ with the row's multiplier) over
// the row's points nbeg to nend (nend not beyond the curve): the straight line of
// ln(s^type·I) against s² through the interval, at most max_points of it fitted.
AnalysisResult guinier_analysis(const RowCurve& curve, int nbeg, int nend, int type,
                                int max_points = desk_guinier_points);

// The Porod analysis of a curve over the row's points: the constant background of the Porod
// asymptote subtracted from I (σ kept), Rg and I(0) by the automatic Guinier estimate, the
// Porod volume (0 when its estimate fails) and (I − K)·s⁴ against s.
AnalysisResult porod_analysis(RowCurve curve, int nbeg, int nend,
                              int max_points = desk_guinier_points);

// Draws an analysis plot in the graphics window under the two title lines.
void draw_analysis(const DeskState& state, const AnalysisPlot& plot);

// The Guinier plot of the first active row (the spinner redraw; for the globular type it
// clears the Sync capture flags and arms them again once drawn): true when it was drawn.
bool guinier_plot(DeskState& state, DeskWindows& windows, int type, bool redraw);
// The Porod plot of the first active row: true when it was drawn.
bool porod_plot(DeskState& state, DeskWindows& windows);

// The redraws of the spinners: GUINIER2, ROD2, FLAT2 and POROD2.
void guinier2(DeskState& state, DeskWindows& windows);
void rod2(DeskState& state, DeskWindows& windows);
void flat2(DeskState& state, DeskWindows& windows);
void porod2(DeskState& state, DeskWindows& windows);

// The dialog's "Guinier", "Rod", "Flat" and "Porod" buttons: the plot mode, the read-back,
// the analysis and on success a fresh dialog.
void guinier(DeskState& state, DeskWindows& windows);
void rod(DeskState& state, DeskWindows& windows);
void flat(DeskState& state, DeskWindows& windows);
void porod(DeskState& state, DeskWindows& windows);

}  // namespace pelmo::curvedesk
