// The desk's exports of the active curves: to the curve plotter (temporary files named
// "curveplot<j>"), to the factor viewer (one list file of all curves' columns) and to numbered
// save files; all read the rows' files one way, with range, units and Multiplier applied.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "desk_state.hpp"    // for DeskState
#include "desk_windows.hpp"  // for DeskWindows

namespace pelmo::curvedesk {

inline constexpr std::string_view cannot_open_prefix = "Cannot open file ";
inline constexpr std::string_view saved_by_prefix = "SAVED by CURVEDESK from file ";
// Put before the path of each file Save_data wrote, in the command window.
inline constexpr std::string_view saved_to_prefix = "Curve saved to file ";
inline constexpr std::string_view plotter_program = "curveplot";
inline constexpr std::string_view factor_viewer_program = "factorview";
// The factor viewer's list file in the suite directory.
inline constexpr std::string_view factor_list_file = "c:\\pelmo\\factorview.dat";
inline constexpr std::size_t export_title_length = 256;

// An active curve as exported: s·factor, I·Multiplier and σ·Multiplier of the file's rows
// (indexed from 0 for row 1), the points in use, the full path, its row and file name.
struct ExportCurve {
  std::vector<double> s, intensity, sigma;
  int nbeg = 1;
  int nend = 0;
  std::string path;
  int row = 0;
  std::string name;
};
// The reading step: names completed, each active row's file read as a table (at most 3000
// rows), nEnd cut to its rows and nPts set, the combined title of the names; nothing after
// its message when a file cannot be opened or read.
std::optional<std::vector<ExportCurve>> read_export_curves(DeskState& state, DeskWindows& windows,
                                                           std::string& title);

// Two s values that the factor viewer's list takes for one: equal within this fraction.
inline constexpr double same_s_tolerance = 1e-4;
// The factor viewer's list lines the curves' points up by s: the points of the first curve's
// range whose s every curve's range reaches, each paired with the point of the same s of
// every other curve (the file indices, from 1, per curve). A curve whose points in that s
// span are not the first curve's one for one, or whose range does not meet the others', is
// named instead (its index in the curve set).
struct PairedPoints {
  std::vector<std::vector<int>> indices;  // per curve, one file index per list line
  std::optional<std::size_t> differing;
};
PairedPoints pair_by_s(const std::vector<ExportCurve>& curves);
// The message when the curves do not share their s values: the row that differs, named.
std::string different_grid_text(const ExportCurve& differing, const ExportCurve& first);

// The name of temporary file j: "curveplot" and j, cut to five characters more.
std::string plotter_file_name(int j);

// "Curveplot" of the Data processing dialog: the dialog read back, the curves written to
// temporary files, the plotter run on them, exactly those files deleted.
void saxsplot(DeskState& state, DeskWindows& windows);
// "Factorview": all curves as columns of the list file, the factor viewer run on it.
void factorview(DeskState& state, DeskWindows& windows);
// "Save_data": each curve to "dksave<j>.dat" of the current directory.
void saveall(DeskState& state, DeskWindows& windows);

}  // namespace pelmo::curvedesk
