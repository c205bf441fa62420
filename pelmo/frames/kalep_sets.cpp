// The frame programs' KALEP readers and writers over the library's header and record parser.
// reakaln reads the calibration record whole (up to 1024 values), so that every frame of a
// long measurement has its monitor; renkal writes the resized file beside the old one and
// renames it over it, instead of the old round trip through a scratch file "SCR1.RUB".
#include "kalep_sets.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "sasdata/legacy_frames.hpp"  // for read_kalep_header, read_kalep_record
#include "sys/dialogue.hpp"           // for askinum
#include "sys/fixed_text.hpp"         // for padded_text, significant_part, trimmed_text
#include "sys/format.hpp"             // for format_text, write_formatted, write_list_directed
#include "sys/units.hpp"              // for open_unit, write_direct, write_line

namespace pelmo::frames {

namespace {

constexpr std::size_t name_field = kalep_name_length;

std::string shown_name(std::string_view name) { return padded_text(name, name_field); }

std::string entry_text(const KalepEntry& entry) {
  const auto& v = entry.items;
  return format_text("(10i8)", {v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9]});
}

// Refuses a file named in a header that would reach outside the working folder.
bool plain_or_refused(std::string_view routine, const std::string& name) {
  if (is_plain_file_name(name)) return true;
  std::string line(1, ' ');
  line += routine;
  line += not_plain_name_text;
  line += '"';
  line += printable_text(name);
  line += '"';
  write_line(console_output_unit, line);
  return false;
}

// Copies channels first..last of a record; channels past its end read 0.
void copy_channels(const std::vector<float>& record, int first, int last,
                   std::span<double> out) {
  // Channels count from 1 and out starts at first: for 3 to 5, record[2] to record[4] go to out[0]
  // to out[2]. out must have room for the whole range, which reakaln checks beforehand.
  for (int c = first; c <= last; ++c) {
    const auto k = static_cast<std::size_t>(c - first);
    const auto r = static_cast<std::size_t>(c - 1);
    out[k] = r < record.size() ? static_cast<double>(record[r]) : 0.0;
  }
}

// The monitor of a frame from the last record of the calibration file, or no_monitor.
double calibration_monitor(int unit, const KalepEntry& calibration, int frame) {
  // The calibration record is indexed by frame, value n being the monitor of frame n. A refused
  // name, a failed read or a frame beyond the values read gives no_monitor, so a missing monitor
  // does not fail the frame.
  std::vector<float> record;
  if (!is_plain_file_name(calibration.file) ||
      !read_kalep_record_start(unit, calibration.file, calibration.values_per_record(),
                               calibration.records(), calibration_record_limit, record)) {
    return no_monitor;
  }
  if (frame < 1 || static_cast<std::size_t>(frame) > record.size()) return no_monitor;
  return record[static_cast<std::size_t>(frame - 1)];
}

void warn_no_errors(const KalepHeader& header) {
  // The errors entry may be absent, in which case the warning shows a blank name.
  write_line(console_output_unit, std::string(reakaln_no_errors_warning) +
                                      shown_name(header.errors ? header.errors->file : ""));
}

int header_failure(const std::string& header_name) {
  write_line(console_output_unit, std::string(reakaln_header_error) + shown_name(header_name));
  return reakaln_failed;
}

int data_failure(const std::string& header_name) {
  write_line(console_output_unit, std::string(reakaln_data_error) + shown_name(header_name));
  return reakaln_failed;
}

// Writes the header lines reakaln reports: the title, the set's shape, the further entries.
void report_header(const std::string& header_name, const KalepHeader& header) {
  write_list_directed(console_output_unit, {significant_part(header.title)});
  // Runs before reakaln checks whether the header was read, so the data entry may be missing here.
  if (!header.data) return;
  write_formatted(console_output_unit, "(' Header file ', a, '  Nchannels ', i4, '  Nframes ', i4)",
                  {shown_name(header_name), header.data->values_per_record(),
                   header.data->records()});
  for (const auto* entry : {&header.calibration, &header.errors}) {
    if (!*entry) continue;
    write_line(console_output_unit, entry_text(**entry));
    write_list_directed(console_output_unit, {shown_name((*entry)->file)});
  }
}

}  // namespace

