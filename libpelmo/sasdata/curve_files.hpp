// Plain-text curve files: the general loaders that find the numeric data block behind any
// header (loadatf, loadatfmy, loadats) and write curves in the e15.7 layout. s is never scaled
// here: the caller applies its angular unit. Intensity files (loaint) are in intensity_files.hpp.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace pelmo {

// Statuses of loadatf, loadatfmy and loadats.
inline constexpr int curve_loaded = 0;
inline constexpr int curve_no_block = -1;           // no data block before end of file
inline constexpr int curve_capacity_reached = -2;   // capacity below the requested count
inline constexpr int curve_no_output_lines = -3;    // write asked with count 0
inline constexpr int curve_no_output_columns = -4;  // write asked with columns 0
inline constexpr int curve_cannot_open = -5;
inline constexpr int curve_read_error = -6;    // unreadable line, or no point stored
inline constexpr int curve_wrong_action = -7;  // neither a "READ" nor a "WRITE" word

// Reads ("READ", "READ SAS": drop points with s < 0, I = 0 or σ = 0) or writes ("WRITE") a
// curve file on the unit. Reading: count in is the wanted number of points (0: as many as
// fit), out the number stored; columns out is the block's column count (2: no σ); the title
// is the first non-blank header line or "? Data from <file>"; sort mode 0 keeps the order,
// 1 sorts by s, 2 also merges coinciding s. Writing: the title, then count points in
// "(3(e15.7))" (columns > 2) or "(2(e15.7))". Status as the curve_* constants. A data row
// (sys/data_rows.hpp) before the block or in it whose s, I or σ is NaN, infinite or beyond
// 1e150 refuses the file with its line and value named (status −6, no point).
void loadatf(std::string_view action, int unit, std::string_view file_name, std::string& title,
             std::span<double> s, std::span<double> intensity, std::span<double> sigma,
             int capacity, int& count, int& columns, int sort_mode, int& status);

// As loadatf, also giving the number of header lines before the data block.
void loadatfmy(std::string_view action, int unit, std::string_view file_name, std::string& title,
               std::span<double> s, std::span<double> intensity, std::span<double> sigma,
               int capacity, int& count, int& columns, int& header_lines, int sort_mode,
               int& status);

// As loadatf, reading the block line by line: a line of another word count or with a word
// that is not a number ends the data; a block without a point gives count 0 and status 0.
void loadats(std::string_view action, int unit, std::string_view file_name, std::string& title,
             std::span<double> s, std::span<double> intensity, std::span<double> sigma,
             int capacity, int& count, int& columns, int sort_mode, int& status);

// The refusal of the first data row of a curve file, up to the end of its data block (found and
// read as loadatf finds and reads it), whose s, intensity or error is NaN, infinite or too
// large to compute with, naming the file, the line and the value (detail::unusable_point_text);
// empty when the rows hold none. The loaders refuse such a file themselves; a caller that
// reads the file otherwise asks this first. The file is opened on the unit and closed.
std::string unusable_curve_point(int unit, std::string_view file_name);

}  // namespace pelmo
