// framered's background subtraction phase, (fs·S − fb·B)/c frame by frame with the errors in
// quadrature, and its Guinier series phase over the background-subtracted sets.
#include <cmath>
#include <filesystem>

#include "frame_arithmetic.hpp"  // for arfone, arftwo
#include "framered.hpp"
#include "guinier_series.hpp"    // for rgdet, AxisPoints, GuinierSeries
#include "kalep_sets.hpp"        // for with_file_number
#include "set_files.hpp"         // for read_set_header, read_records, write_records
#include "sys/fixed_text.hpp"    // for padded_text, trimmed_text
#include "sys/format.hpp"        // for format_text, read_formatted, write_list_directed
#include "sys/units.hpp"         // for read_line, rewind_unit

namespace pelmo::framered {

namespace {

// Reported by background_phase followed by the whole control-file line, so that the user can find
// it.
inline constexpr std::string_view incomplete_line =
    " FRAMERED -W- Data-set line read only in part, skipped: ";

inline constexpr std::string_view incompatible_channels = " incompatible nr of chan.";
inline constexpr std::string_view incompatible_frames = " incompatible nr of frames";
inline constexpr std::string_view background_caption = " Background subtraction ";
inline constexpr std::string_view calculating_rg = " Calculating Rg  ";
inline constexpr std::string_view control_file_end = " EOF reading command file ";

// A control-file line that the phase needs could not be read (" File error ").
struct ControlFileError {};

// A set as the background phase reads it.
struct SubtractionSet {
  // The data entry in here names the file that the values come from and, with a calibration entry,
  // the shape of the calibration records that subtract_line copies.
  SetHeader header;
  int channels = 0, frames = 0;
  bool frame_set = false;  // item 10 of the data entry is 1
  std::string error_file;
  // One vector per frame, channel 1 at index 0. Once read_subtraction_set has returned true, each
  // value record that subtract_line combines has an error record at the same index.
  std::vector<std::vector<float>> values, errors;
};

// Reads a set's header and records; false (with its message when one is due) skips the line.
bool read_subtraction_set(const RunState& run, const std::string& name, bool sample,
                          SubtractionSet& s) {
  // The sample is looked up through set_path and so may live in the subdirectory; the background
  // is opened under its bare name.
  const std::string path = sample ? run.set_path(name) : std::string(trimmed_text(name));
  const auto lines = read_text_lines(path);
  // A header file that cannot be opened skips the line without a message. One that opens but does
  // not parse throws, and that ends the whole phase in background_phase.
  if (!lines) return false;
  if (read_set_header(path, s.header) != HeaderRead::done) throw ControlFileError{};
  s.channels = s.header.data.items[0];
  s.frames = s.header.data.items[1];
  s.frame_set = s.header.data.items[9] == 1;
  if (s.frame_set) {
    // Title, second line, then entry and file name for data, calibration and errors: the error
    // file's name is the eighth line, so a shorter header cannot be used.
    if (lines->size() < 8) throw ControlFileError{};
    s.error_file = std::string(trimmed_text((*lines)[7]));
  }
  // Checked before the counts size a buffer or a read.
  if (s.channels < 1 || s.channels > channel_limit || s.frames < 1 || s.frames > frame_limit) {
    warn(run, std::string(read_warning) + shown(name));
    return false;
  }
  const auto file = [&](const std::string& f) { return sample ? run.set_path(f) : f; };
  const auto values = read_records(file(s.header.data.file), s.channels, s.frames);
  if (!values) {
    warn(run, std::string(open_warning) + s.header.data.file);
    return false;
  }
  s.values = *values;
  if (!run.errors_wanted()) {
    // Zero errors of matching shape let subtract_line index errors and values alike and run the
    // same arithmetic.
    s.errors.assign(s.values.size(), std::vector<float>(static_cast<std::size_t>(s.channels), 0.0f));
  } else if (s.frame_set) {
    const auto errors = read_records(file(s.error_file), s.channels, s.frames);
    if (!errors) {
      warn(run, std::string(open_warning) + s.error_file);
      return false;
    }
    s.errors = *errors;
  } else {
    // A set that is no frame set keeps its errors as the second record of the data file. They are
    // copied out before the resize drops that record; a set of one record gets zero errors.
    s.errors = {s.values.size() > 1 ? s.values[1] : std::vector<float>(static_cast<std::size_t>(s.channels), 0.0f)};
    s.values.resize(1);
  }
  return true;
}

// The default result of a sample: characters 8 to 10 "SUB", or "SU" + the "P"/"p" of a TMP set.
std::string default_result(const std::string& sample) {
  // "X12000.DAT" becomes "X12000.SUB" and "X12000.TMP" becomes "X12000.SUP". Padding to ten
  // characters first keeps the indexes 7 to 9 valid for a short name.
  std::string r = padded_text(sample, 10);
  const bool tmp = r.substr(7, 2) == "TM" && (r[9] == 'P' || r[9] == 'p');
  r.replace(7, 2, "SU");
  if (!tmp) r[9] = 'B';
  return r;
}

// Zero and negative factors count as 1, which also keeps the division by the concentration away
// from zero.
float positive_or_one(float v) { return v > 0 ? v : 1.0f; }

// Subtracts the background of one line and writes the result set.
void subtract_line(const RunState& run, const DataSetLine& l) {
  const std::string sample = frames::with_file_number(l.sample, "000").substr(0, 10);
  const std::string background = frames::with_file_number(l.background, "000").substr(0, 10);
  std::string result = frames::with_file_number(l.result, "000").substr(0, 10);
  // A result name shorter than ten characters counts as not given.
  if (trimmed_text(l.result).size() < 10) result = default_result(sample);
  const float c = positive_or_one(l.concentration), fs = positive_or_one(l.sample_factor),
              fb = positive_or_one(l.background_factor);
  report(run, " " + result + " = " + format_text("(f5.2)", {fs}) + "*" + sample + " - " +
                  format_text("(f5.2)", {fb}) + "*" + background + " / " + format_text("(f5.2)", {c}));
  SubtractionSet s, b;
  if (!read_subtraction_set(run, sample, true, s)) return;
  if (!read_subtraction_set(run, background, false, b)) return;
  if (s.channels != b.channels) {
    report(run, " File " + sample + " and file " + background + std::string(incompatible_channels));
    return;
  }
  // A background of two records passes whatever the sample's frame count, since an average with
  // its errors is stored that way. Other backgrounds must match the sample frame for frame.
  if (b.frames != 2 && b.frames != s.frames) {
    report(run, " File " + sample + " and file " + background + std::string(incompatible_frames));
    return;
  }
  // The sixth character tells the files of a set apart: result "X12000.SUB" has its data in
  // "X12001.SUB", calibration in "X12002.SUB" and errors in "X12003.SUB".
  std::string data = result, calibration = result, error = result;
  data[5] = '1';
  calibration[5] = '2';
  error[5] = '3';
  std::vector<std::vector<float>> out_values, out_errors;
  const std::size_t n = static_cast<std::size_t>(s.channels);
  for (std::size_t k = 0; k < s.values.size(); ++k) {
    std::vector<float> sv = s.values[k], se = s.errors[k];
    // A background with a single curve serves each sample frame; otherwise frame k is paired with
    // background frame k, held at the last one.
    const std::size_t bk = b.values.size() == 1 ? 0 : std::min(k, b.values.size() - 1);
    // Copies, because the factors are applied in place: scaling b itself would multiply a shared
    // background by fb again at the next frame.
    std::vector<float> bv = b.values[bk], be = b.errors[bk];
    if (fs != 1.0f) frames::arfone(sv, se, '*', fs, 0.0f, sv, se);
    if (fb != 1.0f) frames::arfone(bv, be, '*', fb, 0.0f, bv, be);
    // The order matters: both factors come before the difference and the concentration divides the
    // difference. With S = 10, fs = 1, B = 4, fb = 0.5 and c = 2 the result is (10 - 2) / 2 = 4.
    frames::arftwo(sv, se, '-', bv, be, sv, se);
    if (c != 1.0f) frames::arfone(sv, se, '/', c, 0.0f, sv, se);
    if (run.p.abs_negatives > 0) {
      int count = 0;
      // Channels count from 1, hence the index i - 1, and the range is cut at the set's own
      // channel count. The errors stay as they are.
      for (int i = run.p.first_channel; i <= std::min<int>(run.p.last_channel, static_cast<int>(n)); ++i) {
        float& v = sv[static_cast<std::size_t>(i - 1)];
        if (v < 0) {
          v = -v;
          ++count;
        }
      }
      if (count > 0) report(run, "  " + format_text("(i5)", {count}) + " -VE value(s) have been replaced by ABS-value(s)");
    }
    out_values.push_back(sv);
    out_errors.push_back(se);
  }
  const bool frame_errors = s.frame_set && run.errors_wanted();
  // A single curve carries its errors as a second record of the data file, the layout
  // read_subtraction_set takes apart; a frame set gets a separate error file below.
  if (!s.frame_set && run.errors_wanted()) out_values.push_back(out_errors.front());
  // The records go out before the header at the end, so a failure here or with the errors returns
  // without a header that names them.
  if (!write_records(data, s.channels, out_values)) {
    warn(run, std::string(open_warning) + data);
    return;
  }
  if (frame_errors && !write_records(error, s.channels, out_errors)) {
    warn(run, std::string(open_warning) + error);
    return;
  }
  std::array<int, 10> entry{};
  if (s.header.calibration) {
    const auto& ci = s.header.calibration->items;
    // The calibration is the sample's own, found by putting a 2 at the sixth character of its data
    // file name, and is copied unchanged. If it cannot be read, the result is written without it.
    std::string sample_calibration = padded_text(s.header.data.file, 10);
    sample_calibration[5] = '2';
    if (auto records = read_records(run.set_path(std::string(trimmed_text(sample_calibration))), ci[0], ci[1])) {
      if (!write_records(calibration, ci[0], *records)) warn(run, std::string(open_warning) + calibration);
    }
  }
  std::vector<std::string> lines{
      padded_text("    " + sample + " - " + background + (c != 1.0f ? "/CONC" : ""), 80),
      std::string(80, ' ')};
  // Items 1, 2 and 10 are the ones read_subtraction_set reads back. A single curve with errors
  // counts as two records.
  entry[0] = s.channels;
  entry[1] = s.frame_set ? s.frames : (run.errors_wanted() ? 2 : 1);
  entry[9] = frame_errors ? 1 : 0;
  lines.push_back(entry_line(entry));
  lines.push_back(data);
  if (frame_errors) {
    std::array<int, 10> ce{}, ee{};
    if (s.header.calibration) {
      ce[0] = s.header.calibration->items[0];
      ce[1] = s.header.calibration->items[1];
    }
    ce[9] = 1;
    lines.push_back(entry_line(ce));
    lines.push_back(calibration);
    ee[0] = s.channels;
    ee[1] = s.frames;
    lines.push_back(entry_line(ee));
    lines.push_back(error);
  }
  if (!write_text_lines(std::string(trimmed_text(result)), lines)) warn(run, std::string(open_warning) + result);
}

// Rewinds the control file and reads its first lines again.
std::vector<std::string> reread_control_start(int lines_wanted) {
  // Earlier phases have moved the unit on. After this call it stands behind the lines returned, so
  // the caller's next read_line gets the first data-set line.
  rewind_unit(control_unit);
  std::vector<std::string> lines;
  for (int i = 0; i < lines_wanted; ++i) {
    std::string line;
    if (read_line(control_unit, line) != io_success) throw ControlFileError{};
    lines.push_back(line);
  }
  return lines;
}

// Holds the later phases to the lines that the reduction phase counted; a count of zero, as when
// no reduction ran, gives a fixed bound instead.
int line_limit(const RunState& run) { return run.data_set_lines > 0 ? run.data_set_lines : 10000; }

}  // namespace

// Trouble with one line's files mostly skips that line, while an unreadable control-file start or
// set header stops the run. Reaching the end of the control file is the normal end.
PhaseEnd background_phase(RunState& run) {
  for (int i = 0; i < 3; ++i) report(run, "");
  report(run, background_caption);
  report(run, "");
  report(run, "");
  try {
    reread_control_start(5);
    for (int k = 0; k < line_limit(run); ++k) {
      std::string line;
      if (read_line(control_unit, line) != io_success) break;
      const DataSetLine l = parse_data_set_line(line);
      // Tested before completeness, so a short line that names no background is passed over
      // without a message.
      if (trimmed_text(l.background).empty()) continue;
      if (!l.complete) {
        // Its missing fields would keep another line's names and factors.
        report(run, std::string(incomplete_line) + line);
        continue;
      }
      subtract_line(run, l);
    }
  } catch (const ControlFileError&) {
    warn(run, file_error);
    return PhaseEnd::stop;
  }
  return PhaseEnd::next;
}

// Takes its parameters from the fifth control-file line, then hands the background-subtracted set
// of each suitable line to rgdet.
PhaseEnd rg_phase(RunState& run) {
  write_list_directed(console_output_unit, {calculating_rg});
  std::vector<std::string> start;
  try {
    start = reread_control_start(5);
  } catch (const ControlFileError&) {
    warn(run, file_error);
    return PhaseEnd::stop;
  }
  int type = 0, first = 0, last = 0, points = 0;
  frames::AxisPoints axis_points;
  std::string axis_name(10, ' ');
  // The fields fill 60 columns: four integers in 1 to 20, channel and axis value in 21 to 35 and
  // again in 36 to 50, the axis name in 51 to 60. Padding lets a short line be read as blanks.
  if (read_formatted(padded_text(start[4], 60), "(4i5,i5,f10.0,i5,f10.0,a10)",
                     {&type, &first, &last, &points, &axis_points.k1, &axis_points.a1,
                      &axis_points.k2, &axis_points.a2, &axis_name}) != io_success) {
    warn(run, file_error);
    return PhaseEnd::stop;
  }
  // Starts as zeros with at most two known points, channel k1 at index k1 - 1 and likewise k2. A
  // channel outside 1 to 1024 is left out rather than written past the array.
  run.axis.assign(channel_limit, 0.0f);
  if (axis_points.k1 >= 1 && axis_points.k1 <= channel_limit) run.axis[static_cast<std::size_t>(axis_points.k1 - 1)] = axis_points.a1;
  if (axis_points.k2 >= 1 && axis_points.k2 <= channel_limit) run.axis[static_cast<std::size_t>(axis_points.k2 - 1)] = axis_points.a2;
  // One flag and one series object serve all lines; declared inside the loop they would start
  // afresh with each set.
  bool axis_built = false;
  frames::GuinierSeries series;
  for (int k = 0; k < line_limit(run); ++k) {
    std::string line;
    if (read_line(control_unit, line) != io_success) {
      write_list_directed(run.report, {control_file_end});
      return PhaseEnd::next;
    }
    const DataSetLine l = parse_data_set_line(line);
    // A full ten-character result name wins, else the name is derived from the sample. With an
    // empty result field this ends at the name default_result gives: "X12000.TMP" leads to
    // "X12000.SUP", "X12000.DAT" to "X12000.SUB".
    std::string name = trimmed_text(l.result).size() == 10 ? l.result : l.sample;
    name = frames::with_file_number(name, "000").substr(0, 10);
    if (name.substr(7, 2) == "TM") {
      name.replace(7, 2, "SU");
      if (name[9] != 'P' && name[9] != 'p') name[9] = 'B';
    } else if (trimmed_text(l.result).empty()) {
      name.replace(7, 3, "SUB");
    }
    // Without a full background name there is no subtracted set to evaluate.
    if (trimmed_text(l.background).size() != 10) continue;
    terminal(std::string(now_processing) + shown(name));
    frames::rgdet(run.report, name, points, first, last, run.axis, axis_built, axis_name,
                  axis_points, type, series);
  }
  return PhaseEnd::next;
}

}  // namespace pelmo::framered