bool is_plain_file_name(std::string_view name) {
  // Surrounding blanks are dropped before the tests, so a blank name counts as empty and is
  // refused. Both kinds of slash are refused, whatever the platform.
  const std::string_view n = trimmed_text(name);
  return !n.empty() && n != "." && n != ".." && n.find_first_of("/\\") == std::string_view::npos;
}

std::string with_file_number(std::string_view name, std::string_view number) {
  std::string result(name);
  // Characters 4 to 6 must exist before they are replaced. "A00123.AXS" with number "001" becomes
  // "A00001.AXS"; the number is padded to three characters, so what follows keeps its place.
  if (result.size() < 6) result.resize(6, ' ');
  result.replace(3, 3, padded_text(number, 3));
  return result;
}

// Reads the header, then takes one of two paths: a set without usable errors and with fewer than 3
// records is one frame with its errors, anything else is a numbered series. title, trailing_line
// and frame_count are set as soon as the header is read, so they can change even when the data
// then fail.
int reakaln(int unit, const std::string& header_name, int first, int last,
            std::span<double> values, std::span<double> errors, std::string& title,
            std::string& trailing_line, int& frame, int& frame_count, double& monitor,
            const ReakalnOptions& options) {
  if (options.announce) write_line(console_output_unit, reakaln_announce_text);
  // A negative frame_count on entry means batch, without question or frame warning. It must be
  // looked at before the count is overwritten below, and a batch caller has to make it negative
  // again before the next call.
  const bool interactive = frame_count >= 0;
  const int wanted = last - first + 1;
  // wanted is tested before it is cast, because a negative value would turn into a huge unsigned
  // one. A bad range is only noted here; the failure comes after the header has been reported.
  const bool range_fits = first >= 1 && wanted >= 1 &&
                          static_cast<std::size_t>(wanted) <= values.size() &&
                          static_cast<std::size_t>(wanted) <= errors.size();
  // Errors start at 0, so whatever path leaves them unread returns zeros and not the values of an
  // earlier call.
  if (range_fits) std::fill_n(errors.begin(), wanted, 0.0);
  KalepHeader header;
  const bool header_read =
      read_kalep_header(unit, std::string(significant_part(header_name)), header);
  report_header(header_name, header);
  if (header.data && options.frames_averaged) {
    // Appends item 9 of the data entry on each call, so the list grows by one per header that has
    // a data entry.
    options.frames_averaged->push_back(header.data->items[8]);
  }
  if (!header_read) return header_failure(header_name);
  title = padded_text(header.title, kalep_line_length);
  trailing_line = padded_text(header.trailing_line.value_or(""), kalep_line_length);
  const KalepEntry& data = *header.data;
  const int channels = data.values_per_record();
  const int frames = data.records();
  frame_count = frames;
  monitor = no_monitor;
  if (!range_fits || !plain_or_refused("REAKALN", data.file)) return data_failure(header_name);
  const bool with_errors = header.errors_usable();
  std::vector<float> record;
  // Record 1 holds the values and record 2, if there is one, the errors. From 3 records on, or
  // with a usable errors entry, the records are frames.
  if (!with_errors && frames < 3) {
    monitor = 1.0;
    // There is no frame to choose on this path, so frame comes back as 0 and the monitor as 1.
    frame = 0;
    if (!read_kalep_record(unit, data.file, channels, 1, record)) return data_failure(header_name);
    copy_channels(record, first, last, values);
    if (frames == 1) return reakaln_done;
    // An unreadable second record costs only the errors: the values stand, the errors stay 0 and
    // the call still succeeds after a warning.
    if (read_kalep_record(unit, data.file, channels, 2, record)) {
      copy_channels(record, first, last, errors);
    } else {
      warn_no_errors(header);
    }
    return reakaln_done;
  }
  // frame comes in as the last one read and moves on by one, so a batch caller that wants frame 7
  // passes 6. At the last frame it stays, and that frame is read again.
  if (frame < frames) ++frame;
  if (interactive) askinum(frame_question, frame);
  // A number past the end falls back to the last frame; in batch this happens without a message,
  // so the caller has to compare the frame that comes back.
  if (frame > frames) {
    if (interactive) {
      write_list_directed(console_output_unit,
                          {" Warning: the file contains only", frames, " frames!"});
    }
    frame = frames;
  }
  if (!read_kalep_record(unit, data.file, channels, frame, record)) return data_failure(header_name);
  copy_channels(record, first, last, values);
  if (header.calibration) monitor = calibration_monitor(unit, *header.calibration, frame);
  if (!with_errors) return reakaln_done;
  // The errors use the same frame number and channel count as the values. If they cannot be read,
  // they stay 0 and the frame still counts as read.
  if (is_plain_file_name(header.errors->file) &&
      read_kalep_record(unit, header.errors->file, channels, frame, record)) {
    copy_channels(record, first, last, errors);
  } else {
    warn_no_errors(header);
  }
  return reakaln_done;
}

