// The conversion core of the frame programs. Runs are reported when they overlap the channel
// range (start <= last and end >= first): every run of an unpacked frame lies in the range, so
// a run at its first channel is reported too.
#include "ascii_frames.hpp"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <new>

#include "sys/clock.hpp"       // for datestr
#include "sys/directory.hpp"   // for list_matching_files
#include "sys/failure.hpp"     // for fail
#include "sys/fixed_text.hpp"  // for padded_text, significant_part
#include "sys/format.hpp"      // for format_text, write_formatted
#include "sys/units.hpp"       // for open_unit, write_line

namespace pelmo::frames {

namespace {

bool file_exists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

// Characters 5 and 6 of a name as a two-digit number (a character that is no digit counts 0).
int output_number(const std::string& name) {
  const auto digit = [&](std::size_t i) {
    return i < name.size() && name[i] >= '0' && name[i] <= '9' ? name[i] - '0' : 0;
  };
  return 10 * digit(4) + digit(5);
}

}  // namespace

bool check_channel_range(int& first, int& last, int axis_length) {
  const int first_in = first, last_in = last;
  if (first < 1) first = 1;
  if (last > conversion_channels) last = axis_length;
  if (last < first) {
    first = 1;
    last = axis_length;
  }
  if (first == first_in && last == last_in) return false;
  write_line(console_output_unit, range_changed_warning);
  write_formatted(console_output_unit, "(13x,'First channel : ',i4,8x,'Last channel : ',i4)",
                  {first, last});
  return true;
}

FrameScan scan_frame(std::span<const double> k, std::span<const double> intensity,
                     std::span<const double> errors, int channel_offset, int first, int last) {
  FrameScan scan;
  const std::size_t n = std::min({k.size(), intensity.size(), errors.size()});
  // The open run: its kind (0 none, 1 zero, 2 negative) and first channel.
  int kind = 0, start = 0;
  const auto close_run = [&](int end) {
    if (kind == 0) return;
    if (start <= last && end >= first) scan.runs.push_back({start, end, kind == 2});
    if (kind == 1) scan.zero_run = true;
    kind = 0;
  };
  for (std::size_t i = 0; i < n; ++i) {
    const int channel = static_cast<int>(i) + 1 + channel_offset;
    const double v = intensity[i];
    const int here = v == 0.0 ? 1 : (v < 0.0 ? 2 : 0);
    if (here != kind) {
      close_run(channel - 1);
      kind = here;
      start = channel;
    }
    if (v != 0.0) scan.points.push_back({k[i], v, errors[i]});
  }
  close_run(static_cast<int>(n) + channel_offset);
  return scan;
}

void report_runs(int unit, const FrameScan& scan) {
  for (const IntensityRun& run : scan.runs) {
    if (run.negative) {
      write_formatted(unit, "(a,i4,' ','and channel',i4)",
                      {negative_run_text, run.start, run.end});
    } else {
      write_formatted(unit, "(a,i4,' ','and channel ',i4)", {zero_run_text, run.start, run.end});
    }
  }
  if (scan.zero_run) {
    write_line(unit, std::string(zero_channels_warning) + " " +
                         std::string(zero_channels_warning_end));
  }
}

std::string curve_line1(std::string_view axis_name, std::size_t axis_width,
                        std::string_view data_name, std::size_t data_width,
                        std::string_view date) {
  std::string line = " Angular axis " + padded_text(axis_name, axis_width) + "   Datafile " +
                     padded_text(data_name, data_width);
  line = padded_text(line, curve_header_width);
  line.replace(curve_date_column, 11, padded_text(date, 11));
  return line;
}

std::string curve_header_line(std::string_view text) {
  return padded_text(text, curve_header_width);
}

std::string curve_point_line(const CurvePoint& p) {
  return format_text("(3e14.6)", {p.k, p.intensity, p.error});
}

std::string today_text() {
  std::string date(11, ' ');
  datestr(date);
  return date;
}

std::string numbered_set_name(char letter, int m, std::string_view extension) {
  std::string name(1, letter);
  if (m < 10000) name += '0';
  name += std::to_string(m);
  name += '.';
  name += significant_part(extension);
  return name;
}

std::string name_extension(std::string_view name) {
  const std::size_t point = name.find('.');
  if (point == std::string_view::npos) return std::string(3, ' ');
  return padded_text(name.substr(point + 1), 3);
}

std::optional<std::string> frame_header_of(const std::string& set_name) {
  std::string header = set_name;
  if (header.size() >= 6) header.replace(3, 3, "000");
  if (file_exists(header)) return header;
  try {
    const std::vector<std::string> matches =
        list_matching_files(padded_text(set_name, 6) + ".???");
    for (const std::string& match : matches) {
      if (!file_exists(match)) continue;
      write_line(console_output_unit, std::string(header_replaced_text) + match);
      return match;
    }
  } catch (const std::bad_alloc&) {
    write_line(console_output_unit, out_of_memory_text);
    return std::nullopt;
  }
  // The reader then reports the header it could not open.
  return header;
}

bool open_curve_output(int unit, std::string& name, std::string_view data_name,
                       std::string_view directory) {
  OpenSpec spec;
  spec.status = FileStatus::replace;
  spec.role = FileRole::result;
  for (int number = output_number(name);;) {
    const std::string path =
        directory.empty() ? name : std::string(directory) + "/" + name;
    const bool is_folder = std::filesystem::is_directory(path);
    const int status = is_folder ? io_success : open_unit(unit, path, spec);
    if (!is_folder && status == io_success) return true;
    // A name that stands for no file yet failed for its folder's sake (read-only, full, or
    // gone): every further name would fail alike, so the run stops here naming the file.
    std::error_code ec;
    if (!is_folder && !std::filesystem::exists(path, ec)) {
      fail(cannot_open_output, " ", name, ": ",
           status > 0 && status < io_unit_not_open ? std::strerror(status) : "not created");
    }
    write_line(console_output_unit, std::string(cannot_open_output) + " " + name);
    if (++number > 99 || name.size() < 6) {
      write_line(console_output_unit, std::string(too_many_outputs) + std::string(data_name));
      return false;
    }
    name[4] = static_cast<char>('0' + number / 10);
    name[5] = static_cast<char>('0' + number % 10);
  }
}

}  // namespace pelmo::frames
