// Reading KALEP frames: the header records "(10i8)" with their continuation flags, direct-
// access frames of NCHAN single-precision reals (little-endian, no record markers), the
// normalisation record and the error frames, and the questions for files that cannot be read.
#include "sasdata/legacy_frames.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "sys/dialogue.hpp"    // for askinum
#include "sys/failure.hpp"     // for fail, InputEnded
#include "sys/fixed_text.hpp"  // for assign_fixed, padded_text, significant_part
#include "sys/format.hpp"      // for read_formatted, write_formatted, write_list_directed
#include "sys/messages.hpp"    // for i05mes
#include "sys/units.hpp"       // for open_unit, read_line, read_direct, write_line

namespace pelmo {

namespace {

constexpr std::size_t name_field = kalep_name_length;

// Reads one "(10i8)" record.
bool read_integers(int unit, std::array<int, 10>& v) {
  std::string line;
  if (read_line(unit, line) != io_success) return false;
  return read_formatted(line, "(10i8)",
                        {&v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9]}) ==
         io_success;
}

// Reads a 10-character file name record.
bool read_name(int unit, std::string& name) {
  std::string line;
  if (read_line(unit, line) != io_success) return false;
  name = std::string(trimmed_text(padded_text(line, name_field)));
  return true;
}

// Reads an entry and the name below it.
std::optional<KalepEntry> read_entry(int unit) {
  KalepEntry entry;
  if (!read_integers(unit, entry.items) || !read_name(unit, entry.file)) return std::nullopt;
  return entry;
}

// The line after the last entry; none at the end of the file.
std::optional<std::string> read_trailing_line(int unit) {
  std::string line;
  if (read_line(unit, line) != io_success) return std::nullopt;
  return line;
}

bool read_entries(int unit, KalepHeader& h) {
  if (read_line(unit, h.title) != io_success || read_line(unit, h.second_line) != io_success)
    return false;
  if (!(h.data = read_entry(unit))) return false;
  if (h.data->link() == 0) {
    h.trailing_line = read_trailing_line(unit);
    return true;
  }
  if (!(h.calibration = read_entry(unit))) return false;
  if (h.calibration->link() == 0) return true;
  return (h.errors = read_entry(unit)).has_value();
}

// Opens a data file of `count` values per record read-only for direct access; false when it
// cannot be opened or does not reach to the end of `record`.
bool open_record_file(int unit, const std::string& path, int count, int record) {
  if (count < 1 || record < 1) return false;
  OpenSpec spec;
  spec.status = FileStatus::existing;
  spec.access = FileAccess::direct;
  spec.form = FileForm::unformatted;
  spec.record_length = 4 * static_cast<std::size_t>(count);
  spec.read_only = true;
  // The count and the record number come from a header: a record the file cannot hold is
  // refused before a buffer is allocated.
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  if (ec || size / spec.record_length < static_cast<std::uintmax_t>(record)) return false;
  return open_unit(unit, path, spec) == io_success;
}

// Asks for another file name on standard input after the two message lines; a blank answer
// stops the program, end of input ends it.
std::string ask_file_name(std::string_view problem, std::string_view shown_name,
                          std::string_view prompt) {
  write_line(console_output_unit, std::string(problem) + padded_text(shown_name, name_field));
  write_line(console_output_unit, prompt, false);
  flush_unit(console_output_unit);
  std::string answer;
  if (read_line(console_input_unit, answer) != io_success) throw InputEnded();
  if (answer.empty() || is_blank_char(answer[0])) fail(" KALREAD: Input file not defined");
  return std::string(significant_part(answer));
}

// Reads record `record` of `count` values, widened to double precision.
bool read_reals(int unit, const std::string& file, int count, int record,
                std::vector<double>& values) {
  std::vector<float> record_values;
  if (!read_kalep_record(unit, file, count, record, record_values, count)) return false;
  values.assign(record_values.begin(), record_values.end());
  return true;
}

// The files of a set and their shapes, as kalread follows them.
struct FrameFiles {
  std::string title;
  int channels = 0;
  int frames = 0;
  std::string data_file;
  bool normalisation_in_use = false;
  int normalisation_values = 0;  // NF, values per normalisation record
  int normalisation_record = 0;  // RF, the record to read
  std::string normalisation_file;
  bool error_file_usable = false;
  std::string error_file;
};

FrameFiles frame_files_of(const KalepHeader& header) {
  FrameFiles f;
  f.title = header.title;
  f.channels = header.data->values_per_record();
  f.frames = header.data->records();
  f.data_file = header.data->file;
  if (header.calibration) {
    f.normalisation_in_use = true;
    f.normalisation_values = header.calibration->values_per_record();
    f.normalisation_record = header.calibration->records();
    f.normalisation_file = header.calibration->file;
  }
  f.error_file_usable = header.errors_usable();
  if (header.errors) f.error_file = header.errors->file;
  return f;
}

// Copies channels n1..n2 of a frame.
void copy_channels(const std::vector<double>& frame, int n1, int n2, std::span<double> out) {
  std::copy(frame.begin() + (n1 - 1), frame.begin() + n2, out.begin());
}

void warn_no_errors(const std::string& file) {
  write_line(console_output_unit, " KALREAD --W- : statistical errors are not found, file  " +
                                      padded_text(file, name_field));
}

}  // namespace

