// framered's ASCII writers. Packed frames take their values from packed index
// (first − 1) div p + 1, the group that holds channel first (the old first div p gave index 0,
// outside the frame, when first was below p), paired with the reduced axis k(first + (m − 1) p).
#include "reduced_curves.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>

#include "ascii_frames.hpp"           // for scan_frame, curve_line1, open_curve_output
#include "frame_conversion.hpp"       // for data_name_number
#include "kalep_sets.hpp"             // for reakaln, is_plain_file_name, with_file_number
#include "num/sorting.hpp"            // for minmax
#include "sasdata/legacy_frames.hpp"  // for read_kalep_header
#include "sys/fixed_text.hpp"         // for padded_text, significant_part, trimmed_text
#include "sys/format.hpp"             // for format_text, write_list_directed
#include "sys/units.hpp"              // for open_unit, read_line, write_line

namespace pelmo::frames {

namespace {

// Turns reduced frames into ASCII curve files: header lines, one line per point, then a trailer of
// run parameters. The two single-curve writers share write_reduced_start, which reads the axis,
// picks the points, opens the output and writes up to the points; each writer then adds its own
// trailer and closes the unit. The batch converter takes parameters and set names from a control
// file and has convert_result_frame read each frame from disk. The fixed units keep these files
// apart: the control file stays open on its unit through the whole batch, while the axis unit is
// reused for every short read of an axis, header or set.
constexpr int axis_unit = 12;
constexpr int curve_unit = 13;
constexpr int control_unit = 14;

std::string plain_number(int n) { return std::to_string(n); }

// One leading blank and at most 70 characters of the text.
std::string blank_led(std::string_view text) {
  // The blank comes on top of the 70 characters, so a line can reach 71.
  std::string line(1, ' ');
  line += significant_part(text.substr(0, 70));
  return line;
}

// The axis set read over channels 1..1024 (a shorter axis reads 0 beyond its end); after a
// failure the message, an empty line and a pause until Enter.
std::optional<std::vector<double>> read_axis(int report_unit, const std::string& axis_name) {
  std::vector<double> axis(static_cast<std::size_t>(conversion_channels));
  std::vector<double> errors(axis.size());
  std::string title, trailing;
  // A negative count keeps reakaln from asking at the terminal for a frame number; with frame 0 it
  // takes the frame after that, the first one.
  int frame = 0, count = -1;
  double monitor = 0;
  const std::string header = with_file_number(significant_part(axis_name), "000");
  if (reakaln(axis_unit, header, 1, conversion_channels, axis, errors, title, trailing, frame,
              count, monitor) == reakaln_done) {
    return axis;
  }
  write_line(report_unit, axis_read_error);
  write_line(report_unit, "");
  std::string enter;
  read_line(console_input_unit, enter);
  return std::nullopt;
}

// The first line of a file, when it can be read.
std::string first_line_of(const std::string& path) {
  // Borrows axis_unit and gives it back before returning, so it must not be called while a read on
  // that unit is in progress. A file that cannot be opened or read gives an empty string, which
  // callers write as a blank line instead of failing.
  OpenSpec spec;
  spec.status = FileStatus::existing;
  spec.read_only = true;
  std::string line;
  if (open_unit(axis_unit, path, spec) != io_success) return line;
  if (read_line(axis_unit, line) != io_success) line.clear();
  close_unit(axis_unit);
  return line;
}

// True when the mask name is blank apart from "000" in characters 4 to 6.
bool no_mask(std::string_view mask) {
  // Padding to 10 characters first lets a short or empty name be cut at characters 4 to 6. A field
  // of three blanks and "000" counts as no mask, while "MSK000" keeps its letters and counts as
  // one.
  std::string m = padded_text(mask, 10);
  if (m.substr(3, 3) == "000") m.replace(3, 3, "   ");
  return trimmed_text(m).empty();
}

// The eight parameter lines of the trailer; `none` is the mask text without a mask.
void write_parameter_lines(int unit, const ReducedCurve& c, std::string_view none) {
  const ControlParameters& r = c.run;
  write_list_directed(unit, {"Processed by FRAMERED ", today_text()});
  write_list_directed(unit, {"Channels from ", c.first, " to ", c.last, " Angular axis file ",
                             c.axis_name});
  // A mask field with nothing but the file number in it would print as a stray "000", so the
  // caller's text stands in for it.
  if (no_mask(r.mask_name)) {
    write_list_directed(unit, {"Datector response file ", r.response_name, " Mask file ", none});
  } else {
    write_list_directed(unit,
                        {"Datector response file ", r.response_name, " Mask file ", r.mask_name});
  }
  write_list_directed(unit, {"Calibration channel ", r.ion_channel, "Reference frame",
                             r.reference_frame});
  write_list_directed(unit, {"Fidelity threshold ", r.fidelity_threshold,
                             " Minimum relative error", r.min_rel_error});
  write_list_directed(unit, {"Scale factor", r.scale, " Offset ", r.offset});
  write_list_directed(unit,
                      {"Absolute values", r.abs_negatives, " Average value", r.average_only()});
  write_list_directed(unit, {"Packing factor", r.packing, " Exp. errors", r.errors_wanted()});
}

// The points of a reduced frame: channels first..last, or packed points from the group of
// channel first paired with the reduced axis.
struct FramePoints {
  // The three vectors run in parallel. A point's index is its channel number minus channel_offset
  // minus 1: for channels 20 to 22 the offset is 19 and the indexes are 0 to 2.
  std::vector<double> k, intensity, errors;
  int channel_offset = 0, first = 1, last = 1;
};

// The axis, values and errors come in counted from channel 1, or from packed point 1, and go out
// cut down to the wanted range. Anything past the end of an input becomes 0 instead of being left
// out, so the three output vectors keep equal lengths. A packing factor below 1 is treated as 1.
FramePoints reduced_points(const ReducedCurve& c, const std::vector<double>& axis,
                           std::span<const double> values, std::span<const double> errors) {
  FramePoints p;
  const int packing = std::max(c.run.packing, 1);
  const auto k_of = [&](int channel) {
    const auto at = static_cast<std::size_t>(channel - 1);
    return at < axis.size() ? axis[at] * curve_two_pi : 0.0;
  };
  const auto take = [&](std::size_t index) {
    p.intensity.push_back(index < values.size() ? values[index] : 0.0);
    p.errors.push_back(index < errors.size() ? errors[index] : 0.0);
  };
  if (packing < 2) {
    for (int ch = c.first; ch <= c.last; ++ch) {
      p.k.push_back(k_of(ch));
      take(static_cast<std::size_t>(ch - 1));
    }
    p.channel_offset = c.first - 1;
    p.first = c.first;
    p.last = c.last;
    return p;
  }
  // The count rounds up, so a partly filled last group still gives a point. Channels 11 to 20 with
  // packing 4 give count 13 / 4 = 3 and start 10 / 4 + 1 = 3: the points sit at channels 11, 15
  // and 19 and take packed values 3, 4 and 5.
  const int count = (c.last - c.first + packing) / packing;
  const int start = (c.first - 1) / packing + 1;
  for (int m = 1; m <= count; ++m) {
    p.k.push_back(k_of(c.first + (m - 1) * packing));
    // Both start and m count from 1, hence the 2 taken off to reach a zero-based index.
    take(static_cast<std::size_t>(start + m - 2));
  }
  p.first = 1;
  p.last = count;
  return p;
}

// Opens the file of a writer of framered; false (with both messages) when it cannot be.
bool open_reduced_output(const std::string& path, const std::string& name,
                         const std::string& data_name) {
  OpenSpec spec;
  spec.status = FileStatus::replace;
  // The directory test comes first, so an open that replaces what it finds is not tried on a
  // folder of the same name; both cases end in the same two messages.
  if (!std::filesystem::is_directory(path) && open_unit(curve_unit, path, spec) == io_success) {
    return true;
  }
  write_line(console_output_unit, std::string(cannot_open_output) + " " + name);
  write_line(console_output_unit, std::string(cannot_open_input) + " " + data_name);
  return false;
}

// The error code form does not throw: a path that cannot be examined counts as absent, and the
// later open decides.
bool exists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::exists(path, ec);
}

// The common body of frameconvsubnoave and frameconvsubave up to the points; false when
// nothing is to be written.
bool write_reduced_start(int report_unit, const ReducedCurve& c, const std::string& name,
                         std::span<const double> values, std::span<const double> errors,
                         std::vector<std::string> header_lines) {
  // The axis is read before the folder or the output is touched, so a bad axis leaves nothing
  // behind on disk.
  const std::optional<std::vector<double>> axis = read_axis(report_unit, c.axis_name);
  if (!axis) return false;
  const std::string path = reduced_output_path(name, c.subdir);
  // This has to stand before the open, which replaces an existing file. With new-only an existing
  // output ends the work here without a message.
  if (path.empty() || (c.new_only && exists(path))) return false;
  const FramePoints p = reduced_points(c, *axis, values, errors);
  const FrameScan scan = scan_frame(p.k, p.intensity, p.errors, p.channel_offset, p.first, p.last);
  // The runs are reported before the open, so the report has them even when the output cannot be
  // made.
  report_runs(report_unit, scan);
  const std::string header_name(significant_part(c.header_name));
  if (!open_reduced_output(path, name, header_name)) return false;
  write_line(curve_unit, curve_line1(c.axis_name, 10, header_name, 10, today_text()));
  for (const std::string& line : header_lines) write_line(curve_unit, curve_header_line(line));
  for (const CurvePoint& point : scan.points) write_line(curve_unit, curve_point_line(point));
  // On true curve_unit is still open, and the caller must write the trailer and close it; on false
  // there is nothing to close.
  return true;
}

void report_written(int report_unit, const std::string& data_name, const std::string& output) {
  write_list_directed(report_unit,
                      {padded_text(data_name, 20), formatted_text, padded_text(output, 20)});
}

// A missing title becomes an empty line, so the number of header lines does not depend on how many
// titles were given.
std::string title_line(const ReducedCurve& c, std::size_t i) {
  return i < c.titles.size() ? c.titles[i] : std::string();
}

// The part of a text from one character before its last lower-case "u" (the whole text when
// there is none).
std::string from_before_last_u(const std::string& text) {
  // "Sum of runs" gives "runs": the last "u" is at index 8 and the cut is at 7. A "u" at the very
  // start has no character before it, so the text is returned whole.
  const std::size_t u = text.rfind('u');
  if (u == std::string::npos || u == 0) return text;
  return text.substr(u - 1);
}

}  // namespace

