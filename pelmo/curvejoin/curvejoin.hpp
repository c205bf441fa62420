// curvejoin: asks for the suffix of a numbered series of atomscat intensity files (1.int,
// 2.int, ... or 00001.int, ...), reads the s grid of file 1 and the model intensity of every
// file, and writes them as the curves 1, 2, 3, ... of the pool file "jun" + suffix.
#pragma once

#include <string>
#include <vector>

namespace pelmo::curvejoin {

// The screen lines of the run (one leading blank as i05mes writes them).
inline constexpr const char* no_files_text = "No files with this extension";
inline constexpr const char* reading_curves_text = "Reading the theoretical curves";
inline constexpr const char* reading_finished_text = "Reading finished";
// Our own stops; the file name follows each.
inline constexpr const char* too_many_points_text =
    " Too many points (more than 9999) in the curve file ";
inline constexpr const char* unreadable_curve_text = " Cannot read the curve file ";
inline constexpr const char* pool_not_created_text = " Cannot create the pool file ";

// One curve file's first two columns.
struct CurveColumns {
  std::vector<double> s;
  std::vector<double> intensity;
};

// The number of data lines (lines that are not blank) after the title of the file open on the
// unit; more than the pool's 9999 points stop the run naming the file.
int count_data_lines(int unit);
// Reads the first two numbers of `count` data lines after the title of the file open on the
// unit; a line without two numbers, or fewer lines, stops the run naming the file, and a data
// row holding a NaN, an infinity or a value beyond 1e150 with its line and value.
CurveColumns read_curve_columns(int unit, int count);
// The whole run.
void run_curvejoin();

}  // namespace pelmo::curvejoin
