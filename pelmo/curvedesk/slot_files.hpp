// Curves entering the slot table: the concentration a curve file's header names (readconc),
// loading a chosen file into a row (selectfile) and showing a row's file header (headerview);
// the current directory and the removal of the desk's own files.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "desk_state.hpp"    // for DeskState
#include "desk_windows.hpp"  // for DeskWindows

namespace pelmo::curvedesk {

inline constexpr std::string_view desk_program_word = "CURVEDESK";
inline constexpr std::string_view curve_file_filter =
    "Dat files (*.dat),*.dat;Txt files (*.txt),*.txt;ALL files (*.*),*.*";
inline constexpr std::string_view desk_caption = "CURVEDESK";
inline constexpr std::string_view fatal_reading_text = "Fatal Error reading data";
// The rulers of the header view.
inline constexpr std::string_view header_ruler =
    "==================HEADER=======================================================";
inline constexpr std::string_view footer_ruler =
    "==================FOOTER=======================================================";
inline constexpr std::string_view closing_ruler =
    "==================FOOTER====================================================";
inline constexpr std::string_view gap_line = "...............................................";
// The most points a curve of a row holds when it is loaded.
inline constexpr int row_point_limit = 3000;
// The longest file name a row shows.
inline constexpr std::size_t row_name_length = 40;

// A curve read for a row: s, I and σ of its points, the column and header line counts, and
// the loader's status. More points than the row's limit is a failure
// (curve_capacity_reached, the first points kept), as the desk's loader reported it.
struct RowCurve {
  std::vector<double> s, intensity, sigma;
  int count = 0;
  int columns = 0;
  int header_lines = 0;
  int status = 0;
};
// Reads a curve file (s in its own unit, points sorted by s and coinciding ones merged).
RowCurve load_row_curve(std::string_view path, int limit = row_point_limit);

// The concentration after " c=" (else " c =") in the file's second line, lowered outside
// quotes; 1.0 when there is none, it is not a number or lies outside (0, 1000).
double readconc(std::string_view path);

// The "Select" button of a row (control 1009 ... 11009, 12115, 13109): a file chosen by the
// file dialog fills the row and becomes the current directory's.
void selectfile(DeskState& state, DeskWindows& windows, int control);

// The header of row's file: its header lines in the command window, its first 15 and last 17
// lines in the help window; a retyped name is taken from the current directory.
void headerview(DeskState& state, DeskWindows& windows, int row);

// A line of a file shown in the windows: its first 80 characters, a shorter one filled with
// blanks.
std::string shown_line(std::string_view line);

// The current directory's path, empty when it cannot be told.
std::string current_directory();

// Removes a file the desk wrote, quietly when it is not there.
void remove_file(const std::string& path);

}  // namespace pelmo::curvedesk
