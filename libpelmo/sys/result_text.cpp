// Whole results as one direct-access record of a unit of their own; appended summaries as the
// same, their earlier lines first.
#include "sys/result_text.hpp"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <span>
#include <vector>

#include "sys/command_line.hpp"   // for s_iargc, s_getarg
#include "sys/failure.hpp"        // for fail
#include "sys/file_identity.hpp"  // for input_replaced_by, input_replaced_text
#include "sys/fixed_text.hpp"     // for significant_part
#include "sys/run_inputs.hpp"     // for run_input_at, note_run_input
#include "sys/units.hpp"          // for open_unit, write_direct, write_line, close_unit, say

namespace pelmo {
namespace {

// The first number above the suite's own units that no routine holds.
int free_unit() {
  int unit = 100;
  while (unit_is_open(unit)) ++unit;
  return unit;
}

// Stops the run for a file that could not be made, with the name and the system's reason.
[[noreturn]] void stop_on(const std::string& path, int status) {
  const bool system_error = status > 0 && status < io_unit_not_open;
  fail(cannot_write_caption, path, ": ", system_error ? std::strerror(status) : "write error");
}

// Opens `unit` on `path` under `role` and writes the bytes as its one record; the status of
// the open or the write (the unit is then not connected; a result stops the run instead).
int open_and_write_record(int unit, const std::string& path, std::string_view bytes,
                          FileRole role) {
  OpenSpec spec;
  spec.status = FileStatus::replace;
  spec.role = role;
  if (!bytes.empty()) {
    // One record of the whole text: its bytes go out exactly as given, line ends and all.
    spec.access = FileAccess::direct;
    spec.form = FileForm::unformatted;
    spec.record_length = bytes.size();
  }
  errno = 0;
  if (const int status = open_unit(unit, path, spec); status != io_success) return status;
  if (!bytes.empty()) {
    const int written = write_direct(unit, 1, std::as_bytes(std::span(bytes.data(), bytes.size())));
    if (written != io_success) {
      discard_unit(unit);
      return written;
    }
  }
  return io_success;
}

// Writes the bytes on a unit of their own under `role`; the status of the open, the write or
// the close (a result stops the run instead).
int write_text_record(const std::string& path, std::string_view bytes, FileRole role) {
  const int unit = free_unit();
  if (const int status = open_and_write_record(unit, path, bytes, role); status != io_success)
    return status;
  return close_unit(unit);
}

// The units of a set of results being written; those not yet closed are discarded with their
// temporaries when the set stops.
class OpenResults {
 public:
  OpenResults() = default;
  OpenResults(const OpenResults&) = delete;
  OpenResults& operator=(const OpenResults&) = delete;
  ~OpenResults() {
    for (const int unit : units_) discard_unit(unit);
  }
  void add(int unit) { units_.push_back(unit); }
  // Gives each result its name, in order.
  void close_all() {
    while (!units_.empty()) {
      const int unit = units_.front();
      units_.erase(units_.begin());
      close_unit(unit);
    }
  }

 private:
  std::vector<int> units_;
};

}  // namespace

void write_result_set(const std::vector<ResultBytes>& results) {
  OpenResults open;
  for (const ResultBytes& result : results) {
    const int unit = free_unit();
    const int status = open_and_write_record(unit, result.path, result.bytes, FileRole::result);
    if (status != io_success) stop_on(result.path, status);
    open.add(unit);
    // What the stream still holds reaches the temporary now: a full disk shows here, while
    // no file of the set has taken its name.
    flush_unit(unit);
  }
  open.close_all();
}

void write_result_text(const std::string& path, std::string_view bytes) {
  const int status = write_text_record(path, bytes, FileRole::result);
  if (status != io_success) stop_on(path, status);
}

bool write_whole_text(const std::string& path, std::string_view bytes) {
  // The callers are the desks' and the library's writers with statuses of their own: a name
  // that leads to an input of the run is refused as a failed write, with the reason on the
  // console, and the run goes on.
  if (const std::string input = run_input_at(path); !input.empty()) {
    say(input_replaced_text(path, input));
    return false;
  }
  return write_text_record(path, bytes, FileRole::whole_file) == io_success;
}

bool copy_whole_file(const std::string& from, const std::string& to) {
  std::ifstream file(from, std::ios::binary);
  if (!file) return false;
  note_run_input(from);
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (file.bad()) return false;
  file.close();
  return write_whole_text(to, bytes);
}

void append_result_lines(const std::string& path, const std::vector<std::string>& lines) {
  // The summary is rewritten whole, its earlier lines first, as a result: a full disk leaves
  // the earlier summary as it was (never one cut inside the lines added), and the open refuses
  // a file the run read, as every append does.
  std::string bytes;
  if (std::ifstream earlier(path, std::ios::binary); earlier) {
    bytes.assign(std::istreambuf_iterator<char>(earlier), std::istreambuf_iterator<char>());
    if (earlier.bad()) stop_on(path, errno);
  }
  for (const std::string& line : lines) (bytes += line) += '\n';
  write_result_text(path, bytes);
}

void refuse_command_line_file(const std::string& path) {
  std::vector<std::string> words;
  for (int n = 1; n <= s_iargc(); ++n) words.emplace_back(significant_part(s_getarg(n)));
  if (const std::string input = input_replaced_by(path, words); !input.empty()) {
    fail(input_replaced_text(path, input));
  }
}

}  // namespace pelmo
