// The conversion of KALEP frames to ASCII curves, shared by frameconv, framestack and
// framered's writers: the momentum-transfer axis from an angular axis set, the channel range
// checks, the scan that drops runs of zero intensity and reports zero and negative runs, the
// curve file's lines (E14.6 points), the numbered set names of a series, and the output name
// that steps on when a file cannot be opened.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pelmo::frames {

// 2 × 3.1415926 in double precision: k = axis × this in the frame programs.
inline constexpr double curve_two_pi = 2.0 * 3.1415926;
// The most channels of a frame the conversions handle.
inline constexpr int conversion_channels = 1024;
// The width of the header lines of a curve file.
inline constexpr std::size_t curve_header_width = 78;
// The columns of the date in line 1 (66 to 76).
inline constexpr std::size_t curve_date_column = 65;

inline constexpr std::string_view range_changed_warning =
    " FRAMECONV  -W- First channel or last channel changed";
inline constexpr std::string_view zero_run_text =
    " FRAMECONV  --- Intensity = 0.0 between channel ";
inline constexpr std::string_view negative_run_text =
    " FRAMECONV  --- Intensity < 0.0 between channel ";
inline constexpr std::string_view zero_channels_warning =
    " FRAMECONV  -W- IF INTENSITY = 0.0, CHANNELS NOT WRITEN";
inline constexpr std::string_view zero_channels_warning_end = "IN OUTPUT FILE";
inline constexpr std::string_view wrong_data_file = " FRAMECONV  --- Wrong data file  ";
inline constexpr std::string_view frame_read_error = " FRAMECONV --- ERROR reading file ";
inline constexpr std::string_view cannot_open_output = " FRAMECONV -E- Cannot open output file name ";
inline constexpr std::string_view cannot_open_input = " FRAMECONV -E- Cannot open input file name";
inline constexpr std::string_view too_many_outputs =
    " FRAMECONV-E- Too many ASCII files formatted from ";
inline constexpr std::string_view formatted_text = "Formatted. Output file : ";
inline constexpr std::string_view out_of_memory_text = "Out of memory";
// The line that names the header a missing one was replaced by (the first match by name).
inline constexpr std::string_view header_replaced_text = " FRAMECONV  -W- Header not found, taking ";

// One point of a curve: momentum transfer, intensity, error.
struct CurvePoint {
  double k = 0, intensity = 0, error = 0;
};

// A run of consecutive points of zero or of negative intensity, by channel.
struct IntensityRun {
  int start = 0, end = 0;
  bool negative = false;
};

// What the scan of a frame keeps and reports.
struct FrameScan {
  std::vector<CurvePoint> points;
  std::vector<IntensityRun> runs;  // those reaching into the channel range, in order
  bool zero_run = false;
};

// The channel range of the stand-alone programs: first below 1 becomes 1, last above 1024 the
// axis length, last below first both reset; a change writes the warning and the range.
bool check_channel_range(int& first, int& last, int axis_length);

// Scans points 1..n (point i is channel i + channel_offset): runs of zero intensity are
// dropped, negative points kept; both kinds of run are listed when they reach into
// first..last.
FrameScan scan_frame(std::span<const double> k, std::span<const double> intensity,
                     std::span<const double> errors, int channel_offset, int first, int last);
// Writes the run lines and, after a zero run, the warning about channels not written.
void report_runs(int unit, const FrameScan& scan);

// Line 1 of a curve file: " Angular axis " + axis name + "   Datafile " + data name (each
// in its field), padded to 78 columns, with the date in columns 66 to 76.
std::string curve_line1(std::string_view axis_name, std::size_t axis_width,
                        std::string_view data_name, std::size_t data_width,
                        std::string_view date);
// A header line of a curve file: the text cut or padded to 78 columns.
std::string curve_header_line(std::string_view text);
// A point line: k, I and E in (3e14.6).
std::string curve_point_line(const CurvePoint& point);
// Today's date as dd-Mmm-yyyy.
std::string today_text();

// The set name of number m: the first letter, "0" below 10000, the digits of m, ".", the
// extension.
std::string numbered_set_name(char letter, int m, std::string_view extension);
// The three characters after the first "." of a name (blank-padded).
std::string name_extension(std::string_view name);
// The header of a numbered set: its name with characters 4 to 6 "000" when that file exists,
// else the first file (sorted by name) matching its first six characters + ".???", which is
// named on the terminal; the "000" name again when there is none; nullopt (with its message)
// when the search ran out of memory.
std::optional<std::string> frame_header_of(const std::string& set_name);

// Opens a curve output for writing on the unit, stepping characters 5 and 6 of the name on as
// a two-digit number while a file cannot be opened (each failure reported); false after 99,
// with the give-up message naming the data set. A directory given is put before the name.
// The curve is a result (FileRole): it takes its name only when it is written whole, and a
// write that fails stops the run naming it; so does a new name that its folder refuses.
bool open_curve_output(int unit, std::string& name, std::string_view data_name,
                       std::string_view directory = "");

}  // namespace pelmo::frames