// The name is checked before anything is created, so a path leading out of the working folder
// makes no directory. Callers must tell the empty string, which means the working folder itself,
// from nullopt, which means stop.
std::optional<std::string> made_subdirectory(std::string_view subdir) {
  const std::string folder = working_subdirectory(subdir);
  if (folder.empty()) return folder;
  if (!is_plain_file_name(folder)) {
    write_line(console_output_unit,
               " FRAMECONV" + std::string(not_plain_name_text) + printable_text(folder));
    return std::nullopt;
  }
  // Its own check follows: a folder that could not be made fails at the open.
  std::error_code ec;
  std::filesystem::create_directory(folder, ec);
  return folder;
}

// Asking for a path also creates the folder. A refused folder name turns into an empty path, which
// write_reduced_start takes as the sign to write nothing.
std::string reduced_output_path(const std::string& name, std::string_view subdir) {
  const std::optional<std::string> folder = made_subdirectory(subdir);
  if (!folder) return "";
  return folder->empty() ? name : *folder + "/" + name;
}

void frameconvsubnoave(int report_unit, const ReducedCurve& c, std::span<const double> values,
                       std::span<const double> errors) {
  const std::string header_name = padded_text(c.header_name, 10);
  std::string frame = plain_number(c.frame);
  // Frame 7 of a header beginning "ABCD" goes to "ABCD07.dat"; a frame of three digits keeps all
  // three and makes the name longer.
  if (c.frame < 10) frame = "0" + frame;
  const std::string name = header_name.substr(0, 4) + frame + ".dat";
  if (!write_reduced_start(report_unit, c, name, values, errors,
                           {title_line(c, 0), title_line(c, 1), title_line(c, 2)})) {
    return;
  }
  write_line(curve_unit, padded_text(first_line_of(std::string(significant_part(c.header_name))), 80));
  write_parameter_lines(curve_unit, c, " = none");
  close_unit(curve_unit);
  report_written(report_unit, std::string(significant_part(c.header_name)), name);
}

