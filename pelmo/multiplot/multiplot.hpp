// The control-file plotter: curves (two columns of ASCII files named in a control file, on
// the command line or in the dialogue) brought onto the abscissae of the first curve over the
// range all of them share, scaled to each other by one of three rules, plotted together and
// written on request as one joined table.
#pragma once

#include <string>
#include <vector>

namespace pelmo::multiplot {

// The store's limits: points per curve and curves; also the reader's row and column limits.
inline constexpr int most_points = 2048;
inline constexpr int most_curves = 101;

// Operation codes of the menu and the command line.
inline constexpr int operation_reset = 0;
inline constexpr int operation_no_scale = 1;
inline constexpr int operation_first_point = 2;
inline constexpr int operation_least_squares = 3;

// One curve of the store.
struct Curve {
  std::vector<double> x, y;
  std::string name;
};

// The curves of a run, curve 1 the reference.
using CurveStore = std::vector<Curve>;

// The common table: abscissae of curve 1 inside the shared range, and every curve's ordinates
// there; ns1 and ns2 the first and last point of curve 1 used (from 1).
struct CommonGrid {
  std::vector<double> x;
  std::vector<std::vector<double>> y;  // y[i] the ordinates of curve i + 1
  int ns1 = 0, ns2 = 0;
};

// What the command line asks for.
struct CommandRequest {
  bool control_file = false;
  int operation = operation_least_squares;
  char scale_letter = 'L';
  bool no_plot = false;
};

// Reads the operation and ordinate scale from the end of the command line and whether the
// first argument names a control file; stops on an operation word that is not an integer.
CommandRequest command_request();

// Loads the curves: in the dialogue, or from the control file or the data file names of the
// command line; stops on the failures of the loading.
void readint(bool dialogue, bool control_file, CurveStore& store);

// The common table of the curves; stops when they share no range or curve 1 has no points
// bracketing it. The end abscissae move inward by 1e-5 of their distance to the next point.
CommonGrid common_grid(const CurveStore& store);

// The rows j1 to j2 (from 1) of the common table that the least-squares sums take.
struct SumRows {
  int first = 1, last = 1;
};

// The rows of the least-squares sums for the range [low, high] of the common abscissae.
SumRows least_squares_rows(const CommonGrid& grid, double low, double high);

// The line that names the rows of the sums as point numbers of curve 1.
std::string sum_rows_line(const CommonGrid& grid, SumRows rows);

// The scale factors of an operation (1 to 3) on the common table, the least-squares sums over
// the rows given.
std::vector<double> scale_factors(const CommonGrid& grid, int operation, SumRows rows);

// The 99-character title line: the operation's label and the names of the first seven curves.
std::string title_line(int operation, const CurveStore& store);

// The 99-character scales line and the length handed to the plot.
std::string scales_line(const std::vector<double>& scales, int& used_length);

// The joined table: the title's first 80 characters, then the common abscissa and every
// curve's ordinate (scaled unless `scaled` is false) as 1X, E13.6 fields.
std::vector<std::string> joined_table(const std::string& title, const CommonGrid& grid,
                                      const std::vector<double>& scales, bool scaled);

// Plots every curve with its own points, the ordinates scaled (linear for "A" or "a", else
// log10(|y·S| + 1e-35)), after asking for the limits.
void graph(const CurveStore& store, const std::vector<double>& scales, const std::string& title,
           const std::string& scales_text, int scales_length, char scale_letter);

// What tells the two builds apart in the program's own texts.
struct BuildTexts {
  bool window = false;
};

// The program: banner, loading, then passes of operation, scaling, plot and output. The window
// build's banner carries its own revision date; the rest of the differences lie in the window
// layer (command window, file dialog, graphics window, closing prompt).
void multiplot4(const BuildTexts& build = {});

}  // namespace pelmo::multiplot
