// The form-factor file: the curves of a mixture's components on one s grid, written by formgen
// and read by fracfit. Line 1 the title "FormFactor file for FRACFIT created from:" with the
// component file names (cut at 256 characters); then per grid point s (1/Å) and one intensity
// per component, each value E12.5 and a blank. loancur reads it, or any file of that layout.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pelmo {

// Default name and the fixed start of the title line.
inline constexpr const char* form_factor_default_name = "ff.dat";
inline constexpr const char* form_factor_title_start = "FormFactor file for FRACFIT created from:";
// Longest title line.
inline constexpr std::size_t form_factor_title_length = 256;

// Statuses of loancur.
inline constexpr int loancur_complete = 0;  // end of file, the wanted number of curves
inline constexpr int loancur_stopped = 1;   // a line that is not numbers, or capacity reached
inline constexpr int loancur_counted = 2;   // end of file, the count taken from line 2
inline constexpr int loancur_no_data = -1;
inline constexpr int loancur_cannot_open = -2;
inline constexpr int loancur_not_finite = -3;  // a row holds NaN, an infinity or 1e400

// The title line for the component file names in list order: the fixed start, then a blank and
// each name without trailing blanks, cut at 256 characters.
std::string form_factor_title(std::span<const std::string> component_names);
// One row: s and the intensities, each E12.5 followed by one blank.
std::string form_factor_row(double s, std::span<const double> intensities);
// Writes the file (replacing one of that name): the title, then the rows of the grid points
// with smin <= s <= smax at which no component is exactly 0. intensities[k] is component k on
// the grid s. Returns 0, or the input/output status of the failed open or write.
int write_form_factor_file(const std::string& path, std::span<const std::string> component_names,
                           std::span<const double> s,
                           std::span<const std::vector<double>> intensities, double smin,
                           double smax);

// Reads a multi-column curve file on the unit: line 1 a title (skipped), then s and one value
// per curve on each line (blank- or comma-separated, list-directed). ncur in: the curves wanted
// (0: as many as line 2 holds); out: the curves read. npts in: the capacity (also the leading
// dimension of table, which holds ncur columns); out: the points read (unchanged when the
// file cannot be opened). ncur out never exceeds the columns the table has room for
// (table.size() / npts): more curves are cut there with loancur_stopped. A row holding a number
// that is not finite refuses the file (no points, loancur_not_finite) with the line named.
// Statuses as above, the failures with their messages.
void loancur(int unit, const std::string& name, int& ncur, int& npts, std::span<double> s,
             std::span<double> table, int& status);

}  // namespace pelmo