// Reads the header up to entry number entries and takes the given record from the file that last
// entry names, so entries = 3 selects the third file. value_count is set once the entries are
// read, even if the file then fails; values change only on success.
int getrec(int unit, const std::string& header_name, int entries, int record, int& value_count,
           std::vector<float>& values) {
  KalepHeader header;
  std::vector<KalepEntry> read;
  const std::string path(significant_part(header_name));
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) {
    write_line(console_output_unit, std::string(getrec_open_error) + shown_name(header_name));
    return 1;
  }
  // The test for entries < 1 comes first because back() on an empty list is undefined.
  if (entries < 1 || !read_kalep_entries(unit, path, entries, header, read)) return 1;
  value_count = read.back().values_per_record();
  const std::string& file = read.back().file;
  if (!plain_or_refused("GETREC", file)) return 1;
  std::error_code missing;
  if (!std::filesystem::exists(file, missing)) {
    write_line(console_output_unit, std::string(getrec_open_error) + file);
    return 1;
  }
  // The record count of the header is not trusted: the file's size decides (a record past
  // its end is refused with a message and the values stay as they were).
  std::vector<float> got;
  if (!read_kalep_record(unit, file, value_count, record, got, value_count)) {
    write_line(console_output_unit, std::string(getrec_read_error) + file);
    return 1;
  }
  values = std::move(got);
  return 0;
}

// Writes the data file first and the header second, so a data file that cannot be opened leaves no
// new header pointing at it. Failures show only as a warning, as nothing is returned. On success
// name comes back as the header's name: "A00123.AXS" is stored as data "A00001.AXS" and header
// "A00000.AXS".
void writax(int report_unit, int unit, std::span<const float> values, std::string& line1,
            std::string& line2, std::vector<int>& items, std::string& name) {
  name = with_file_number(name, "001");
  OpenSpec spec;
  spec.access = FileAccess::direct;
  spec.form = FileForm::unformatted;
  // The record length is in bytes, 4 per value; the minimum of one value keeps it above 0 for an
  // empty axis.
  spec.record_length = 4 * std::max<std::size_t>(values.size(), 1);
  const std::string data_name(significant_part(name));
  const auto warn = [&] {
    write_line(report_unit, std::string(writax_open_warning) + shown_name(name));
  };
  if (!is_plain_file_name(data_name) || open_unit(unit, data_name, spec) != io_success) {
    warn();
    return;
  }
  write_direct(unit, 1, kalep_record_bytes(values));
  close_unit(unit);
  name[5] = '0';
  line1.assign(80, ' ');
  line2.assign(80, ' ');
  // The label is exactly 8 characters and replaces 8, so the line stays 80 long.
  line1.replace(4, 8, " S-axis ");
  items.assign(10, 0);
  // The set is one record holding the whole axis.
  items[0] = static_cast<int>(values.size());
  items[1] = 1;
  const std::string header(significant_part(name));
  if (open_unit(unit, header, OpenSpec{}) != io_success) {
    warn();
    return;
  }
  write_line(unit, line1);
  write_line(unit, line2);
  write_formatted(unit, "(10i8)", {items[0], items[1], items[2], items[3], items[4], items[5],
                                   items[6], items[7], items[8], items[9]});
  std::string data_file = name;
  data_file[5] = '1';
  write_line(unit, padded_text(data_file, name_field));
  close_unit(unit);
}