void frameconvsubave(int report_unit, const ReducedCurve& c, std::span<const double> values,
                     std::span<const double> errors, std::span<const float> fidelities) {
  const std::string name = padded_text(c.header_name, 10).substr(0, 6) + ".dat";
  // The second title is left out here, and the third is used again for the last line of the
  // trailer.
  if (!write_reduced_start(report_unit, c, name, values, errors,
                           {title_line(c, 0), title_line(c, 2)})) {
    return;
  }
  const std::string first = first_line_of(std::string(significant_part(c.header_name)));
  write_line(curve_unit, blank_led(first));
  write_parameter_lines(curve_unit, c, "= none");
  write_list_directed(curve_unit, {"    Evaluated fidelity factors"});
  std::vector<FormatValue> pairs;
  // Frames are numbered from 1 in front of their fidelity. The format holds four pairs and starts
  // again on a new line, so six frames fill one line of four and one of two. Without fidelities
  // the heading stands alone.
  for (std::size_t f = 0; f < fidelities.size(); ++f) {
    pairs.emplace_back(static_cast<int>(f + 1));
    pairs.emplace_back(fidelities[f]);
  }
  if (!pairs.empty()) write_formatted(curve_unit, "(4(i5,1x,e12.5))", pairs);
  const std::string last = from_before_last_u(std::string(significant_part(title_line(c, 2))));
  write_line(curve_unit, blank_led(last));
  close_unit(curve_unit);
  report_written(report_unit, std::string(significant_part(c.header_name)), name);
}

