// The legacy KALEP detector format: a text header file that names a binary file of frames of
// 4-byte little-endian reals, and optionally a file of per-frame normalisation factors and a
// binary file of error frames. The header and record readers here are the only parser of the
// layout: kalread returns a channel range of one frame through them, and the frame programs'
// reader (pelmo/frames) does too.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace pelmo {

// The most channels of a frame.
inline constexpr int kalep_max_channels = 1024;

// The characters of a file name field of a header (and of the names shown in messages).
inline constexpr std::size_t kalep_name_length = 10;

// One entry of a header: the ten "(10i8)" items (item 1 values per record, item 2 records,
// item 9 frames averaged, item 10 the link to a further entry) and the file named below it.
struct KalepEntry {
  std::array<int, 10> items{};
  std::string file;  // the name field without its blanks
  int values_per_record() const { return items[0]; }
  int records() const { return items[1]; }
  int link() const { return items[9]; }
};

// A header as far as it could be read: title and second line, the data entry, the entries
// the links ask for (calibration, then errors), and the trailing line after the last entry read.
struct KalepHeader {
  std::string title;
  std::string second_line;
  std::optional<KalepEntry> data;
  std::optional<KalepEntry> calibration;
  std::optional<KalepEntry> errors;
  // The line after the last entry read, when the file has one (read_kalep_header: only after a
  // data entry that is the last one).
  std::optional<std::string> trailing_line;
  // True when the error entry is there and has the data entry's shape (only then is it used).
  bool errors_usable() const;
};

// Reads a header file on the unit (opened read-only, closed again): lines 1 and 2, the data
// entry, the calibration entry when the data entry links on, the error entry when that links
// on; the line after a last data entry is the trailing line (the end of the file leaves none). False when the file cannot be opened or a line, entry or name is missing; what was
// read stays in header.
bool read_kalep_header(int unit, const std::string& path, KalepHeader& header);
// Reads lines 1 and 2 of a header file and then `count` entries with their names, whatever
// their links say (framered's record reader counts the entries itself), and the line after
// them as the trailing line when there is one. False when the file cannot be opened or a line,
// entry or name is missing; what was read stays in the arguments.
bool read_kalep_entries(int unit, const std::string& path, int count, KalepHeader& header,
                        std::vector<KalepEntry>& entries);
// Reads record `record` (from 1) of a data file of `count` values per record: 4-byte IEEE
// reals in little-endian byte order, whatever the machine's. False (values untouched) for a
// count below 1 or above `limit`, a record below 1 or beyond the end of the file, or a file
// that cannot be opened; the size is checked before anything is allocated.
bool read_kalep_record(int unit, const std::string& path, int count, int record,
                       std::vector<float>& values, int limit = kalep_max_channels);
// Reads the first min(count, wanted) values of a record of `count` values (a calibration
// record that holds one value per frame); the same refusals as read_kalep_record.
bool read_kalep_record_start(int unit, const std::string& path, int count, int record,
                             int wanted, std::vector<float>& values);
// The little-endian bytes of the values, as a record of a data file.
std::vector<std::byte> kalep_record_bytes(std::span<const float> values);
// The values of little-endian record bytes (4 bytes each; a partial value at the end is
// dropped).
std::vector<float> kalep_record_values(std::span<const std::byte> bytes);

// Statuses of kalread: the frame was read (positive values are warnings after which the
// frame is usable), or it was refused.
inline constexpr int kalread_done = 0;
inline constexpr int kalread_without_normalisation = 1;  // no normalisation file named
inline constexpr int kalread_normalisation_missing = 2;  // named, but without this frame's value
inline constexpr int kalread_bad_frame = -1;             // a frame number below 1
inline constexpr int kalread_too_many_channels = -2;     // more than 1024 channels per frame
inline constexpr int kalread_bad_channels = -3;          // N1..N2 not inside 1..NCHAN

// Reads channels n1..n2 of one frame into I(1..n2 − n1 + 1) and its errors into σ (0 when
// none are found). With at most two frames and no error file, record 1 is I and record 2 σ;
// the frame number then becomes 0 and the normalisation factor 1.0. Otherwise the frame after
// `frame` (the last one read, 0 at the start; the last frame is repeated) is read, asked for
// with it as the default when frame_count >= 0 on entry; frame_count becomes the number of
// frames; the normalisation factor is the frame's value in the normalisation file, 1.0 with a
// positive status when there is none. Unreadable header or data files are asked for again on
// standard input; a blank answer stops the program.
int kalread(int unit, std::string& header_name, int n1, int n2, std::span<double> intensity,
            std::span<double> sigma, std::string& title, int& frame, int& frame_count,
            double& normalisation);

// The console line of kalwrite when a file cannot be made, before its 10-character name.
inline constexpr std::string_view kalwrite_open_warning = " WARNING: Error opening file: ";

// Writes up to three frames of nchan channels as a KALEP set: the data file (characters 4 to 6
// of the 10-character name "001", a record of nchan single-precision values per frame, at most
// three) and its header (code "000": the two titles in 80 columns, "(10i8)" nchan, nframes and
// eight zeros, the data file's name). The name holds the header's name afterwards ("001" when
// the data file could not be made); a file that cannot be made gives the console warning.
void kalwrite(int unit, int nchan, std::span<const double> frame1, std::span<const double> frame2,
              std::span<const double> frame3, std::string_view title1, std::string_view title2,
              std::string& name, int nframes);

}  // namespace pelmo
