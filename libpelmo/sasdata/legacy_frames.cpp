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

// The characters of a file name field of the header (and of the names shown in messages).
constexpr std::size_t name_field = 10;

// What the header file tells.
struct KalepHeader {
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

bool read_header(int unit, const std::string& file, KalepHeader& h) {
  OpenSpec spec;
  spec.status = FileStatus::existing;
  spec.read_only = true;
  if (open_unit(unit, file, spec) != io_success) return false;
  std::string second;
  std::array<int, 10> v{};
  bool ok = read_line(unit, h.title) == io_success && read_line(unit, second) == io_success &&
            read_integers(unit, v) && read_name(unit, h.data_file);
  h.channels = v[0];
  h.frames = v[1];
  if (ok && v[9] != 0) {
    std::array<int, 10> w{};
    ok = read_integers(unit, w) && read_name(unit, h.normalisation_file);
    h.normalisation_in_use = ok;
    h.normalisation_values = w[0];
    h.normalisation_record = w[1];
    if (ok && w[9] != 0) {
      std::array<int, 10> e{};
      ok = read_integers(unit, e) && read_name(unit, h.error_file);
      h.error_file_usable = ok && e[0] == h.channels && e[1] == h.frames;
    }
  }
  close_unit(unit);
  return ok;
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

// Reads record `record` of `count` little-endian 4-byte reals from a direct-access file.
bool read_reals(int unit, const std::string& file, int count, int record,
                std::vector<double>& values) {
  OpenSpec spec;
  spec.status = FileStatus::existing;
  spec.access = FileAccess::direct;
  spec.form = FileForm::unformatted;
  spec.record_length = 4 * static_cast<std::size_t>(count);
  spec.read_only = true;
  if (count < 1 || record < 1 || open_unit(unit, file, spec) != io_success) return false;
  // The count comes from the header: a record the file cannot hold is refused before its
  // buffer is allocated.
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(file, ec);
  if (ec || size / spec.record_length < static_cast<std::uintmax_t>(record)) {
    close_unit(unit);
    return false;
  }
  std::vector<std::byte> bytes(spec.record_length);
  const bool ok = read_direct(unit, record, bytes) == io_success;
  close_unit(unit);
  if (!ok) return false;
  values.resize(static_cast<std::size_t>(count));
  for (std::size_t k = 0; k < values.size(); ++k) {
    std::uint32_t word = 0;
    for (int b = 3; b >= 0; --b) {
      word =
          (word << 8) | std::to_integer<std::uint32_t>(bytes[4 * k + static_cast<std::size_t>(b)]);
    }
    float value = 0;
    std::memcpy(&value, &word, sizeof value);
    values[k] = value;
  }
  return true;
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

int kalread(int unit, std::string& header_name, int n1, int n2, std::span<double> intensity,
            std::span<double> sigma, std::string& title, int& frame, int& frame_count,
            double& normalisation) {
  const bool interactive = frame_count >= 0;
  KalepHeader h;
  // The whole name opens the header (a path longer than the ten characters the suite's names
  // have would otherwise open another file); the messages show its first ten characters.
  while (!read_header(unit, std::string(significant_part(header_name)), h)) {
    h = KalepHeader{};
    header_name = ask_file_name(" KALREAD: error opening or reading header file  ", header_name,
                                " Enter the header file name <XNN000.ext>: ");
  }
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
    if (frame <= h.normalisation_values &&
        read_reals(unit, h.normalisation_file, h.normalisation_values, h.normalisation_record,
                   values)) {
      normalisation = values[static_cast<std::size_t>(frame - 1)];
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

}  // namespace pelmo