namespace {

// Ends frameconvsub with its message.
void wrong_file() { write_line(console_output_unit, wrong_data_file); }

// The conversion of one frame of frameconvsub; false when the run gives up (no free name).
bool convert_result_frame(int report_unit, const ReducedCurve& c, const std::vector<double>& k,
                          const std::string& set_name, int frame, bool averaged,
                          const std::string& folder, const std::string& data_name) {
  const std::optional<std::string> header = frame_header_of(set_name);
  // A set without a header is passed over with true, so a gap in the numbering does not end the
  // batch.
  if (!header) return true;
  const int packing = std::max(c.run.packing, 1);
  const auto n = static_cast<std::size_t>(c.last - c.first + 1);
  std::vector<double> intensity(n), errors(n);
  std::string title, trailing;
  // reakaln reads the frame after the one it is given, so one less is passed: 4 to get frame 5.
  // The count of -1 again suppresses the question.
  int frame_read = frame - 1, count = -1;
  double monitor = 0;
  std::vector<int> item9;
  // Here intensity[0] is channel c.first, whereas the inputs of reduced_points start at channel 1.
  const int status = reakaln(axis_unit, *header, c.first, c.last, intensity, errors, title,
                             trailing, frame_read, count, monitor, {.frames_averaged = &item9});
  if (packing >= 2) {
    // Every packing-th point, the first of each group.
    const std::size_t kept = n / static_cast<std::size_t>(packing);
    // Working in place is possible because the source index is never below the target index. Ten
    // channels with packing 4 keep indexes 0 and 4, and the last two channels are dropped; k is
    // cut to the same length by the caller, so points and axis stay paired.
    for (std::size_t m = 0; m < kept; ++m) {
      intensity[m] = intensity[m * static_cast<std::size_t>(packing)];
      errors[m] = errors[m * static_cast<std::size_t>(packing)];
    }
    intensity.resize(kept);
    errors.resize(kept);
  }
  double smallest = 0, largest = 0;
  if (status == reakaln_done && !intensity.empty()) minmax(intensity, smallest, largest);
  // After a failed read, or with no points left, largest is still 0, so this one test also covers
  // those cases. A frame without a positive intensity is reported and skipped, and the batch goes
  // on.
  if (status != reakaln_done || !(largest > 0.0)) {
    write_list_directed(console_output_unit,
                        {std::string(frame_read_error) + padded_text(*header, 20) + "  frame",
                         frame});
    return true;
  }
  // Packed points are renumbered from 1; passing first - 1 as the offset makes element 0 match
  // first either way.
  const int first = packing >= 2 ? 1 : c.first;
  const int last = packing >= 2 ? static_cast<int>(intensity.size()) : c.last;
  FrameScan scan = scan_frame(k, intensity, errors, first - 1, first, last);
  report_runs(report_unit, scan);
  // The substitute applies when all the errors are zero; one nonzero error leaves them all as
  // read. An intensity of -200 gets the error 6.
  if (std::all_of(scan.points.begin(), scan.points.end(),
                  [](const CurvePoint& p) { return p.error == 0.0; })) {
    // 3 % of the intensity (of its size: a negative point keeps a positive error).
    for (CurvePoint& p : scan.points) p.error = 0.03 * std::fabs(p.intensity);
  }
  std::string name = set_name.substr(0, 6) + ".dat";
  const std::string path = folder.empty() ? name : folder + "/" + name;
  if (c.new_only && exists(path)) return true;
  // Unlike the skips above, a failure here returns false and ends the whole batch.
  if (!open_curve_output(curve_unit, name, data_name, folder)) return false;
  // reakaln appends one value per data entry it reads, and the last one counts; 0 is written when
  // there was none.
  const int frames_averaged = item9.empty() ? 0 : item9.back();
  std::string channels = "Channels from " + plain_number(c.first) + " to " + plain_number(c.last);
  if (averaged) channels += ", Number of frames averaged = " + plain_number(frames_averaged);
  write_line(curve_unit, curve_line1(c.axis_name, 10, set_name, 20, today_text()));
  for (const std::string& line : {title, trailing, channels}) {
    write_line(curve_unit, curve_header_line(line));
  }
  for (const CurvePoint& p : scan.points) write_line(curve_unit, curve_point_line(p));
  if (exists(set_name)) write_line(curve_unit, padded_text(first_line_of(set_name), 80));
  write_parameter_lines(curve_unit, c, " = none");
  write_list_directed(curve_unit, {"Number of frames averaged = ", frames_averaged});
  close_unit(curve_unit);
  report_written(report_unit, set_name, name);
  return true;
}

}  // namespace

