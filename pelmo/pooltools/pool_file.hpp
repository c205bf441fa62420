// The pool file: the theoretical curves of a pool of models on one common s grid, one value per
// line in fixed columns, as chainpool and curvejoin write it and poolselect reads it back.
// The s block ("    S values" and the point count, then the s values) comes once, then each
// curve as " Curve no." with its number and its intensities, numbered 1, 2, 3, ... in order.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pelmo::pool {

// Most curves a pool holds: curvejoin stops after this many files, the reader after this many.
inline constexpr int max_pool_curves = 15000;
// Most points of a pool's grid: the count has four columns in the s-block header.
inline constexpr int max_pool_points = 9999;

// The reader's stops, as poolselect prints them.
inline constexpr const char* bad_s_values_text = " Something is wrong with the S values";
inline constexpr const char* bad_curve_number_text = " Something wrong with the curve number";
// Our own stops for a value line that holds no number and for a point count past what the
// reader's caller holds; the file name follows.
inline constexpr const char* bad_pool_value_text = " Unreadable value in the pool file ";
inline constexpr const char* too_many_pool_points_text = " Too many points in the pool file ";
inline constexpr const char* missing_pool_text = " Pool file does not exist: ";

// One value as its 14-column field, (E14.6): "  0.125000E-01"; a three-digit exponent takes
// the place of the letter E ("  0.100000+101").
std::string pool_value_field(double value);
// The s-block header: "    S values", two blanks and n in four columns.
std::string pool_s_header(int point_count);
// A curve header: " Curve no.", a blank and the number in five columns.
std::string pool_curve_header(int curve_number);

// The count line of a pool read or joined: "Number of theoretical curves" right-justified in 51
// columns, " : " and the count in five.
std::string pool_count_line(int curve_count);

// Writes the s block on an open unit; status of the first failed write, or 0.
int write_pool_s_block(int unit, std::span<const double> s);
// Writes one curve (header and intensities) on an open unit; status as above.
int write_pool_curve(int unit, int curve_number, std::span<const double> intensities);

// A pool as the reader returns it: the grid and the complete curve blocks, in file order.
struct Pool {
  std::vector<double> s;
  std::vector<std::vector<double>> curves;
};

// Reads a pool file. A first line without "S values" in columns 5-12 or a curve number that
// is not the next one stops the run (Failure) with poolselect's texts; a value field without a
// number, or more points than max_points, with our own text and the file's name. Reading ends
// at the end of the file or after max_pool_curves curves; a block cut short by the end of the
// file is not part of the pool. A missing file is a Failure naming it.
Pool read_pool_file(const std::string& path, int max_points = max_pool_points);

}  // namespace pelmo::pool