bool KalepHeader::errors_usable() const {
  return data && errors && errors->values_per_record() == data->values_per_record() &&
         errors->records() == data->records();
}

bool read_kalep_header(int unit, const std::string& path, KalepHeader& header) {
  header = KalepHeader{};
  OpenSpec spec;
  spec.status = FileStatus::existing;
  spec.read_only = true;
  if (open_unit(unit, path, spec) != io_success) return false;
  const bool ok = read_entries(unit, header);
  close_unit(unit);
  return ok;
}

bool read_kalep_entries(int unit, const std::string& path, int count, KalepHeader& header,
                        std::vector<KalepEntry>& entries) {
  header = KalepHeader{};
  entries.clear();
  OpenSpec spec;
  spec.status = FileStatus::existing;
  spec.read_only = true;
  if (open_unit(unit, path, spec) != io_success) return false;
  bool ok = read_line(unit, header.title) == io_success &&
            read_line(unit, header.second_line) == io_success;
  for (int k = 0; ok && k < count; ++k) {
    auto entry = read_entry(unit);
    ok = entry.has_value();
    if (ok) entries.push_back(*entry);
  }
  if (ok) header.trailing_line = read_trailing_line(unit);
  close_unit(unit);
  return ok;
}

bool read_kalep_record(int unit, const std::string& path, int count, int record,
                       std::vector<float>& values, int limit) {
  if (count > limit) return false;
  return read_kalep_record_start(unit, path, count, record, count, values);
}

bool read_kalep_record_start(int unit, const std::string& path, int count, int record,
                             int wanted, std::vector<float>& values) {
  if (wanted < 1 || !open_record_file(unit, path, count, record)) return false;
  std::vector<std::byte> bytes(4 * static_cast<std::size_t>(std::min(count, wanted)));
  const bool ok = read_direct(unit, record, bytes) == io_success;
  close_unit(unit);
  if (ok) values = kalep_record_values(bytes);
  return ok;
}

std::vector<std::byte> kalep_record_bytes(std::span<const float> values) {
  std::vector<std::byte> bytes(4 * values.size());
  for (std::size_t k = 0; k < values.size(); ++k) {
    std::uint32_t word = 0;
    std::memcpy(&word, &values[k], sizeof word);
    for (std::size_t b = 0; b < 4; ++b) {
      bytes[4 * k + b] = static_cast<std::byte>((word >> (8 * b)) & 0xffu);
    }
  }
  return bytes;
}

std::vector<float> kalep_record_values(std::span<const std::byte> bytes) {
  std::vector<float> values(bytes.size() / 4);
  for (std::size_t k = 0; k < values.size(); ++k) {
    std::uint32_t word = 0;
    for (std::size_t b = 0; b < 4; ++b) {
      word |= std::to_integer<std::uint32_t>(bytes[4 * k + b]) << (8 * b);
    }
    std::memcpy(&values[k], &word, sizeof word);
  }
  return values;
}

