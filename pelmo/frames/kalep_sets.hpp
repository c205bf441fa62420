// KALEP frame sets as the frame programs read and write them: the frame reader reakaln of
// frameconv, framestack and framered's ASCII conversions, framered's record reader getrec, the
// one-frame axis writer writax and the re-dimensioning writer renkal. The header and record
// parsing is the library's (sasdata/legacy_frames), shared with kalread.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pelmo::frames {

// The length of the title and trailing lines of a header as the programs hold them.
inline constexpr std::size_t kalep_line_length = 80;
// Statuses of reakaln.
inline constexpr int reakaln_done = 0;
inline constexpr int reakaln_failed = -1;
// The monitor value of a frame without one from a calibration file.
inline constexpr double no_monitor = -2.0;
// The most values of a calibration record reakaln reads (one per frame).
inline constexpr int calibration_record_limit = 1024;

inline constexpr std::string_view reakaln_announce_text = " In REAKALN";
inline constexpr std::string_view reakaln_header_error =
    " REAKALN: error opening or reading header file  ";
inline constexpr std::string_view reakaln_data_error =
    " REAKALN: error opening or reading   data file  ";
inline constexpr std::string_view reakaln_no_errors_warning =
    " REAKALN --W- : statistical errors are not found, file  ";
inline constexpr std::string_view frame_question = " Enter  the  frame  number";
inline constexpr std::string_view getrec_open_error = " ERROR: Error opening file ";
inline constexpr std::string_view getrec_read_error = " ERROR: Error reading file ";
inline constexpr std::string_view writax_open_warning = " WARNING: Error opening file: ";
inline constexpr std::string_view renkal_create_error = " Error: Failed to create new cal. file";
inline constexpr std::string_view renkal_open_error = "Error: Failed to open the file to resize ";
// The start of the message for a subdirectory or a file named in a header that is not one
// plain path component (a separator or ".." would reach outside the working folder).
inline constexpr std::string_view not_plain_name_text = " --E- Not a plain file name: ";

// How a program's reakaln differs: frameconv and framestack announce every call, and
// framestack collects item 9 (frames averaged) of every data entry it reads.
struct ReakalnOptions {
  bool announce = false;
  std::vector<int>* frames_averaged = nullptr;  // appended to when not null
};

// Reads channels first..last of one frame of the set named by the header into values and
// errors (k = 0 .. last − first, double precision; channels past the record's end read 0).
// A short set (no usable error entry, at most 2 records) gives record 1 and record 2 as errors,
// frame 0 and monitor 1.0; otherwise the frame after `frame` (the last is repeated), asked for
// when frame_count >= 0 on entry, with the monitor from the calibration file's last record
// (no_monitor when there is none). frame_count becomes the number of frames, trailing_line the
// line after a last data entry. Status 0, or -1 with its message for an unreadable header or
// data file; unreadable errors are a warning.
int reakaln(int unit, const std::string& header_name, int first, int last,
            std::span<double> values, std::span<double> errors, std::string& title,
            std::string& trailing_line, int& frame, int& frame_count, double& monitor,
            const ReakalnOptions& options = {});

// Reads record `record` of the data file of entry number `entries` of the header into values
// (resized to the entry's item 1, the value count). Status 0, or 1 with its message when the
// header, the entries or the record cannot be read (the values are then untouched).
int getrec(int unit, const std::string& header_name, int entries, int record, int& value_count,
           std::vector<float>& values);

// Writes values as a one-frame set: the data file (characters 4 to 6 "001") and its header
// (character 6 back to "0"), title "     S-axis", entry n, 1 and zeros. The line buffers (80
// characters) and the items are the caller's working storage; name ends in its header form.
// A file that cannot be made writes the warning to the report unit and leaves the set partial.
void writax(int report_unit, int unit, std::span<const float> values, std::string& line1,
            std::string& line2, std::vector<int>& items, std::string& name);

// Rewrites the direct-access file `name` (under ./subdir when the mode begins with "KALEP"
// and subdir is not blank) with new_count records of new_length values: each record keeps its
// first values, a longer record and new records are filled with zeros. The new file is written
// beside the old one and renamed over it, so a failure leaves the old file. Status 0, 1 with a
// message when the file cannot be read, rewritten or its subdirectory is not a plain name.
int renkal(const std::string& name, int unit, int old_count, int old_length, int new_count,
           int new_length, std::string_view output_mode, std::string_view subdir);

// framered's error message: one line of a blank and the text, then a blank and the bell.
void errmsg(std::string_view text);

// True when the name is one plain path component: not empty, no "/" or "\", not "." or "..".
bool is_plain_file_name(std::string_view name);
// The name with characters 4 to 6 replaced by the three-digit number (padded to 6 first).
std::string with_file_number(std::string_view name, std::string_view number);

}  // namespace pelmo::frames
