// framered's reduction phase: the response, mask and channel range; for every data set its
// copy into the working subdirectory, header checks, monitor and time correction, header
// rewrite; normalisation, fidelity and inverse-variance averaging; the fidelity table,
// packing and the results in KALEP form and as ASCII curves. The frames of a set are held in
// memory (the store grows with the set) and each result file takes its name once it is whole.
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "frame_arithmetic.hpp"  // for norint, arfone, arftwo, badpnt, single::joipts
#include "framered.hpp"
#include "guinier_series.hpp"    // for compar
#include "kalep_sets.hpp"        // for getrec, renkal, errmsg, is_plain_file_name, with_file_number
#include "reduced_curves.hpp"    // for frameconvsubave, frameconvsubnoave, ReducedCurve
#include "set_files.hpp"         // for read_set_header, read_records, write_records
#include "sys/failure.hpp"       // for InputEnded
#include "sys/fixed_text.hpp"    // for padded_text, trimmed_text
#include "sys/format.hpp"        // for format_text, write_list_directed
#include "sys/result_text.hpp"   // for copy_whole_file
#include "sys/units.hpp"         // for read_line, write_line

namespace pelmo::framered {

namespace {

inline constexpr std::string_view no_calibration = " NO CALIBRATION DATA";
inline constexpr std::string_view calibration_too_large =
    " Calibration channel (ion chamber or time) too large";
inline constexpr std::string_view not_calibration = " Memory 2 is not calibration data ";
inline constexpr std::string_view file_caption = " FILE: ";
inline constexpr std::string_view processed_before = " will NOT be processed again ";
inline constexpr std::string_view fidelity_caption = "    Evaluated fidelity factors";
inline constexpr std::string_view averaged_caption = " Number of frames averaged ";
inline constexpr std::string_view channels_used = " First and last channel used: ";
inline constexpr std::string_view no_errors_output = " NO output of STATISTICAL ERRORS ";
inline constexpr std::string_view create_failure = "Error: Failed to create file ";
inline constexpr std::string_view copy_failure = " FRAMERED -E- Cannot copy to the subdirectory: ";
inline constexpr std::string_view subdir_failure = " FRAMERED -E- Cannot make the subdirectory ";

// A common error exit (" File error " then the end of run).
struct FileErrorExit {};

// A frame with its errors.
struct Frame {
  // Values and errors by channel, channel 1 at index 0. Both have the same length, which pack
  // shortens for both together.
  std::vector<float> v, e;
};

// The data set being reduced.
struct DataSet {
  std::string header_name;  // 10 characters
  bool average_only = false;
  SetHeader header;
  // calibrate may lower frames when it drops trailing ones; header_frames keeps the header's
  // count, which renkal needs beside the new one. accumulation multiplies the dark level.
  int channels = 0, frames = 0, accumulation = 1, header_frames = 0;
  std::string error_name;
  // One entry per frame of the header, and not shortened when frames is lowered.
  std::vector<float> monitor, time;
  float cut_stop = 0;  // the cut level where the search from the end stopped
};

// The dark level cut of frame k (0-based).
float cut_level(const RunState& run, const DataSet& d, int k) {
  // A cut of zero means that without time correction only a negative monitor makes a frame
  // unusable in reduce.
  if (!run.time_correction) return 0.0f;
  // One and a half times the dark count of the frame. With accumulation 2, an offset of 0.01 and a
  // time of 1000 the dark count is 20 and the cut 30.
  return 1.5f * static_cast<float>(d.accumulation) * run.p.offset * d.time[static_cast<std::size_t>(k)];
}

// Copies the header and the files it names into the subdirectory (made once per run).
bool copy_into_subdir(RunState& run, const std::string& header_name) {
  std::error_code ec;
  if (!run.subdir_made) {
    // The name must be a plain one before it is used to make a directory and, further down, to
    // build the copies' paths.
    if (!frames::is_plain_file_name(run.subdir)) {
      report(run, std::string(subdir_failure) + run.subdir);
      return false;
    }
    // The error code form does not throw, and a directory that already exists is no error.
    std::filesystem::create_directory(run.subdir, ec);
    run.subdir_made = true;
  }
  const std::string header(trimmed_text(header_name));
  std::vector<std::string> files{header};
  if (const auto lines = read_text_lines(header)) {
    for (std::size_t i = 3; i < lines->size() && i <= 7; i += 2) {
      const std::string named(trimmed_text((*lines)[i]));
      if (!named.empty()) files.push_back(named);
    }
  }
  bool copied = true;
  for (const std::string& f : files) {
    // A name that is not plain, or a file that does not exist, is passed over and does not count
    // as a failed copy; prepare and reduce deal with what is absent.
    if (!frames::is_plain_file_name(f) || !std::filesystem::exists(f)) continue;
    if (!copy_whole_file(f, run.subdir + "/" + f)) {
      report(run, std::string(copy_failure) + f);
      // The other files are still tried, but the false result makes reduction_phase skip the set.
      copied = false;
    }
  }
  return copied;
}

// The next data set: from the dialogue's series or the control file; false after the last.
bool next_data_set(RunState& run, int& k, std::string& pending, char& pending_flag,
                   DataSet& d) {
  // k counts the dialogue's sets handed out so far, so the first call asks the series for number
  // 1.
  if (!run.control) {
    if (k >= run.series.count) return false;
    ++k;
    d.header_name = run.series.name_of(k).substr(0, 10);
    d.average_only = run.p.average_only();
    return true;
  }
  while (true) {
    // A line with both a sample and a background yields two sets: the sample at once, the
    // background on the next call, before another line is read.
    if (!pending.empty()) {
      d.header_name = pending;
      pending.clear();
      run.background_reduced = true;
      // A star asks for the average only, a blank leaves it to the run's setting, and another
      // character asks for the single frames. A comma has been turned into a blank before.
      d.average_only = pending_flag == '*' || (pending_flag == ' ' && run.p.average_only());
      return true;
    }
    std::string line;
    if (run.data_set_lines >= 1000000 || read_line(control_unit, line) != io_success) return false;
    // Lines without a sample count too, because line_limit uses this number to cover the same
    // stretch of the control file again.
    ++run.data_set_lines;
    const DataSetLine l = parse_data_set_line(line);
    // This skips the whole line, a background on it included.
    if (trimmed_text(l.sample).empty()) continue;
    const char flag = l.sample_flag == ',' ? ' ' : l.sample_flag;
    d.header_name = frames::with_file_number(l.sample, "000").substr(0, 10);
    d.average_only = flag == '*' || (flag == ' ' && run.p.average_only());
    if (!trimmed_text(l.background).empty()) {
      pending = frames::with_file_number(l.background, "000").substr(0, 10);
      pending_flag = l.background_flag == ',' ? ' ' : l.background_flag;
    }
    return true;
  }
}

// The ".dat" file that new-only leaves alone.
bool ascii_exists(const RunState& run, const DataSet& d) {
  if (!run.flags.new_only) return false;
  // The first six characters name the curve file: "X12000.TMP" is looked for as "X12000.dat", in
  // the subdirectory if there is one and then in the current directory.
  const std::string name = d.header_name.substr(0, 6) + ".dat";
  return std::filesystem::exists(run.subdir.empty() ? name : run.subdir + "/" + name) ||
         std::filesystem::exists(name);
}

// The processing range of a data set: n channels from first_channel (0-based offset, count).
std::pair<std::size_t, std::size_t> processing_range(const RunState& run, const DataSet& d) {
  // For 512 channels and a range of 10 to 600, n is min(503, 591) = 503 and the offset 9, which
  // gives channels 10 to 512. For 100 channels and a range from 200, n is negative and becomes 0
  // at offset 100.
  const int n = std::min(d.channels - run.p.first_channel + 1,
                         run.p.last_channel - run.p.first_channel + 1);
  // A range past the set's channels is empty (it starts at the set's end).
  const int start = std::clamp(run.p.first_channel - 1, 0, d.channels);
  return {static_cast<std::size_t>(start), static_cast<std::size_t>(std::max(n, 0))};
}

// A view, not a copy: the arithmetic routines write their results through it into the vector. The
// range must lie within v, which processing_range ensures for vectors of at least the set's
// channels.
std::span<float> part(std::vector<float>& v, std::pair<std::size_t, std::size_t> r) {
  return std::span<float>(v).subspan(r.first, r.second);
}

// The ASCII description of a result.
frames::ReducedCurve curve_of(const RunState& run, const DataSet& d, int frame,
                              const std::string& description) {
  frames::ReducedCurve c;
  c.axis_name = run.p.axis_name;
  c.header_name = d.header_name;
  // Frames count from 1; reduce passes 0 for the average.
  c.frame = frame;
  c.titles = {d.header.title, d.header.second_line, padded_text(description, 80)};
  c.first = run.p.first_channel;
  c.last = run.p.last_channel;
  c.new_only = run.flags.new_only;
  c.subdir = run.subdir;
  c.run = run.p;
  // The run's own offset is converted to milliseconds and its response name altered, so the
  // description gets both back as the user gave them.
  c.run.offset = run.offset_as_read;
  c.run.response_name = run.response_as_typed;
  return c;
}

std::string range_text(const RunState& run) {
  return "Channels from " + std::to_string(run.p.first_channel) + " to " +
         std::to_string(run.p.last_channel);
}

// Takes at most n values and fewer when v is shorter, as after packing.
std::vector<double> doubles(const std::vector<float>& v, std::size_t n) {
  return std::vector<double>(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(std::min(n, v.size())));
}

// Joins the channels of a frame into groups of `packing`; returns the packed count.
int pack(const RunState& run, Frame& f, int channels) {
  // joipts wants an abscissa; the channel numbers 1, 2, 3 and so on serve as one, and the joined
  // abscissa is dropped. f must hold at least `channels` values and errors.
  std::vector<float> x(static_cast<std::size_t>(channels));
  for (int i = 0; i < channels; ++i) x[static_cast<std::size_t>(i)] = static_cast<float>(i + 1);
  int m = 0;
  std::vector<float> xo(x.size()), vo(x.size()), eo(x.size());
  frames::single::joipts(x, std::span<const float>(f.v).first(x.size()),
                         std::span<const float>(f.e).first(x.size()), run.p.packing, m, xo, vo, eo);
  // The outputs were sized for the unpacked frame, so they are cut to the m groups that were
  // filled.
  vo.resize(static_cast<std::size_t>(m));
  eo.resize(static_cast<std::size_t>(m));
  f.v = std::move(vo);
  f.e = std::move(eo);
  return m;
}

// The packed channel count: what joipts returns for the set's channels.
int packed_count(const RunState& run, int channels) {
  // Integer division: 512 channels packed by 4 give 511 / 4 = 127 groups. Headers and records both
  // take their length from here, so it has to agree with pack.
  return run.p.packing > 1 ? (channels - 1) / run.p.packing : channels;
}

// The header lines as the reduction rewrites them.
std::vector<std::string> rewritten_header(const RunState& run, const DataSet& d,
                                          int averaged) {
  std::vector<std::string> lines{d.header.title, d.header.second_line};
  std::array<int, 10> data = d.header.data.items;
  data[0] = packed_count(run, d.channels);
  // A negative third item marks the set as reduced, and prepare refuses such a set. The sign is
  // turned on a copy of the header as read, so a second call for the same set writes the same mark
  // and does not undo it.
  data[2] = -data[2];
  // A negative argument means that the number is not known yet and leaves item 9 as it was.
  if (averaged >= 0) data[8] = averaged;
  if (d.average_only) {
    // The average is one record, followed by its errors as a second one when they are wanted. Item
    // 10 is zero because no calibration or error entry follows.
    data[1] = run.errors_wanted() ? 2 : 1;
    data[9] = 0;
    lines.push_back(entry_line(data));
    lines.push_back(padded_text(d.header.data.file, 10));
  } else {
    data[1] = d.frames;
    lines.push_back(entry_line(data));
    lines.push_back(padded_text(d.header.data.file, 10));
    // Needs the calibration entry, which prepare has checked. Its first item follows the frames
    // that are left, and item 10 tells whether an error entry comes next.
    std::array<int, 10> calibration = d.header.calibration->items;
    calibration[0] = d.frames;
    calibration[9] = run.errors_wanted() ? 1 : 0;
    lines.push_back(entry_line(calibration));
    lines.push_back(padded_text(d.header.calibration->file, 10));
    if (run.errors_wanted()) {
      std::array<int, 10> errors{};
      errors[0] = packed_count(run, d.channels);
      errors[1] = d.frames;
      lines.push_back(entry_line(errors));
      lines.push_back(padded_text(d.error_name, 10));
    }
  }
  lines.push_back(d.header.trailing_line.value_or(std::string(80, ' ')));
  lines.push_back(d.header.second_line);
  return lines;
}

// The calibration of a set; nullopt goes to the next set, a stop ends the run.
std::optional<PhaseEnd> calibrate(RunState& run, DataSet& d) {
  const std::string calibration_path = run.set_path(d.header.calibration->file);
  // These values stand when no ion channel is given; reduce then puts 1 in place of the -1 and
  // normalises by that.
  d.monitor.assign(static_cast<std::size_t>(d.frames), -1.0f);
  d.time.assign(static_cast<std::size_t>(d.frames), 0.0f);
  if (run.p.ion_channel == 0) return PhaseEnd::next;
  const int records = d.header.calibration->items[1];
  if (!std::filesystem::exists(calibration_path)) {
    warn(run, std::string(open_warning) + d.header.calibration->file);
    return PhaseEnd::stop;
  }
  // Each record is one calibration channel with a value for each frame. prepare has already held
  // the ion and time channel numbers against the number of records, so the indexing below stays
  // inside.
  const auto calibration = read_records(calibration_path, d.frames, records);
  if (!calibration) {
    warn(run, std::string(read_warning) + d.header.calibration->file);
    return std::nullopt;
  }
  d.monitor = (*calibration)[static_cast<std::size_t>(run.p.ion_channel - 1)];
  if (run.time_correction) d.time = (*calibration)[static_cast<std::size_t>(run.p.time_channel - 1)];
  if (!run.time_correction) return PhaseEnd::next;
  // Trailing frames whose monitor is at or below their own cut level are dropped from the set,
  // going back from the end to the first frame that exceeds it.
  int kept = d.frames;
  while (kept > 0 && d.monitor[static_cast<std::size_t>(kept - 1)] <= cut_level(run, d, kept - 1)) --kept;
  // The level of the last kept frame now serves as the cut for the frames before it too. Such
  // frames get a zero monitor but keep their place, as only the tail is removed.
  d.cut_stop = kept > 0 ? cut_level(run, d, kept - 1) : 0.0f;
  for (int k = 0; k < d.frames; ++k) {
    float& m = d.monitor[static_cast<std::size_t>(k)];
    if (k >= kept) {
      m = 0.0f;
    } else if (m <= d.cut_stop) {
      m = 0.0f;
    } else {
      // The dark count is subtracted once, without the factor 1.5 of the cut. With a dark count of
      // 10 and a cut of 15, a monitor of 500 becomes 490 and one of 12 becomes 0.
      m -= static_cast<float>(d.accumulation) * run.p.offset * d.time[static_cast<std::size_t>(k)];
    }
  }
  d.frames = kept;
  return PhaseEnd::next;
}

// Reads and checks the header of a set; nullopt goes to the next set.
std::optional<PhaseEnd> prepare(RunState& run, DataSet& d) {
  terminal(std::string(now_processing) + shown(d.header_name));
  const std::string header_path = run.set_path(d.header_name);
  if (!read_text_lines(header_path)) {
    warn(run, std::string(open_warning) + shown(d.header_name));
    return std::nullopt;
  }
  // Just the data entry is used from this first read. The full read follows once item 10 has shown
  // that the header goes on with a calibration.
  if (read_set_header(header_path, d.header, false) != HeaderRead::done) throw FileErrorExit{};
  // The mark set by rewritten_header: reducing the files again would normalise data that are
  // already normalised.
  if (d.header.data.items[2] < 0) {
    report(run, "");
    report(run, "");
    report(run, std::string(file_caption) + shown(d.header_name) + std::string(processed_before));
    return std::nullopt;
  }
  d.channels = d.header.data.items[0];
  d.frames = d.header.data.items[1];
  d.header_frames = d.frames;
  // An accumulation of zero counts as one; left at zero it would make the dark count and the cut
  // vanish.
  d.accumulation = d.header.data.items[4] == 0 ? 1 : d.header.data.items[4];
  // A single frame is handled as its own average, whatever the flag on the line.
  if (d.frames == 1) d.average_only = true;
  if (d.header.data.items[9] == 0) {
    report(run, std::string(file_caption) + shown(d.header_name) + std::string(no_calibration));
    return std::nullopt;
  }
  if (read_set_header(header_path, d.header) != HeaderRead::done || !d.header.calibration) {
    throw FileErrorExit{};
  }
  // Both names are joined to paths that reduce later overwrites or removes, so a name that is not
  // plain ends the work on this set here.
  for (const std::string* name : {&d.header.data.file, &d.header.calibration->file}) {
    if (!frames::is_plain_file_name(*name)) {
      report(run, " FRAMERED" + std::string(frames::not_plain_name_text) + *name);
      return std::nullopt;
    }
  }
  // The counts size the vectors and reads that follow, and the channels also index the mask and
  // the response.
  if (d.channels < 1 || d.channels > channel_limit || d.frames < 1 || d.frames > frame_limit) {
    warn(run, std::string(read_warning) + shown(d.header_name));
    return std::nullopt;
  }
  const auto& c = d.header.calibration->items;
  // A negative channel names no record either.
  if (c[1] < run.p.time_channel || c[1] < run.p.ion_channel || run.p.ion_channel < 0 ||
      (run.time_correction && run.p.time_channel < 1)) {
    // Unlike the mismatches around it, which pass to the next set, this one ends the run.
    terminal(calibration_too_large);
    return PhaseEnd::stop;
  }
  // A calibration record holds one value per frame, so its length must equal the frame count.
  if (c[0] != d.frames) {
    report(run, not_calibration);
    return std::nullopt;
  }
  d.error_name = frames::with_file_number(d.header.calibration->file, "").substr(0, 10);
  d.error_name = padded_text(d.header.calibration->file, 10);
  // The error file is the calibration file with a 3 as sixth character: "X12002.TMP" gives
  // "X12003.TMP".
  d.error_name[5] = '3';
  d.error_name = std::string(trimmed_text(d.error_name));
  const auto calibrated = calibrate(run, d);
  // An empty result skips the set and a stop ends the run; both are passed on unchanged to
  // reduction_phase.
  if (!calibrated || *calibrated == PhaseEnd::stop) return calibrated;
  if (!d.header.trailing_line) throw FileErrorExit{};
  return PhaseEnd::next;
}

// Writes the fidelity table.
void fidelity_table(const RunState& run, const std::vector<float>& fidelity) {
  write_list_directed(run.report, {fidelity_caption});
  // Number and value alternate in one flat list, from which the format puts four pairs on a line.
  // A frame that was not compared shows -1.
  std::vector<FormatValue> values;
  for (std::size_t k = 0; k < fidelity.size(); ++k) {
    values.emplace_back(static_cast<int>(k + 1));
    values.emplace_back(fidelity[k]);
  }
  if (!values.empty()) write_formatted(run.report, "(4(i5,1x,e12.5))", values);
}

// Fails the run when a result file cannot be written.
bool written(const std::string& path, int length, const std::vector<std::vector<float>>& records,
             const std::string& name) {
  // The name goes to the terminal without its directory; the false result makes reduce stop the
  // run.
  if (write_records(path, length, records)) return true;
  terminal(create_failure);
  terminal(name);
  return false;
}

// Stores the number of frames averaged as item 9 of the data entry, the header otherwise as
// it stands.
void update_header_count(const RunState& run, const DataSet& d, int averaged) {
  const std::string header_path = run.set_path(d.header_name);
  auto lines = read_text_lines(header_path, 4096);
  std::array<int, 10> items{};
  SetHeader h;
  if (lines && read_set_header(header_path, h, false) == HeaderRead::done) {
    // Starts from the items as they stand in the file and changes item 9 alone, so the set is not
    // marked as reduced and can be processed again.
    items = h.data.items;
    items[8] = averaged;
    (*lines)[2] = entry_line(items);
    if (write_text_lines(run.set_path(d.header_name), *lines)) return;
  }
  warn(run, std::string(open_warning) + shown(d.header_name));
}

// Frames, fidelity, average and results of one prepared set.
PhaseEnd reduce(RunState& run, DataSet& d) {
  const frames::ControlParameters& p = run.p;
  const std::string data_path = run.set_path(d.header.data.file);
  // An absent data file stops the run, while one that exists but cannot be read skips just this
  // set.
  if (!std::filesystem::exists(data_path)) {
    warn(run, std::string(open_warning) + d.header.data.file);
    return PhaseEnd::stop;
  }
  const auto records = read_records(data_path, d.channels, d.frames);
  if (!records) {
    warn(run, std::string(read_warning) + d.header.data.file);
    return PhaseEnd::next;
  }
  // From here on the header carries the mark of a reduced set, before the data themselves are
  // rewritten. The count of averaged frames is not known yet; an average-only set gets its header
  // written once more below.
  if (run.flags.kalep_out &&
      !write_text_lines(run.set_path(d.header_name), rewritten_header(run, d, -1))) {
    warn(run, std::string(open_warning) + shown(d.header_name));
    return PhaseEnd::next;
  }
  // Holds back the captions, the fidelity table and the averaged count; the computation and the
  // output calls go on as usual.
  const bool quiet = ascii_exists(run, d);
  if (!quiet) {
    report(run, "");
    report(run, "");
    report(run, std::string(file_caption) + d.header.data.file);
  }
  const std::size_t n = static_cast<std::size_t>(d.channels);
  const auto range = processing_range(run, d);
  const auto masked = [&](int k) {
    // Works on a copy, so the record stays as read and the reference frame can be taken again when
    // the loop reaches it. Masked-out channels become zero.
    Frame f{(*records)[static_cast<std::size_t>(k)], std::vector<float>(n, 0.0f)};
    for (std::size_t i = 0; i < n; ++i) f.v[i] *= static_cast<float>(run.mask[i]);
    return f;
  };
  // -1 stands for a frame that could not be compared.
  std::vector<float> fidelity(static_cast<std::size_t>(d.frames), -1.0f);
  // A reference beyond the last frame falls back to frame 1 with a warning, one below 1 without.
  int r = p.reference_frame;
  if (r > d.frames) {
    terminal(format_text("('Warning: Reference frame ',i5,'> nr of frames',i5,' - used first frame ')",
                         {r, d.frames}));
    r = 1;
  }
  if (r < 1) r = 1;
  Frame reference = masked(r - 1);
  fidelity[static_cast<std::size_t>(r - 1)] = 1.0f;
  // The reference is normalised just as the loop normalises its frames, so that compar sees both
  // on one scale.
  const float reference_monitor = p.ion_channel == 0 ? 1.0f : d.monitor[static_cast<std::size_t>(r - 1)];
  frames::norint(reference_monitor, part(reference.v, range), part(reference.e, range), p.min_rel_error);
  Frame average{std::vector<float>(n, 0.0f), std::vector<float>(n, 0.0f)};
  std::vector<Frame> store;
  int averaged = 0;
  bool accepted = false;
  for (int j = 1; j <= d.frames; ++j) {
    Frame f = masked(j - 1);
    float& monitor = d.monitor[static_cast<std::size_t>(j - 1)];
    // Without an ion channel each frame is usable. Otherwise the monitor, already corrected by
    // calibrate, must still reach the cut level.
    const bool usable = p.ion_channel == 0 || monitor >= cut_level(run, d, j - 1);
    if (usable) {
      if (p.ion_channel == 0) monitor = 1.0f;
      frames::norint(monitor, part(f.v, range), part(f.e, range), p.min_rel_error);
      float chi = 0, fid = -1.0f;
      // A zero monitor leaves nothing to compare, so the fidelity of such a frame stays at -1.
      if (monitor > 0.0f) frames::compar(part(reference.v, range), part(reference.e, range), part(f.v, range), part(f.e, range), chi, fid);
      fidelity[static_cast<std::size_t>(j - 1)] = monitor > 0.0f ? fid : -1.0f;
      if (d.average_only && fidelity[static_cast<std::size_t>(j - 1)] >= p.fidelity_threshold) {
        ++averaged;
        for (int i = p.first_channel; i <= std::min(p.last_channel, d.channels); ++i) {
          const std::size_t c = static_cast<std::size_t>(i - 1);
          if (!accepted) {
            // The first accepted frame starts the average from the reference, whichever frame it
            // is. With reference 3 and frame 1 accepted first, the average is the reference with
            // frame 1 merged into it.
            average.v[c] = reference.v[c];
            average.e[c] = reference.e[c];
          }
          // The reference is in the average from the start; merging it again would give it double
          // weight. It still counts in `averaged`.
          if (j == r) continue;
          // Each value is weighted by the other's squared error. For 10 ± 1 and 13 ± 2, a = 1, b =
          // 4 and s = 5: the value is (40 + 13) / 5 = 10.6 and the error sqrt(4 / 5) = 0.89. With
          // both errors zero the average stays as it is.
          const float a = average.e[c] * average.e[c], b = f.e[c] * f.e[c], s = a + b;
          if (s > 0) {
            average.v[c] = (b * average.v[c] + a * f.v[c]) / s;
            average.e[c] = std::sqrt(a * b / s);
          }
        }
        accepted = true;
      }
    } else if (!d.average_only) {
      // An unusable frame is stored as zeros instead of being left out, so that record j still
      // belongs to frame j of the calibration.
      std::fill(f.v.begin(), f.v.end(), 0.0f);
      std::fill(f.e.begin(), f.e.end(), 0.0f);
    }
    // For an average the response and the scale are applied once after the loop, not to each
    // frame.
    if (d.average_only) continue;
    if (run.has_response()) {
      frames::arftwo(part(f.v, range), part(f.e, range), '/', part(run.response, range),
                     part(run.response_errors, range), part(f.v, range), part(f.e, range));
    }
    if (p.scale != 1.0f) {
      frames::arfone(part(f.v, range), part(f.e, range), '*', p.scale, 0.0f, part(f.v, range), part(f.e, range));
    }
    if (p.rejection_level > 0) {
      // Gets the whole frame with channel numbers counted from 1, unlike the calls above, which
      // get just the range.
      const int bad = frames::badpnt(p.first_channel, std::min(p.last_channel, d.channels), f.v, f.e, p.rejection_level);
      if (bad == frames::badpnt_failed) {
        report(run, format_text("(' Frame No ',i4,' :  search for bad points failed')", {j}));
      } else if (bad > 0) {
        report(run, format_text("(' Frame No ',i4,' :  ',i4,'  bad points replaced')", {j, bad}));
      }
    }
    // Unpacked curves are written here; packed ones wait for the loop over the store, where pack
    // has joined the channels.
    if (!run.flags.kalep_out && run.flags.ascii_out && p.packing == 1) {
      frames::frameconvsubnoave(run.report, curve_of(run, d, j, range_text(run)), doubles(f.v, n), doubles(f.e, n));
    }
    store.push_back(std::move(f));
  }
  if (!quiet) fidelity_table(run, fidelity);
  const int packed = packed_count(run, d.channels);
  if (d.average_only) {
    if (!quiet) write_list_directed(run.report, {averaged_caption, averaged});
    if (run.has_response()) {
      frames::arftwo(part(average.v, range), part(average.e, range), '/', part(run.response, range),
                     part(run.response_errors, range), part(average.v, range), part(average.e, range));
    }
    if (p.scale != 1.0f) {
      frames::arfone(part(average.v, range), part(average.e, range), '*', p.scale, 0.0f,
                     part(average.v, range), part(average.e, range));
    }
    // Packing comes last because response and range refer to single channels and would no longer
    // fit the joined ones.
    if (p.packing > 1) pack(run, average, d.channels);
    if (run.flags.kalep_out) {
      // The values come first and the errors second, the two records that rewritten_header
      // announces in item 2.
      std::vector<std::vector<float>> out{average.v};
      if (run.errors_wanted()) out.push_back(average.e);
      if (!written(data_path, packed, out, d.header.data.file)) return PhaseEnd::stop;
      if (!write_text_lines(run.set_path(d.header_name), rewritten_header(run, d, averaged))) {
        warn(run, std::string(open_warning) + shown(d.header_name));
      }
      // The calibration of an average-only set goes once its average stands.
      std::error_code ec;
      std::filesystem::remove(run.set_path(d.header.calibration->file), ec);
    } else if (run.flags.ascii_out) {
      const std::size_t m = average.v.size() < n ? average.v.size() : n;
      frames::frameconvsubave(run.report,
                              curve_of(run, d, 0, range_text(run) + ", Number of frames averaged = " + std::to_string(averaged)),
                              doubles(average.v, m), doubles(average.e, m), fidelity);
    } else {
      // With no output chosen, the count in the header is the one result that is kept.
      update_header_count(run, d, averaged);
    }
    return PhaseEnd::next;
  }
  if (run.flags.kalep_out) {
    const std::string calibration_name = d.header.calibration->file;
    // renkal gets the header's frame count and the reduced one. It has to come before the read
    // below, which expects records of d.frames values.
    frames::renkal(calibration_name, set_unit, d.header.calibration->items[1], d.header_frames,
                   d.header.calibration->items[1], d.frames, p.output_mode, run.in_subdir() ? run.subdir : "");
    if (p.ion_channel > 0) {
      const std::string calibration_path = run.set_path(calibration_name);
      // Puts the corrected monitor in place of the raw one. The monitor vector still has the
      // header's length, say 20 entries for 18 kept frames, so it is cut to the record length.
      if (auto calibration = read_records(calibration_path, d.frames, d.header.calibration->items[1])) {
        (*calibration)[static_cast<std::size_t>(p.ion_channel - 1)] = d.monitor;
        (*calibration)[static_cast<std::size_t>(p.ion_channel - 1)].resize(static_cast<std::size_t>(d.frames));
        write_records(calibration_path, d.frames, *calibration);
      }
    }
  }
  std::vector<std::vector<float>> values, errors;
  for (std::size_t j = 0; j < store.size(); ++j) {
    Frame& f = store[j];
    // Done after the loop over the frames, when each stored frame has been through response, scale
    // and bad-point search.
    if (p.packing > 1) {
      pack(run, f, d.channels);
      if (!run.flags.kalep_out && run.flags.ascii_out) {
        frames::frameconvsubnoave(run.report, curve_of(run, d, static_cast<int>(j + 1), range_text(run)),
                                  doubles(f.v, f.v.size()), doubles(f.e, f.e.size()));
      }
    }
    values.push_back(f.v);
    errors.push_back(f.e);
  }
  if (run.flags.kalep_out) {
    if (!written(data_path, packed, values, d.header.data.file)) return PhaseEnd::stop;
    if (run.errors_wanted() && !written(run.set_path(d.error_name), packed, errors, d.error_name)) {
      return PhaseEnd::stop;
    }
  }
  return PhaseEnd::next;
}

// The search for the first and last channel with a non-zero value.
std::pair<int, int> nonzero_range(int n, const auto& nonzero) {
  // Channels count from 1. For the values 0 0 5 7 0 the result is 3 and 4. If all are zero the
  // searches run to opposite ends and give n and 1, an empty range when n is above 1.
  int start = 1, end = n;
  int i = 1;
  while (i < n && !nonzero(i)) ++i;
  start = i;
  i = n;
  while (i > 1 && !nonzero(i)) --i;
  end = i;
  return {start, end};
}

}  // namespace

PhaseEnd load_response(RunState& run, const std::string& name) {
  std::vector<float> values, errors;
  int count = 0, count2 = 0;
  // Record 1 holds the values and record 2 their errors; either one failing stops the run before
  // the state is touched.
  if (frames::getrec(set_unit, std::string(trimmed_text(name)), 1, 1, count, values) != 0 ||
      frames::getrec(set_unit, std::string(trimmed_text(name)), 1, 2, count2, errors) != 0 ||
      count < 1 || count > channel_limit) {
    warn(run, std::string(read_warning) + shown(name));
    return PhaseEnd::stop;
  }
  // Filled up with zeros to the channel limit, so that a set with more channels than the response
  // can still take its range from these vectors.
  values.resize(channel_limit, 0.0f);
  errors.resize(channel_limit, 0.0f);
  run.response = std::move(values);
  run.response_errors = std::move(errors);
  run.channels = count;
  return PhaseEnd::next;
}

PhaseEnd load_mask(RunState& run, const std::string& name) {
  std::vector<float> values;
  int count = 0;
  if (frames::getrec(set_unit, std::string(trimmed_text(name)), 1, 1, count, values) != 0 ||
      count < 1 || count > channel_limit) {
    warn(run, std::string(read_warning) + shown(name));
    return PhaseEnd::stop;
  }
  // Cleared first, so that channels beyond the mask file's length take no part.
  run.mask.fill(0);
  // A channel takes part when its truncated value is not 0: the mask is a flag, so a negative
  // value cannot turn the response round.
  for (int i = 0; i < count; ++i) run.mask[static_cast<std::size_t>(i)] = std::trunc(values[static_cast<std::size_t>(i)]) != 0.0f ? 1 : 0;
  run.channels = count;
  // A name that is not blank tells settle_channel_range to keep this mask and not build one from
  // the channel range.
  run.p.mask_name = padded_text(name, 10);
  return PhaseEnd::next;
}

void settle_channel_range(RunState& run) {
  frames::ControlParameters& p = run.p;
  // Still zero when neither a response nor a mask has set it.
  if (run.channels == 0) run.channels = channel_limit;
  const int n = run.channels;
  if (trimmed_text(p.mask_name).empty()) {
    run.mask.fill(0);
    // Without a mask file the mask is simply the requested channel range, cut at the channel
    // count.
    for (int i = p.first_channel; i <= std::min(p.last_channel, n); ++i) run.mask[static_cast<std::size_t>(i - 1)] = 1;
  }
  if (run.has_response()) {
    for (int i = 0; i < n; ++i) {
      // A masked channel gets a zero response, so the search below treats it as absent there too.
      run.response[static_cast<std::size_t>(i)] *= run.mask[static_cast<std::size_t>(i)];
      run.response_errors[static_cast<std::size_t>(i)] *= run.mask[static_cast<std::size_t>(i)];
    }
  }
  const auto mask_range = nonzero_range(n, [&](int i) { return run.mask[static_cast<std::size_t>(i - 1)] != 0; });
  const auto response_range = run.has_response()
      ? nonzero_range(n, [&](int i) { return run.response[static_cast<std::size_t>(i - 1)] != 0.0f; })
      : mask_range;
  // The overlap of both ranges replaces the requested one for the whole run: a mask of 5 to 200
  // and a response of 10 to 250 leave 10 to 200. Needs the masking above to be done.
  p.first_channel = std::max(mask_range.first, response_range.first);
  p.last_channel = std::min(mask_range.second, response_range.second);
  write_list_directed(console_output_unit, {channels_used, p.first_channel, p.last_channel});
  if (!run.errors_wanted()) terminal(no_errors_output);
}

PhaseEnd reduction_phase(RunState& run) {
  // k and the pending background outlive the single set; next_data_set picks up from them at each
  // call.
  int k = 0;
  std::string pending;
  char pending_flag = ' ';
  DataSet d;
  while (true) {
    // A fresh set each time, so that no calibration, error name or monitor of the previous one
    // remains.
    d = DataSet{};
    if (!next_data_set(run, k, pending, pending_flag, d)) return PhaseEnd::next;
    if (run.control && run.in_subdir()) {
      // Copying comes first because prepare and reduce open the files through set_path. A failed
      // copy skips this set, but a background waiting in `pending` is still taken next.
      if (!copy_into_subdir(run, d.header_name)) continue;
    }
    try {
      const auto prepared = prepare(run, d);
      // No value means that this set alone is given up; a stop from either step, or a
      // FileErrorExit, ends the run.
      if (!prepared) continue;
      if (*prepared == PhaseEnd::stop) return PhaseEnd::stop;
      if (reduce(run, d) == PhaseEnd::stop) return PhaseEnd::stop;
    } catch (const FileErrorExit&) {
      warn(run, file_error);
      return PhaseEnd::stop;
    }
  }
}

}  // namespace pelmo::framered