int kalread(int unit, std::string& header_name, int n1, int n2, std::span<double> intensity,
            std::span<double> sigma, std::string& title, int& frame, int& frame_count,
            double& normalisation) {
  const bool interactive = frame_count >= 0;
  KalepHeader header;
  // The whole name opens the header (a path longer than the ten characters the suite's names
  // have would otherwise open another file); the messages show its first ten characters.
  while (!read_kalep_header(unit, std::string(significant_part(header_name)), header)) {
    header_name = ask_file_name(" KALREAD: error opening or reading header file  ", header_name,
                                " Enter the header file name <XNN000.ext>: ");
  }
  FrameFiles h = frame_files_of(header);
  write_formatted(console_output_unit, "(' Header file ', a, '  Nchannels ', i4, '  Nframes ', i4)",
                  {padded_text(header_name, name_field), h.channels, h.frames});
  assign_fixed(title, h.title);
  frame_count = h.frames;
  if (h.channels > kalep_max_channels) {
    i05mes("KALREAD --E- More than 1024 channels per frame.");
    return kalread_too_many_channels;
  }
  // The range is checked against the frame and both arrays before anything is written.
  const auto wanted = static_cast<std::size_t>(std::max(n2 - n1 + 1, 0));
  if (n1 < 1 || n2 > h.channels || n2 < n1 || wanted > intensity.size() ||
      wanted > sigma.size()) {
    i05mes("KALREAD --E- Channels outside the frame.");
    return kalread_bad_channels;
  }
  std::vector<double> values;
  if (h.frames <= 2 && !h.error_file_usable) {
    normalisation = 1.0;
    frame = 0;
    while (!read_reals(unit, h.data_file, h.channels, 1, values)) {
      h.data_file = ask_file_name(" KALREAD: error opening or reading data file  ", h.data_file,
                                  " Enter the data file name <XNN001.ext>:");
    }
    // The arrays change only once the frame is read (a question may still end the program).
    std::fill_n(sigma.begin(), wanted, 0.0);
    copy_channels(values, n1, n2, intensity);
    if (h.frames != 1) {
      if (read_reals(unit, h.data_file, h.channels, 2, values)) {
        copy_channels(values, n1, n2, sigma);
      } else {
        warn_no_errors(h.data_file);
      }
    }
    return kalread_done;
  }
  if (frame < h.frames) ++frame;
  if (interactive) askinum(" Enter  the  frame  number", frame);
  if (frame > h.frames) {
    if (interactive) {
      write_list_directed(console_output_unit,
                          {"Warning: the file contains only", h.frames, " frames!"});
    }
    frame = h.frames;
  }
  if (frame < 1) {
    i05mes("KALREAD --E- Frame number below 1 refused.");
    return kalread_bad_frame;
  }
  while (!read_reals(unit, h.data_file, h.channels, frame, values)) {
    h.data_file = ask_file_name(" KALREAD: error opening or reading data file  ", h.data_file,
                                " Enter the data file name <XNN001.ext>:");
  }
  std::fill_n(sigma.begin(), wanted, 0.0);
  copy_channels(values, n1, n2, intensity);
  // Without a factor the frame stays as measured (1.0), and the status says so; the older
  // value −2.0 would have been taken as a factor by callers that do not check it.
  int status = kalread_without_normalisation;
  normalisation = 1.0;
  if (h.normalisation_in_use) {
    status = kalread_normalisation_missing;
    std::vector<float> factors;
    if (frame <= h.normalisation_values &&
        read_kalep_record_start(unit, h.normalisation_file, h.normalisation_values,
                                h.normalisation_record, frame, factors)) {
      normalisation = factors[static_cast<std::size_t>(frame - 1)];
      status = kalread_done;
    }
  }
  if (h.error_file_usable) {
    if (read_reals(unit, h.error_file, h.channels, frame, values)) {
      copy_channels(values, n1, n2, sigma);
    } else {
      warn_no_errors(h.error_file);
    }
  }
  return status;
}

void kalwrite(int unit, int nchan, std::span<const double> frame1, std::span<const double> frame2,
              std::span<const double> frame3, std::string_view title1, std::string_view title2,
              std::string& name, int nframes) {
  name = padded_text(name, name_field);
  name.replace(3, 3, "001");
  const std::string data_name = name;
  const auto warn = [](const std::string& file) {
    write_line(console_output_unit, std::string(kalwrite_open_warning) + file);
  };
  OpenSpec data_spec;
  data_spec.status = FileStatus::replace;
  data_spec.access = FileAccess::direct;
  data_spec.form = FileForm::unformatted;
  data_spec.record_length = static_cast<std::size_t>(std::max(0, nchan)) * 4;
  if (open_unit(unit, std::string(significant_part(data_name)), data_spec) != io_success) {
    warn(data_name);
    return;
  }
  const std::array<std::span<const double>, 3> frames = {frame1, frame2, frame3};
  const int stored = std::clamp(nframes, 1, 3);
  for (int f = 0; f < stored; ++f) {
    std::vector<float> values(static_cast<std::size_t>(std::max(0, nchan)), 0.0f);
    const std::span<const double> frame = frames[static_cast<std::size_t>(f)];
    for (std::size_t c = 0; c < values.size() && c < frame.size(); ++c) values[c] = static_cast<float>(frame[c]);
    write_direct(unit, f + 1, kalep_record_bytes(values));
  }
  close_unit(unit);
  name[5] = '0';
  OpenSpec header_spec;
  header_spec.status = FileStatus::replace;
  if (open_unit(unit, std::string(significant_part(name)), header_spec) != io_success) {
    warn(name);
    return;
  }
  write_line(unit, padded_text(title1, 80));
  write_line(unit, padded_text(title2, 80));
  write_formatted(unit, "(10I8)", {nchan, nframes, 0, 0, 0, 0, 0, 0, 0, 0});
  write_line(unit, data_name);
  close_unit(unit);
}

}  // namespace pelmo