// Resizes a file of old_count records of old_length values by loading it, adjusting the records in
// memory and writing it anew. Returns 0 on success and 1 after an error message.
int renkal(const std::string& name, int unit, int old_count, int old_length, int new_count,
           int new_length, std::string_view output_mode, std::string_view subdir) {
  const std::string file(significant_part(name));
  std::string path = file;
  const std::string_view folder = significant_part(subdir);
  // The folder counts only in KALEP mode and when it is not blank; otherwise the file is sought in
  // the working folder. It must be a single folder name without separators.
  if (output_mode.substr(0, 5) == "KALEP" && !trimmed_text(folder).empty()) {
    if (!is_plain_file_name(folder)) {
      errmsg(std::string("RENKAL") + std::string(not_plain_name_text) + std::string(folder));
      return 1;
    }
    path = std::string(trimmed_text(folder)) + "/" + file;
  }
  // Counts may be 0, which with a positive new_count makes a file of zeros, but a length below 1
  // would give records without content.
  if (old_count < 0 || new_count < 0 || old_length < 1 || new_length < 1) {
    errmsg(std::string(renkal_open_error) + file);
    return 1;
  }
  // The old records are read whole before anything is written (the file's size bounds them).
  std::vector<std::vector<float>> records;
  for (int r = 1; r <= old_count; ++r) {
    std::vector<float> record;
    if (!read_kalep_record(unit, path, old_length, r, record, old_length)) {
      errmsg(std::string(renkal_open_error) + file);
      return 1;
    }
    // Cuts a longer record or fills a shorter one with zeros: from 4 to 6 values, the last two are
    // 0.
    record.resize(static_cast<std::size_t>(new_length), 0.0f);
    records.push_back(std::move(record));
  }
  // Taking the larger count means that records are added but not dropped: 5 old and 8 new give
  // three records of zeros at the end, while 5 old and 3 new keep all 5.
  records.resize(static_cast<std::size_t>(std::max(old_count, new_count)),
                 std::vector<float>(static_cast<std::size_t>(new_length), 0.0f));
  OpenSpec spec;
  spec.status = FileStatus::replace;
  spec.access = FileAccess::direct;
  spec.form = FileForm::unformatted;
  spec.record_length = 4 * static_cast<std::size_t>(new_length);
  spec.role = FileRole::whole_file;
  spec.updates_input = true;  // the resized file takes the old one's place
  if (open_unit(unit, path, spec) != io_success) {
    errmsg(renkal_create_error);
    return 1;
  }
  bool written = true;
  for (std::size_t r = 0; r < records.size() && written; ++r) {
    // The loop ends at the first record that fails, and the result decides below whether the new
    // file is kept.
    written = write_direct(unit, static_cast<int>(r + 1), kalep_record_bytes(records[r])) ==
              io_success;
  }
  // A rewrite that failed is removed with its temporary name; the old file stays.
  if (close_unit(unit, !written) != io_success || !written) {
    errmsg(renkal_create_error);
    return 1;
  }
  return 0;
}

void errmsg(std::string_view text) {
  std::string line(1, ' ');
  line += text;
  write_line(console_output_unit, line);
  // The second line carries the bell character, which sounds the terminal's alert.
  write_line(console_output_unit, " \a");
}

}  // namespace pelmo::frames
