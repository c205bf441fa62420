// Conversion of numbered frames to ASCII curves for frameconv and framestack. A frame with a
// point of zero error gets all its errors estimated from the curve (errest, after sorting by
// k); the curve files are written through the format layer.
#include "frame_conversion.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>

#include "ascii_frames.hpp"                // for scan_frame, curve_line1, open_curve_output
#include "num/sorting.hpp"                 // for minmax, sort2
#include "sasdata/curve_conditioning.hpp"  // for errest
#include "sasdata/legacy_frames.hpp"       // for read_kalep_header
#include "sys/failure.hpp"                 // for fail
#include "sys/fixed_text.hpp"              // for padded_text, significant_part
#include "sys/format.hpp"         // for format_text, write_list_directed, list_directed_text
#include "sys/line_input.hpp"     // for say_refused_answer
#include "sys/program_frame.hpp"  // for endpro
#include "sys/units.hpp"          // for write_line, close_unit

namespace pelmo::frames {

namespace {

constexpr int set_unit = 1;
constexpr int curve_unit = 2;

// The first channel (from 1) at which the values stop being an angular axis: a value that is
// no finite number, or one that does not go on the steady rise (or fall) of the channels
// before it; 0 for an axis.
int first_channel_off_the_axis(const std::vector<double>& values) {
  int direction = 0;
  for (std::size_t c = 0; c < values.size(); ++c) {
    if (!std::isfinite(values[c])) return static_cast<int>(c) + 1;
    if (c == 0) continue;
    const int step = values[c] > values[c - 1] ? 1 : values[c] < values[c - 1] ? -1 : 0;
    if (direction == 0) direction = step;
    if (step == 0 || step != direction) return static_cast<int>(c) + 1;
  }
  return 0;
}

// Fills in errors estimated from the curve when a kept point has none.
void estimate_missing_errors(std::vector<CurvePoint>& points) {
  if (std::none_of(points.begin(), points.end(),
                   [](const CurvePoint& p) { return p.error == 0.0; })) {
    return;
  }
  std::vector<double> k, intensity, sigma(points.size(), 0.0);
  for (const CurvePoint& p : points) {
    k.push_back(p.k);
    intensity.push_back(p.intensity);
  }
  sort2(k, intensity);
  errest(static_cast<int>(points.size()), k, intensity, sigma);
  for (std::size_t i = 0; i < points.size(); ++i) points[i] = {k[i], intensity[i], sigma[i]};
}

// The first value of a frame read from the set `header_name` that is no finite number, as the
// place it came from ("the file F, record r, channel c"); empty when every value is finite.
// record is the frame reakaln read (0 for a short set: values in record 1, errors in record 2).
std::string first_unfinite_value(const std::string& header_name, int first, int record,
                                 const std::vector<double>& intensity,
                                 const std::vector<double>& errors) {
  const auto unfinite = [](double v) { return !std::isfinite(v); };
  const auto bad_value = std::find_if(intensity.begin(), intensity.end(), unfinite);
  const auto bad_error = std::find_if(errors.begin(), errors.end(), unfinite);
  if (bad_value == intensity.end() && bad_error == errors.end()) return "";
  KalepHeader header;
  read_kalep_header(set_unit, std::string(significant_part(header_name)), header);
  const bool in_values = bad_value != intensity.end();
  const long offset = in_values ? bad_value - intensity.begin() : bad_error - errors.begin();
  std::string file = header_name;
  int row = record;
  if (header.data) file = header.data->file;
  if (record == 0) {
    row = in_values ? 1 : 2;
  } else if (!in_values && header.errors) {
    file = header.errors->file;
  }
  return "the file " + file + ", record " + std::to_string(row) + ", channel " +
         std::to_string(first + offset);
}

// Frames skipped in this run.
int skipped = 0;

// The data file of the set `header_name` when it is empty or its size is no whole number of
// records of the header's channel count ("the file F is empty", or "the file F holds N bytes,
// not whole records of C channels (4 bytes each)"); empty otherwise (also when the header or the
// file cannot be read: reakaln says so). A direct-access file of the set holds whole records; bytes
// of another kind would be read as values that no detector gave.
std::string partial_record_file(const std::string& header_name) {
  KalepHeader header;
  read_kalep_header(set_unit, std::string(significant_part(header_name)), header);
  if (!header.data || header.data->values_per_record() < 1) return "";
  std::error_code error;
  const std::uintmax_t bytes = std::filesystem::file_size(header.data->file, error);
  const auto record = 4 * static_cast<std::uintmax_t>(header.data->values_per_record());
  if (error) return "";
  if (bytes == 0) return "the file " + header.data->file + " is empty";
  if (bytes % record == 0) return "";
  return "the file " + header.data->file + " holds " + std::to_string(bytes) +
         " bytes, not whole records of " + std::to_string(header.data->values_per_record()) +
         " channels (4 bytes each)";
}

}  // namespace

int skipped_frames() { return skipped; }

void end_conversion_run() {
  if (skipped > 0) {
    fail(std::string(frames_skipped_head) + std::to_string(skipped) +
         std::string(frames_skipped_tail));
  }
  endpro();
}

std::vector<std::string> conversion_banner() {
  return {" ***   Transforms data from KALEP into ASCII format     *** ",
          " ***   The k-axis is multiplied by 2*pi                 *** ",
          " ***   Writes to output file non-zero intensities only  *** ",
          " ***   Allows to handle either multiple data files      *** ",
          " ***   or multiple frames in the same data file         *** ",
          " ***   Pelmo detector-data utilities                    *** ",
          " ***      Last revised  ---  31/08/01 15:35             *** "};
}

void write_conversion_start() {
  write_line(console_output_unit, "");
  for (const std::string& line : conversion_banner()) write_line(console_output_unit, line);
  write_line(console_output_unit, "");
  write_line(console_output_unit, "");
  write_line(console_output_unit, "    KALEP file name format: XNNNNN.XXX");
  write_line(console_output_unit, "");
}

std::optional<AngularAxis> read_angular_axis(const std::string& name, const ReakalnOptions& options,
                                             bool& header_failed) {
  KalepHeader header;
  read_kalep_header(set_unit, std::string(significant_part(name)), header);
  AngularAxis axis;
  axis.name = name;
  axis.length = header.data ? header.data->values_per_record() : 0;
  header_failed = axis.length < 1 || axis.length > conversion_channels;
  if (header_failed) return std::nullopt;
  axis.values.assign(static_cast<std::size_t>(axis.length), 0.0);
  std::string title, trailing;
  int frame = 0, frame_count = -1;
  double monitor = 0;
  // An axis set has one record: its errors stay 0.
  std::vector<double> errors(axis.values.size());
  if (reakaln(set_unit, name, 1, axis.length, axis.values, errors, title, trailing, frame,
              frame_count, monitor, options) != reakaln_done) {
    return std::nullopt;
  }
  // Any bytes read as an axis (a frame, a damaged file) would give every curve a made-up s.
  if (const int channel = first_channel_off_the_axis(axis.values); channel > 0) {
    write_line(console_output_unit, std::string(not_an_axis_error) +
                                        std::string(significant_part(name)) + ", channel " +
                                        std::to_string(channel));
    return std::nullopt;
  }
  return axis;
}

bool convert_numbered_frame(const ConversionJob& job, int m, int frame) {
  const std::string set_name = numbered_set_name(job.letter, m, job.extension);
  const std::optional<std::string> header = frame_header_of(set_name);
  if (!header) return true;
  if (const std::string file = partial_record_file(*header); !file.empty()) {
    say_refused_answer(std::string(frame_size_error) + file);
    ++skipped;
    return true;
  }
  const auto n = static_cast<std::size_t>(job.last - job.first + 1);
  std::vector<double> intensity(n), errors(n);
  std::string title, trailing;
  int frame_read = frame - 1, frame_count = -1;
  double monitor = 0;
  const int status = reakaln(set_unit, *header, job.first, job.last, intensity, errors, title,
                             trailing, frame_read, frame_count, monitor, job.reader);
  if (status == reakaln_done) {
    const std::string place =
        first_unfinite_value(*header, job.first, frame_read, intensity, errors);
    if (!place.empty()) {
      say_refused_answer(std::string(unfinite_frame_error) + place);
      ++skipped;
      return true;
    }
  }
  double smallest = 0, largest = 0;
  if (status == reakaln_done) minmax(intensity, smallest, largest);
  if (status != reakaln_done || !(largest > 0.0)) {
    // The frame named in the answers was not converted: the reason stands until the next answer.
    say_refused_answer(list_directed_text(
        {std::string(frame_read_error) + padded_text(*header, 20) + "  frame", m % 1000}));
    // A set of a series that is not there is no failure of the run (a series runs up to a
    // count, 99 by default); a set that is there and does not read is.
    std::error_code error;
    if (std::filesystem::exists(std::string(significant_part(*header)), error)) ++skipped;
    return true;
  }
  FrameScan scan = scan_frame(job.k, intensity, errors, job.first - 1, job.first, job.last);
  report_runs(console_output_unit, scan);
  estimate_missing_errors(scan.points);
  std::string output = set_name.substr(0, 6) + ".dat";
  if (!open_curve_output(curve_unit, output, job.data_name)) return false;
  write_line(curve_unit, curve_line1(job.axis_name, 20, set_name, 20, today_text()));
  write_line(curve_unit, curve_header_line(title));
  write_line(curve_unit, curve_header_line(trailing));
  if (job.stack) {
    const int averaged = job.reader.frames_averaged && !job.reader.frames_averaged->empty()
                             ? job.reader.frames_averaged->back()
                             : 0;
    write_line(curve_unit, format_text("(a28,i8)", {"Number of frames averaged = ", averaged}));
  }
  for (const CurvePoint& p : scan.points) write_line(curve_unit, curve_point_line(p));
  close_unit(curve_unit);
  const std::string shown = job.stack ? std::string(significant_part(job.data_name)) : set_name;
  write_list_directed(console_output_unit,
                      {padded_text(shown, 20), formatted_text, padded_text(output, 20)});
  return true;
}

int data_name_number(const std::string& name) {
  if (name.size() < 6) return 0;
  int number = 0;
  for (std::size_t i = 1; i < 6; ++i) {
    if (name[i] < '0' || name[i] > '9') return 0;
    number = 10 * number + (name[i] - '0');
  }
  return number;
}

bool names_series(const std::string& name) {
  return (name.size() > 6 && name[6] == '/') || (name.size() > 10 && name[10] == '/');
}

}  // namespace pelmo::frames
