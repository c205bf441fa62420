// The framestack run. Nothing is asked, so a batch file that cannot be used (missing, an
// axis that cannot be read, no data name, a series that ends before it starts) ends the run
// with its message and status 1: trying again with the same values could only repeat it.
#include "framestack.hpp"

#include <optional>
#include <vector>

#include "ascii_frames.hpp"          // for check_channel_range, name_extension, curve_two_pi
#include "frame_conversion.hpp"      // for read_angular_axis, convert_numbered_frame
#include "kalep_sets.hpp"            // for with_file_number
#include "sys/failure.hpp"           // for fail
#include "sys/fixed_text.hpp"        // for padded_text, printable_text, significant_text
#include "sys/format.hpp"            // for read_list_directed, write_list_directed
#include "sys/program_frame.hpp"     // for run_program
#include "sys/units.hpp"             // for open_unit, read_line, write_line
#include "sys/window_services.hpp"   // for mapped_work_path

namespace pelmo::framestack {

namespace {

using namespace pelmo::frames;

constexpr int batch_unit = 4;
constexpr std::size_t name_field = 20;

// The batch file being read: its name and the number of its last line read, for messages.
struct BatchPlace {
  std::string path;
  int line = 0;
};

// Reads one free-format integer line; a blank line leaves the value, a line that is no whole
// number (a real, NaN, an infinity, a word) stops the run naming the file and the line.
bool read_integer_line(BatchPlace& place, int& value) {
  std::string line;
  if (read_line(batch_unit, line) != io_success) return false;
  ++place.line;
  if (trimmed_text(line).empty()) return true;
  int read = value;
  if (read_list_directed(line, {&read}) != io_success) {
    close_unit(batch_unit);
    fail(not_a_count, place.path, ", line ", place.line, ": ", printable_text(line));
  }
  value = read;
  return true;
}

bool read_name_line(BatchPlace& place, std::string& name) {
  std::string line;
  if (read_line(batch_unit, line) != io_success) return false;
  ++place.line;
  name = significant_text(padded_text(line, name_field));
  return true;
}

}  // namespace

BatchFile read_batch_file(const std::string& path) {
  OpenSpec spec;
  spec.status = FileStatus::existing;
  spec.read_only = true;
  if (open_unit(batch_unit, path, spec) != io_success) {
    fail(std::string(missing_batch_file) + path);
  }
  BatchFile batch;
  // Each read stops at the end of the file; what follows keeps its value.
  BatchPlace place{path};
  (void)(read_name_line(place, batch.axis_name) && read_integer_line(place, batch.first) &&
         read_integer_line(place, batch.last) && read_name_line(place, batch.data_name) &&
         read_integer_line(place, batch.last_file) && read_integer_line(place, batch.increment));
  close_unit(batch_unit);
  return batch;
}

void run_framestack(const std::string& batch_path) {
  write_conversion_start();
  const BatchFile batch =
      read_batch_file(batch_path.empty() ? mapped_work_path(default_batch_file) : batch_path);
  write_list_directed(console_output_unit,
                      {significant_text(batch.data_name), batch.last_file, batch.increment});
  std::vector<int> frames_averaged;
  const std::string axis_header = with_file_number(batch.axis_name, "000");
  bool header_failed = false;
  const std::optional<AngularAxis> axis = read_angular_axis(axis_header, {.announce = true},
                                                            header_failed);
  if (!axis) fail(wrong_data_file);
  write_line(console_output_unit, "");
  int first = batch.first, last = batch.last;
  check_channel_range(first, last, axis->length);
  const auto value_at = [&](int c) {
    const auto at = static_cast<std::size_t>(c - 1);
    return at < axis->values.size() ? axis->values[at] : 0.0;
  };
  write_list_directed(console_output_unit,
                      {"Npt=", last - first + 1, "Nmax=", last, "Nmin=", first});
  write_list_directed(console_output_unit,
                      {"S(Nmin)", value_at(first), "S(Nmax)", value_at(last)});
  ConversionJob job;
  job.axis_name = significant_text(axis_header);
  job.first = first;
  job.last = last;
  for (int c = first; c <= last; ++c) job.k.push_back(value_at(c) * curve_two_pi);
  job.reader = {.announce = true, .frames_averaged = &frames_averaged};
  job.stack = true;
  job.data_name = batch.data_name;
  if (job.data_name.empty() || job.data_name[0] == ' ') fail(blank_data_name);
  job.letter = job.data_name[0];
  job.extension = name_extension(job.data_name);
  const int first_number = data_name_number(job.data_name);
  const long long last_number =
      names_series(job.data_name) ? 1000LL * batch.last_file : first_number;
  if (last_number < first_number) fail(series_below_first);
  if (last_number > largest_set_number) fail(series_beyond_names, batch.last_file);
  for (int m = first_number; m <= static_cast<int>(last_number); m += 1000) {
    if (!convert_numbered_frame(job, m, m % 1000 + 1)) break;
  }
  end_conversion_run();
}

}  // namespace pelmo::framestack