void frameconvsub(int report_unit, const std::string& control_file, bool new_only,
                  std::string_view subdir) {
  OpenSpec spec;
  spec.status = FileStatus::existing;
  spec.read_only = true;
  // The name may come in a longer field: what follows it counts as blank.
  if (open_unit(control_unit, std::string(trimmed_text(control_file)), spec) != io_success) {
    wrong_file();
    return;
  }
  ReducedCurve c;
  std::string line5;
  // The fifth line is read just to move past it, which leaves the unit at the first set name for
  // the loop below.
  if (!read_control_lines(control_unit, c.run) || read_line(control_unit, line5) != io_success) {
    wrong_file();
    close_unit(control_unit);
    return;
  }
  c.axis_name = padded_text(c.run.axis_name, 10);
  c.new_only = new_only;
  c.subdir = std::string(subdir);
  // The axis header is needed for its record length, which bounds the channel range. The axis
  // itself is read through read_axis, which pads to a fixed length and so cannot tell it.
  KalepHeader axis_header;
  read_kalep_header(axis_unit,
                    with_file_number(std::string(significant_part(c.axis_name)), "000"),
                    axis_header);
  if (!axis_header.data) {
    wrong_file();
    close_unit(control_unit);
    return;
  }
  const std::optional<std::vector<double>> axis = read_axis(report_unit, c.axis_name);
  if (!axis) {
    close_unit(control_unit);
    return;
  }
  c.first = c.run.first_channel;
  c.last = c.run.last_channel;
  // The range must be settled before this point is passed: k here and the buffers in
  // convert_result_frame are sized from it.
  check_channel_range(c.first, c.last, axis_header.data->values_per_record());
  const int packing = std::max(c.run.packing, 1);
  std::vector<double> k;
  for (int ch = c.first; ch <= c.last; ch += packing) {
    const auto at = static_cast<std::size_t>(ch - 1);
    k.push_back(at < axis->size() ? (*axis)[at] * curve_two_pi : 0.0);
  }
  if (packing >= 2) {
    // The loop above also takes the start of an incomplete last group, and this cuts it off again.
    // Channels 1 to 10 with packing 4 collect k at 1, 5 and 9, but 10 / 4 = 2 keeps the first two,
    // as convert_result_frame does. The lower limit of 0 keeps a negative count from becoming a
    // huge size.
    const int reduced = (c.last - c.first + 1) / packing;
    k.resize(static_cast<std::size_t>(std::max(reduced, 0)));
    write_list_directed(report_unit, {reduced, static_cast<int>(k.size()),
                                      k.empty() ? 0.0 : k.front(), k.empty() ? 0.0 : k.back()});
  }
  for (std::string line; read_line(control_unit, line) == io_success;) {
    const std::string data_name(trimmed_text(padded_text(line, 10)));
    // Blank lines between set names are passed over and do not end the list.
    if (data_name.empty()) continue;
    KalepHeader set_header;
    const std::string header = with_file_number(data_name, "000");
    // An unusable name ends the run instead of being skipped; results written before it stay, and
    // the control file is still closed below.
    if (!is_plain_file_name(data_name) || !read_kalep_header(axis_unit, header, set_header)) {
      wrong_file();
      break;
    }
    const std::optional<std::string> folder = made_subdirectory(subdir);
    if (!folder) break;
    const int number = data_name_number(data_name);
    const std::string extension = name_extension(data_name);
    const bool averaged = c.run.average_only();
    const int frames = set_header.data->records();
    // A set numbered 100 with 12 frames is converted from the result sets 101 to 112; an
    // average-only run takes just set 100.
    const int first_m = averaged ? number : number + 1;
    const int last_m = averaged ? number : number + frames;
    bool go_on = true;
    for (int m = first_m; m <= last_m && go_on; ++m) {
      const std::string set_name = numbered_set_name(data_name[0], m, extension);
      // The frame number starts again after every 1000 sets: m = 1000 asks for frame 1000 and m =
      // 1001 for frame 1.
      go_on = convert_result_frame(report_unit, c, k, set_name, (m - 1) % 1000 + 1, averaged,
                                   *folder, data_name);
    }
    if (!go_on) break;
  }
  close_unit(control_unit);
}

}  // namespace pelmo::frames
