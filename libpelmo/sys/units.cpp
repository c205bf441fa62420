// The unit table: console units (5, 6 and codes <= 0) and the files connected to other numbers,
// with Fortran's record rules: a sequential write makes its record the last of the file,
// unformatted records carry 4-byte little-endian byte counts before and after (gfortran's
// layout), direct-access records sit at (n - 1) * record length, and backspace steps over one
// record of either form.
#include "sys/units.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "sys/failure.hpp"        // for fail (a log or result that cannot be written)
#include "sys/file_identity.hpp"  // for foreign_link_reason, input_replaced_text
#include "sys/fresh_file.hpp"     // for open_fresh_file, open_temporary_beside
#include "sys/run_cleanup.hpp"  // for remove_on_interrupt
#include "sys/run_inputs.hpp"   // for note_run_input, refuse_replacing_run_input, run_files_noted

namespace pelmo {

namespace {

struct ConsoleStreams {
  std::istream* in = &std::cin;
  std::ostream* out = &std::cout;
  std::ostream* err = &std::cerr;
};

ConsoleStreams& console_streams() {
  static ConsoleStreams streams;
  return streams;
}

enum class LastOperation { none, read, write };

struct UnitFile {
  std::string path;        // the name the unit was connected to
  std::string temporary;   // a result's bytes until its close; empty when written in place
  std::string final_name;  // what the temporary becomes (the path, or the file a link names)
  OpenSpec spec;
  std::fstream stream;
  bool record_open = false;  // a formatted record written without advance
  LastOperation last = LastOperation::none;
  bool hit_end = false;           // the last read met the end of the file
  bool wrote = false;             // a record was written since the open
  int failed_write = io_success;  // the first failed write of a whole file, else io_success
  bool read_here = false;         // a record was read: writes on this unit update the file
  bool made_here = false;         // the open made the file under its name
  unsigned long inputs_seen = 0;  // run_files_noted() when a write last asked about the inputs
  CleanupTicket cleanup = 0;      // the temporary, scratch file or new log an interrupt removes

  UnitFile() = default;
  UnitFile(const UnitFile&) = delete;
  UnitFile& operator=(const UnitFile&) = delete;
  // A result that never reached its close (a fatal stop, an exception, the end of the
  // process) leaves no temporary behind.
  ~UnitFile() {
    forget_on_interrupt(cleanup);
    if (temporary.empty()) return;
    stream.close();
    std::error_code ec;
    std::filesystem::remove(temporary, ec);
  }
  // The file the stream writes.
  const std::string& written_path() const { return temporary.empty() ? path : temporary; }
  // True when a failed write must stop the run.
  bool stops_on_failure() const {
    return spec.role == FileRole::log || spec.role == FileRole::result;
  }
};

// The window thread and the program thread both use the table: every routine over it holds
// this lock for its whole work. It is recursive, as the routines call one another (an open
// closes the unit first, a result's lines are opened, written and closed). The console is
// never read or written under it: a window program's console waits for the other thread,
// which may itself be waiting for the table.
[[nodiscard]] std::unique_lock<std::recursive_mutex> lock_unit_table() {
  static std::recursive_mutex table_lock;
  return std::unique_lock(table_lock);
}

std::map<int, std::unique_ptr<UnitFile>>& unit_table() {
  static std::map<int, std::unique_ptr<UnitFile>> table;
  return table;
}

UnitFile* find_unit(int unit) {
  auto it = unit_table().find(unit);
  return it == unit_table().end() ? nullptr : it->second.get();
}

bool is_console(int unit) {
  return unit == console_input_unit || unit == console_output_unit || unit <= 0;
}

int last_error_or(int fallback) { return errno != 0 ? errno : fallback; }

// A scratch unit opened without a name: a fresh file in the temporary directory.
std::string open_scratch_file(int unit, std::fstream& stream) {
  std::error_code ec;
  const auto dir = std::filesystem::temp_directory_path(ec);
  if (ec) return {};
  return open_fresh_file(dir, "pelmo_scratch_" + std::to_string(unit) + "_", "", stream);
}

// Appends the bytes of the file `from` to `to`; false when a read or a write failed.
bool copy_bytes(const std::string& from, std::fstream& to) {
  std::ifstream in(from, std::ios::binary);
  if (!in) return false;
  std::array<char, 65536> buffer;
  while (in.read(buffer.data(), buffer.size()) || in.gcount() > 0) {
    to.write(buffer.data(), in.gcount());
    if (!to) return false;
  }
  to.flush();
  return !in.bad() && to.good();
}

// Where a result opened under `path` is renamed at its close: the path itself, or the file a
// symbolic link names (the link stays); empty when the result must be written in place, as
// for a device such as /dev/full, whose name must never be replaced by a file.
std::string final_name_of_result(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path target = path;
  if (fs::is_symlink(target, ec)) {
    target = fs::canonical(target, ec);
    if (ec) return {};
  }
  const fs::file_status status = fs::status(target, ec);
  if (fs::exists(status) && !fs::is_regular_file(status)) return {};
  return target.string();
}

// The system's reason for a failed write, from its status.
std::string write_failure_reason(int status) {
  if (status > 0 && status < io_unit_not_open) return std::strerror(status);
  return "write error";
}

// Stops the run for a log or result unit that could not be written: the unit is disconnected
// (a result's temporary removed) and the Failure names the file and the system's reason.
// A log that this run made and that never got a byte (the disk was full from its first line)
// goes as well: an empty log would pass for a run that wrote nothing.
[[noreturn]] void stop_writing(int unit, int status) {
  const UnitFile& file = *find_unit(unit);
  const std::string name = file.path;
  const std::string caption = file.spec.failure_caption;
  const bool new_log = file.spec.role == FileRole::log && file.temporary.empty() && file.made_here;
  unit_table().erase(unit);
  std::error_code ec;
  if (new_log && std::filesystem::is_regular_file(name, ec) &&
      std::filesystem::file_size(name, ec) == 0 && !ec) {
    std::filesystem::remove(name, ec);
  }
  fail(caption, name, ": ", write_failure_reason(status));
}

// The first file of the run that could not be written whole while its caller was told by a
// status (a plain or whole file), and the reason: the run ends with it unless it stops first.
struct UnwrittenFile {
  std::string path;
  int status = io_success;
};

UnwrittenFile& first_unwritten_file() {
  static UnwrittenFile first;
  return first;
}

// The results that closed while a ResultsHeld lives, their temporaries waiting for their names.
struct HeldResult {
  std::string path;        // the name the unit was connected to
  std::string temporary;   // the whole bytes
  std::string final_name;  // what the temporary becomes
  bool updates_input = false;
  CleanupTicket cleanup = 0;
};

struct ResultHolds {
  int depth = 0;
  std::vector<HeldResult> results;
};

ResultHolds& result_holds() {
  static ResultHolds holds;
  return holds;
}

// Removes the temporaries of held results (a run that stops, or a refusal at the publish).
void discard_held(std::vector<HeldResult>& results) noexcept {
  for (HeldResult& held : results) {
    std::error_code ec;
    std::filesystem::remove(held.temporary, ec);
    forget_on_interrupt(held.cleanup);
  }
  results.clear();
}

// The status of a write on a unit; a failure on a log or result stops the run, any other is
// kept for the end of the run.
int checked_write(int unit, UnitFile& file, int status) {
  if (status == io_success) return status;
  if (file.stops_on_failure()) stop_writing(unit, status);
  if (file.failed_write == io_success) file.failed_write = status;
  if (first_unwritten_file().path.empty()) first_unwritten_file() = {file.path, status};
  return status;
}

// Prepares the stream for reading: the pending record of a "$" write is ended first, and a
// switch from writing needs a seek.
void begin_read(UnitFile& file) {
  if (file.last == LastOperation::write) {
    if (file.record_open) {
      file.stream.put('\n');
      file.record_open = false;
    }
    file.stream.flush();
    file.stream.seekg(file.stream.tellp());
  }
  file.last = LastOperation::read;
  file.hit_end = false;
  // The first read makes the file an input of the run (a result's temporary is not one).
  if (!file.read_here && file.temporary.empty()) note_run_input(file.path);
  file.read_here = true;
}

// Stops the run before a write of a unit that would change an input of the run: the first
// write, and for a file written in place (a log, an append) every write after a file became an
// input or was named since the unit last asked, so that a log sent by a link into a file the
// run reads only later stops there. A unit that read its own file first updates it on purpose.
// A file cut by its first write in place is the run's own from then on.
void refuse_write_over_input(UnitFile& file) {
  if (file.read_here || file.spec.updates_input) return;
  if (file.wrote && !file.temporary.empty()) return;
  const unsigned long noted = run_files_noted();
  if (file.wrote && noted == file.inputs_seen) return;
  file.inputs_seen = noted;
  refuse_replacing_run_input(file.temporary.empty() ? file.path : file.final_name, file.path);
  if (!file.wrote && file.temporary.empty() && file.spec.position == FilePosition::rewind) {
    note_run_output(file.path);
  }
}

// Stops the run, before a result takes its name, when that name now leads to an input of the
// run (a file read or named after the result was opened, or a link planted meanwhile): the
// result's temporary goes and the file under the name stays as it was.
void refuse_publishing_over_input(int unit, const UnitFile& file) {
  if (file.spec.updates_input) return;
  std::string input = run_input_at(file.path);
  if (input.empty() && file.final_name != file.path) {
    input = run_input_at(file.final_name, file.path);
  }
  if (input.empty()) return;
  const std::string text = input_replaced_text(file.path, input);
  unit_table().erase(unit);
  fail(text);
}

// True when a unit other than `self` is connected to `path`: a file two units share is
// written in place, as each unit must see what the other wrote.
bool shared_with_another_unit(const std::string& path, const UnitFile* self) {
  for (const auto& [number, other] : unit_table()) {
    if (other.get() != self && (other->path == path || other->final_name == path)) return true;
  }
  return false;
}

// A plain file that an "unknown" open kept, and whose first record is written at its start
// with nothing read, is rewritten whole: from that write on it is written beside its name, so
// that the earlier file stays until the new one is whole, as for a file that its open empties.
void write_kept_file_beside(UnitFile& file) {
  const OpenSpec& spec = file.spec;
  if (spec.role != FileRole::plain || spec.status != FileStatus::unknown || spec.read_only ||
      spec.updates_input || spec.access != FileAccess::sequential ||
      spec.position != FilePosition::rewind) {
    return;
  }
  if (file.wrote || file.read_here || !file.temporary.empty() ||
      file.last != LastOperation::none || file.stream.tellp() != 0) {
    return;
  }
  const std::string final_name = final_name_of_result(file.path);
  if (final_name.empty() || shared_with_another_unit(file.path, &file)) return;
  std::fstream beside;
  const std::string temporary = open_temporary_beside(final_name, beside);
  if (temporary.empty()) return;  // a folder where no new file may be made: in place
  file.stream.close();
  file.stream = std::move(beside);
  file.temporary = temporary;
  file.final_name = final_name;
  forget_on_interrupt(file.cleanup);
  file.cleanup = remove_on_interrupt(file.temporary);
}

// Prepares the stream for a sequential write: a write makes its record the last one, so a
// file that goes on past the current position is cut there.
int begin_write(UnitFile& file, bool sequential) {
  refuse_write_over_input(file);
  if (file.last == LastOperation::write) return io_success;
  if (sequential) write_kept_file_beside(file);
  file.stream.clear();
  const std::streamoff at = file.last == LastOperation::read
                                ? static_cast<std::streamoff>(file.stream.tellg())
                                : static_cast<std::streamoff>(file.stream.tellp());
  if (sequential) {
    file.stream.seekg(0, std::ios::end);
    const std::streamoff size = file.stream.tellg();
    if (at >= 0 && at < size) {
      file.stream.flush();
      std::error_code ec;
      std::filesystem::resize_file(file.written_path(), static_cast<std::uintmax_t>(at), ec);
      if (ec) return ec.value();
    }
  }
  file.stream.seekp(at);
  file.last = LastOperation::write;
  return file.stream.good() ? io_success : io_bad_record;
}

void put_count(std::ostream& out, std::uint32_t n) {
  const char bytes[4] = {static_cast<char>(n & 0xff), static_cast<char>((n >> 8) & 0xff),
                         static_cast<char>((n >> 16) & 0xff), static_cast<char>(n >> 24)};
  out.write(bytes, 4);
}

bool get_count(std::istream& in, std::uint32_t& n) {
  unsigned char bytes[4];
  if (!in.read(reinterpret_cast<char*>(bytes), 4)) return false;
  n = std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 | std::uint32_t(bytes[2]) << 16 |
      std::uint32_t(bytes[3]) << 24;
  return true;
}

// Steps back over one formatted record: to just after the line end before the one that ends
// the record at the current position (or to the start of the file).
void backspace_formatted(std::fstream& stream, std::streamoff at) {
  if (at <= 0) return;
  std::streamoff scan = at - 1;  // the line end of the record to step over
  std::array<char, 4096> chunk;
  while (scan > 0) {
    const std::streamoff from = std::max<std::streamoff>(0, scan - 4096);
    const auto length = static_cast<std::size_t>(scan - from);
    stream.seekg(from);
    stream.read(chunk.data(), static_cast<std::streamsize>(length));
    for (std::size_t i = length; i-- > 0;) {
      if (chunk[i] == '\n') {
        stream.clear();
        stream.seekg(from + static_cast<std::streamoff>(i) + 1);
        return;
      }
    }
    scan = from;
  }
  stream.clear();
  stream.seekg(0);
}

// Names the files an answer names (see note_named_file): the answer without its comment, and
// each of its words, quotes taken off. Long lines are data, not answers.
void note_answer_names(std::string_view answer) {
  constexpr std::size_t longest_answer = 4096;
  constexpr int most_words = 8;
  if (answer.size() > longest_answer) return;
  answer = answer.substr(0, answer.find('!'));
  const auto bare = [](std::string_view word) {
    const std::size_t first = word.find_first_not_of(" \t,'\"");
    if (first == std::string_view::npos) return std::string();
    const std::size_t last = word.find_last_not_of(" \t,'\"\r");
    return std::string(word.substr(first, last - first + 1));
  };
  const std::string whole = bare(answer);
  if (whole.empty()) return;
  note_named_file(whole);
  if (whole.find_first_of(" \t,") == std::string::npos) return;
  std::size_t at = 0;
  for (int n = 0; n < most_words && at < answer.size(); ++n) {
    const std::size_t start = answer.find_first_not_of(" \t,", at);
    if (start == std::string_view::npos) break;
    const std::size_t end = std::min(answer.find_first_of(" \t,", start), answer.size());
    note_named_file(bare(answer.substr(start, end - start)));
    at = end;
  }
}

}  // namespace

std::istream& console_in() { return *console_streams().in; }
std::ostream& console_out() { return *console_streams().out; }
std::ostream& console_err() { return *console_streams().err; }

ConsoleRedirect::ConsoleRedirect(std::istream& in, std::ostream& out)
    : ConsoleRedirect(in, out, *console_streams().err) {}

ConsoleRedirect::ConsoleRedirect(std::istream& in, std::ostream& out, std::ostream& err)
    : saved_in_(console_streams().in),
      saved_out_(console_streams().out),
      saved_err_(console_streams().err) {
  console_streams() = {&in, &out, &err};
}

ConsoleRedirect::~ConsoleRedirect() {
  console_streams() = {saved_in_, saved_out_, saved_err_};
}

int open_unit(int unit, const std::string& path, const OpenSpec& spec) {
  auto table_guard = lock_unit_table();
  close_unit(unit);
  namespace fs = std::filesystem;
  auto file = std::make_unique<UnitFile>();
  file->spec = spec;
  if (spec.status == FileStatus::scratch && path.empty()) {
    file->path = open_scratch_file(unit, file->stream);
    if (file->path.empty()) return last_error_or(io_file_missing);
    file->cleanup = remove_on_interrupt(file->path);
    note_run_output(file->path);
    unit_table()[unit] = std::move(file);
    return io_success;
  }
  file->path = path;
  // A link that another user planted in a shared folder is never followed.
  if (!spec.read_only) refuse_foreign_link(path, spec.failure_caption);
  std::error_code ec;
  const bool exists = fs::exists(file->path, ec);
  if (spec.status == FileStatus::existing && !exists) return io_file_missing;
  if (spec.status == FileStatus::fresh && exists) return io_file_exists;
  if (spec.read_only && !exists) return io_file_missing;
  if (spec.access == FileAccess::direct && spec.record_length == 0) return io_wrong_access;
  const bool truncate = spec.status == FileStatus::replace || spec.status == FileStatus::scratch;
  // An open that empties a file, or adds to its end, must not change an input of the run (a
  // log appended to the answers it reads); other opens are asked at their first write (see
  // begin_write).
  const bool appends = spec.position == FilePosition::append;
  if (!spec.read_only && (truncate || appends) && exists && !spec.updates_input) {
    refuse_replacing_run_input(file->path);
  }

  // A plain file that the open empties or makes is written beside as a whole file too: a run
  // whose write fails leaves the earlier file as it was, never a cut one.
  // (So is a plain sequential file that an "unknown" open makes; one that it keeps is written
  // beside from its first write, see write_kept_file_beside.)
  const bool made_by_unknown_open = spec.status == FileStatus::unknown && !exists &&
                                    spec.access == FileAccess::sequential;
  const bool written_anew = spec.role == FileRole::plain &&
                            (spec.status == FileStatus::replace ||
                             spec.status == FileStatus::fresh || made_by_unknown_open) &&
                            !shared_with_another_unit(path, nullptr);
  const bool beside =
      spec.role == FileRole::result || spec.role == FileRole::whole_file || written_anew;
  if (beside && !spec.read_only && spec.status != FileStatus::scratch &&
      spec.position == FilePosition::rewind) {
    file->final_name = final_name_of_result(file->path);
    if (!file->final_name.empty()) {
      file->temporary = open_temporary_beside(file->final_name, file->stream);
      // A folder where no new file may be made: the result is written in place, as before.
      if (file->temporary.empty()) file->stream = std::fstream();
      file->cleanup = remove_on_interrupt(file->temporary);
    }
  }
  std::ios::openmode mode = std::ios::in | std::ios::binary;
  if (!spec.read_only) mode |= std::ios::out;
  if (!spec.read_only && (truncate || !exists)) mode |= std::ios::trunc;
  errno = 0;
  if (!file->stream.is_open()) file->stream.open(file->path, mode);
  if (!file->stream.is_open() && exists && !spec.read_only && !truncate && errno == EACCES) {
    // A file we may only read is connected for reading, as Fortran does without ACTION=.
    errno = 0;
    file->stream.open(file->path, std::ios::in | std::ios::binary);
    file->spec.read_only = true;
  }
  if (!file->stream.is_open()) return last_error_or(io_file_missing);
  if (!exists && !file->spec.read_only) {
    // A file the run made is its own: reading it back makes no input, and a log that is still
    // empty when an interrupt ends the run goes with it.
    note_run_output(file->path);
    file->made_here = file->temporary.empty();
    if (spec.role == FileRole::log && file->temporary.empty()) {
      file->cleanup = remove_on_interrupt(file->path, InterruptCleanup::remove_if_empty);
    }
  }
  if (spec.position == FilePosition::append) {
    file->stream.seekp(0, std::ios::end);
    file->stream.seekg(0, std::ios::end);
    file->last = LastOperation::write;
  }
  unit_table()[unit] = std::move(file);
  return io_success;
}

int close_unit(int unit, bool remove) {
  auto table_guard = lock_unit_table();
  auto it = unit_table().find(unit);
  if (it == unit_table().end()) return io_success;
  UnitFile& file = *it->second;
  // What is still buffered reaches the file here: a full disk shows in the flush or the
  // close, and the caller learns of it.
  // (A read that met the end of the file leaves eof and fail set, not bad: those are cleared.)
  errno = 0;
  if (file.record_open) file.stream << '\n';
  const bool write_failed = file.stream.bad();
  file.stream.clear();
  if (!file.spec.read_only) file.stream.flush();
  file.stream.close();
  int status = write_failed || file.stream.fail() ? last_error_or(io_bad_record) : io_success;
  // A whole file that missed a record is not whole: it goes, and the close says so.
  if (status == io_success && !file.temporary.empty()) status = file.failed_write;
  const bool scratch = file.spec.status == FileStatus::scratch;
  if (remove || scratch) {
    const std::string path = file.written_path();
    unit_table().erase(it);
    // A device (a result written in place on /dev/full) is never deleted.
    std::error_code ec;
    if (!std::filesystem::exists(path, ec) || std::filesystem::is_regular_file(path, ec)) {
      std::filesystem::remove(path, ec);
    }
    return io_success;
  }
  if (status != io_success) {
    checked_write(unit, file, status);  // a log or result stops the run here
    unit_table().erase(it);
    return status;
  }
  if (!file.temporary.empty()) {
    std::error_code ec;
    // "unknown" keeps an existing file that no write has cut.
    const bool keep_old = !file.wrote && file.spec.status == FileStatus::unknown &&
                          std::filesystem::exists(file.final_name, ec);
    if (!keep_old && result_holds().depth > 0) {
      // Held: the name is given at the publish of the hold.
      result_holds().results.push_back(
          {file.path, file.temporary, file.final_name, file.spec.updates_input, file.cleanup});
      file.cleanup = 0;
      file.temporary.clear();
    } else if (!keep_old) {
      refuse_publishing_over_input(unit, file);
      std::filesystem::rename(file.temporary, file.final_name, ec);
      if (ec) stop_writing(unit, ec.value());
      file.temporary.clear();
      note_run_output(file.final_name);
    }
  }
  unit_table().erase(it);
  return status;
}

void publish_unit(int unit) {
  auto table_guard = lock_unit_table();
  UnitFile* file = find_unit(unit);
  if (!file) return;
  flush_unit(unit);
  if (file->temporary.empty()) return;
  refuse_publishing_over_input(unit, *file);
  // The published bytes go on in a fresh temporary, so that a later part that is cut short
  // never stands under the name either.
  std::fstream next_stream;
  const std::string next = open_temporary_beside(file->final_name, next_stream);
  if (next.empty()) stop_writing(unit, last_error_or(io_bad_record));
  errno = 0;
  const bool copied = copy_bytes(file->temporary, next_stream);
  std::error_code ec;
  if (copied) std::filesystem::rename(file->temporary, file->final_name, ec);
  if (!copied || ec) {
    const int error = ec ? ec.value() : last_error_or(io_bad_record);
    next_stream.close();
    std::filesystem::remove(next, ec);
    stop_writing(unit, error);
  }
  note_run_output(file->final_name);
  forget_on_interrupt(file->cleanup);
  file->cleanup = remove_on_interrupt(next);
  file->stream.close();
  file->stream = std::move(next_stream);
  file->temporary = next;
  file->stream.seekp(0, std::ios::end);
  file->stream.seekg(0, std::ios::end);
  file->last = LastOperation::write;
}

void close_all_units() {
  auto table_guard = lock_unit_table();
  while (!unit_table().empty()) close_unit(unit_table().begin()->first);
}

void write_result_lines(const std::string& path, const std::vector<std::string>& lines) {
  auto table_guard = lock_unit_table();
  // The first number above the suite's own units that no routine holds.
  int unit = 100;
  while (find_unit(unit)) ++unit;
  OpenSpec spec;
  spec.status = FileStatus::replace;
  spec.role = FileRole::result;
  errno = 0;
  if (const int status = open_unit(unit, path, spec); status != io_success) {
    fail(cannot_write_caption, path, ": ", write_failure_reason(status));
  }
  for (const std::string& line : lines) write_line(unit, line);
  close_unit(unit);
}

ResultsHeld::ResultsHeld() {
  auto table_guard = lock_unit_table();
  ++result_holds().depth;
}

ResultsHeld::~ResultsHeld() {
  if (published_) return;
  auto table_guard = lock_unit_table();
  if (--result_holds().depth == 0) discard_held(result_holds().results);
}

void ResultsHeld::publish() {
  auto table_guard = lock_unit_table();
  if (published_) return;
  published_ = true;
  if (--result_holds().depth > 0) return;
  std::vector<HeldResult> results = std::move(result_holds().results);
  result_holds().results.clear();
  // Every name is asked first: one that leads to an input of the run now keeps all of them
  // from being given.
  for (const HeldResult& held : results) {
    if (held.updates_input) continue;
    std::string input = run_input_at(held.path);
    if (input.empty() && held.final_name != held.path) {
      input = run_input_at(held.final_name, held.path);
    }
    if (input.empty()) continue;
    const std::string text = input_replaced_text(held.path, input);
    discard_held(results);
    fail(text);
  }
  for (std::size_t k = 0; k < results.size(); ++k) {
    const HeldResult& held = results[k];
    std::error_code ec;
    std::filesystem::rename(held.temporary, held.final_name, ec);
    if (ec) {
      const std::string text =
          cannot_write_caption + held.path + ": " + write_failure_reason(ec.value());
      std::vector<HeldResult> rest(results.begin() + static_cast<std::ptrdiff_t>(k), results.end());
      discard_held(rest);
      fail(text);
    }
    forget_on_interrupt(held.cleanup);
    note_run_output(held.final_name);
  }
}

std::string open_failure_reason(int status) {
  switch (status) {
    case io_file_exists: return "the file exists and is opened as new";
    case io_file_missing: return "no such file";
    case io_wrong_access: return "the file cannot be opened so";
    default: return write_failure_reason(status);
  }
}

std::string unwritten_file_text() {
  auto table_guard = lock_unit_table();
  const UnwrittenFile& first = first_unwritten_file();
  if (first.path.empty()) return {};
  return cannot_write_caption + first.path + ": " + write_failure_reason(first.status);
}

void stop_if_a_file_was_not_written() {
  if (std::string text = unwritten_file_text(); !text.empty()) throw Failure(text);
}

void forget_unwritten_files() {
  auto table_guard = lock_unit_table();
  first_unwritten_file() = {};
}

void discard_unit(int unit) noexcept {
  auto table_guard = lock_unit_table();
  unit_table().erase(unit);
}

void discard_open_units() {
  auto table_guard = lock_unit_table();
  unit_table().clear();
}

void close_log_units() {
  auto table_guard = lock_unit_table();
  std::vector<int> logs;
  for (const auto& [unit, file] : unit_table()) {
    // A plain file keeps what reached it at the end of the input, as it did when written in
    // place: one written beside takes its name here.
    if (file->spec.role == FileRole::log || file->spec.role == FileRole::plain) {
      logs.push_back(unit);
    }
  }
  for (const int unit : logs) close_unit(unit);
}

bool unit_is_open(int unit) {
  auto table_guard = lock_unit_table();
  return is_console(unit) || find_unit(unit) != nullptr;
}

std::string unit_file_name(int unit) {
  auto table_guard = lock_unit_table();
  const UnitFile* file = find_unit(unit);
  return file ? file->path : std::string();
}

int read_line(int unit, std::string& line) {
  auto table_guard = lock_unit_table();
  line.clear();
  std::istream* in = nullptr;
  if (UnitFile* file = find_unit(unit)) {
    if (file->spec.form != FileForm::formatted || file->spec.access != FileAccess::sequential) {
      return io_wrong_access;
    }
    begin_read(*file);
    in = &file->stream;
  } else if (is_console(unit)) {
    table_guard.unlock();
    in = &console_in();
  } else {
    return io_unit_not_open;
  }
  errno = 0;
  if (!std::getline(*in, line)) {
    if (in->eof() && line.empty()) {
      in->clear(std::ios::eofbit);
      // Only a file unit, read under the lock, records the end it met.
      if (table_guard.owns_lock()) find_unit(unit)->hit_end = true;
      return io_end_of_file;
    }
    if (!in->eof()) return last_error_or(io_bad_record);
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (in == &console_in()) note_answer_names(line);
  return io_success;
}

namespace {

// The offset of the end of a stream that stands at from, left there; -1 for a stream that
// cannot seek (a pipe), which is then left as it was rather than failed.
std::streamoff end_offset(std::fstream& in, std::streamoff from) {
  if (from < 0) return -1;
  in.seekg(0, std::ios::end);
  const std::streamoff to = in.tellg();
  in.clear();
  in.seekg(from);
  return to;
}

// The descriptor of the file a stream buffer reads (libstdc++ keeps it in a protected member),
// for reading parts of the file side by side.
struct DescriptorOf : std::filebuf {
  static int of([[maybe_unused]] std::filebuf& buffer) {
#ifdef __GLIBCXX__
    return (buffer.*(&DescriptorOf::_M_file)).fd();
#else
    return -1;  // the block is then read by one thread
#endif
  }
};

// Reads the count bytes of the file at offset into out in `parts` parts of a team of threads;
// the bytes read before the first part that came short (the file shortened meanwhile, or an
// error, which the stream then meets again).
std::size_t read_in_parts(int descriptor, char* out, std::size_t count, std::streamoff offset,
                          int parts) {
  std::vector<std::size_t> begins(static_cast<std::size_t>(parts) + 1),
      got(static_cast<std::size_t>(parts));
  for (int k = 0; k <= parts; ++k)
    begins[static_cast<std::size_t>(k)] =
        count / static_cast<std::size_t>(parts) * static_cast<std::size_t>(k);
  begins.back() = count;
#pragma omp parallel for num_threads(parts) schedule(static)
  for (int k = 0; k < parts; ++k) {
    const std::size_t first = begins[static_cast<std::size_t>(k)],
                      last = begins[static_cast<std::size_t>(k) + 1];
    std::size_t at = first;
    while (at < last) {
      const ssize_t n =
          pread(descriptor, out + at, last - at, offset + static_cast<std::streamoff>(at));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      at += static_cast<std::size_t>(n);
    }
    got[static_cast<std::size_t>(k)] = at - first;
  }
  std::size_t taken = 0;
  for (int k = 0; k < parts; ++k) {
    taken += got[static_cast<std::size_t>(k)];
    if (got[static_cast<std::size_t>(k)] <
        begins[static_cast<std::size_t>(k) + 1] - begins[static_cast<std::size_t>(k)])
      break;
  }
  return taken;
}

}  // namespace

int read_remaining_records(int unit, std::string& block, int threads) {
  auto table_guard = lock_unit_table();
  UnitFile* file = find_unit(unit);
  if (!file || file->spec.form != FileForm::formatted ||
      file->spec.access != FileAccess::sequential) {
    block.clear();
    return file || is_console(unit) ? io_wrong_access : io_unit_not_open;
  }
  begin_read(*file);
  errno = 0;
  std::fstream& in = file->stream;
  // The size known now is read at once; whatever follows (a file still growing) in pieces.
  // The block is sized without being emptied first, so a buffer that a caller keeps from
  // read to read is not cleared again each time.
  const std::streamoff from = in.tellg();
  const std::streamoff to = end_offset(in, from);
  std::size_t taken = 0;
  if (from >= 0 && to > from) {
    block.resize(static_cast<std::size_t>(to - from));
    constexpr std::size_t part_bytes = std::size_t{512} << 10;
    const int parts = static_cast<int>(std::min<std::size_t>(
        static_cast<std::size_t>(std::max(threads, 1)), block.size() / part_bytes));
    const int descriptor = parts > 1 ? DescriptorOf::of(*in.rdbuf()) : -1;
    if (descriptor >= 0) {
      taken = read_in_parts(descriptor, block.data(), block.size(), from, parts);
      in.seekg(from + static_cast<std::streamoff>(taken));
    } else {
      in.read(block.data(), static_cast<std::streamsize>(block.size()));
      taken = static_cast<std::size_t>(in.gcount());
    }
  }
  block.resize(taken);
  char piece[1 << 16];
  while (in.good()) {
    in.read(piece, sizeof piece);
    block.append(piece, static_cast<std::size_t>(in.gcount()));
  }
  if (in.bad()) return last_error_or(io_bad_record);
  in.clear();
  return io_success;
}

int unread_bytes(int unit, std::size_t count) {
  auto table_guard = lock_unit_table();
  UnitFile* file = find_unit(unit);
  if (!file) return is_console(unit) ? io_wrong_access : io_unit_not_open;
  if (file->last != LastOperation::read) return io_wrong_access;
  std::fstream& in = file->stream;
  in.clear();
  const std::streamoff at = in.tellg();
  if (at < 0 || static_cast<std::streamoff>(count) > at) return io_bad_record;
  in.seekg(at - static_cast<std::streamoff>(count));
  file->hit_end = false;
  return in.good() ? io_success : last_error_or(io_bad_record);
}

int write_line(int unit, std::string_view text, bool advance) {
  auto table_guard = lock_unit_table();
  std::ostream* out = nullptr;
  UnitFile* file = find_unit(unit);
  if (file) {
    if (file->spec.form != FileForm::formatted || file->spec.access != FileAccess::sequential) {
      return io_wrong_access;
    }
    if (file->spec.read_only) return io_wrong_access;
    const int status = checked_write(unit, *file, begin_write(*file, true));
    if (status != io_success) return status;
    out = &file->stream;
  } else if (is_console(unit)) {
    table_guard.unlock();
    out = &console_out();
  } else {
    return io_unit_not_open;
  }
  errno = 0;
  out->write(text.data(), static_cast<std::streamsize>(text.size()));
  if (advance) {
    out->put('\n');
  } else {
    out->flush();
  }
  if (!file) return out->good() ? io_success : last_error_or(io_bad_record);
  file->record_open = !advance;
  file->wrote = true;
  return checked_write(unit, *file, out->good() ? io_success : last_error_or(io_bad_record));
}

int flush_unit(int unit) {
  auto table_guard = lock_unit_table();
  UnitFile* file = find_unit(unit);
  if (!file) {
    if (!is_console(unit)) return io_unit_not_open;
    table_guard.unlock();
    console_out().flush();
    return io_success;
  }
  errno = 0;
  file->stream.flush();
  return checked_write(unit, *file,
                       file->stream.good() ? io_success : last_error_or(io_bad_record));
}

int rewind_unit(int unit) {
  auto table_guard = lock_unit_table();
  UnitFile* file = find_unit(unit);
  if (!file) return is_console(unit) ? io_success : io_unit_not_open;
  if (file->record_open) {
    file->stream.put('\n');
    file->record_open = false;
  }
  file->stream.flush();
  file->stream.clear();
  file->stream.seekg(0);
  file->stream.seekp(0);
  file->last = LastOperation::none;
  file->hit_end = false;
  return file->stream.good() ? io_success : last_error_or(io_bad_record);
}

int backspace_unit(int unit) {
  auto table_guard = lock_unit_table();
  UnitFile* file = find_unit(unit);
  if (!file) return is_console(unit) ? io_wrong_access : io_unit_not_open;
  if (file->spec.access != FileAccess::sequential) return io_wrong_access;
  if (file->record_open) {
    file->stream.put('\n');
    file->record_open = false;
  }
  file->stream.flush();
  file->stream.clear();
  if (file->hit_end) {
    // After the end of the file was met, backspace steps back over that end only.
    file->hit_end = false;
    file->stream.seekg(0, std::ios::end);
    file->stream.seekp(0, std::ios::end);
    file->last = LastOperation::none;
    return io_success;
  }
  std::streamoff at = file->last == LastOperation::write
                          ? static_cast<std::streamoff>(file->stream.tellp())
                          : static_cast<std::streamoff>(file->stream.tellg());
  if (at < 0) return io_bad_record;
  if (file->spec.form == FileForm::formatted) {
    backspace_formatted(file->stream, at);
  } else if (at >= 4) {
    // The count after the record tells how far back its leading count stands.
    file->stream.seekg(at - 4);
    std::uint32_t n = 0;
    if (!get_count(file->stream, n)) return io_bad_record;
    const std::streamoff start = at - 8 - static_cast<std::streamoff>(n);
    if (start < 0) return io_bad_record;
    file->stream.seekg(start);
  } else {
    file->stream.seekg(0);
  }
  file->stream.seekp(file->stream.tellg());
  file->last = LastOperation::none;
  return file->stream.good() ? io_success : last_error_or(io_bad_record);
}

int write_unformatted(int unit, std::span<const std::byte> record) {
  auto table_guard = lock_unit_table();
  UnitFile* file = find_unit(unit);
  if (!file) return io_unit_not_open;
  if (file->spec.form != FileForm::unformatted || file->spec.access != FileAccess::sequential ||
      file->spec.read_only) {
    return io_wrong_access;
  }
  // Counts are 32-bit: a record must stay below 2 GiB (gfortran would split it).
  if (record.size() > 0x7fffffffu) return io_bad_record;
  const int status = checked_write(unit, *file, begin_write(*file, true));
  if (status != io_success) return status;
  const auto n = static_cast<std::uint32_t>(record.size());
  errno = 0;
  put_count(file->stream, n);
  file->stream.write(reinterpret_cast<const char*>(record.data()),
                     static_cast<std::streamsize>(record.size()));
  put_count(file->stream, n);
  file->wrote = true;
  return checked_write(unit, *file,
                       file->stream.good() ? io_success : last_error_or(io_bad_record));
}

int read_unformatted(int unit, std::vector<std::byte>& record) {
  auto table_guard = lock_unit_table();
  record.clear();
  UnitFile* file = find_unit(unit);
  if (!file) return io_unit_not_open;
  if (file->spec.form != FileForm::unformatted || file->spec.access != FileAccess::sequential) {
    return io_wrong_access;
  }
  begin_read(*file);
  std::uint32_t n = 0;
  if (!get_count(file->stream, n)) {
    const bool at_end = file->stream.eof() && file->stream.gcount() == 0;
    file->stream.clear();
    file->hit_end = at_end;
    return at_end ? io_end_of_file : io_bad_record;
  }
  if (n > 0x7fffffffu) return io_bad_record;  // a split record of gfortran: not ours
  // The count comes from the file: the record grows as its bytes arrive, so a count larger
  // than what the file holds costs no more memory than the file.
  bool complete = true;
  for (std::size_t have = 0; have < n && complete;) {
    const std::size_t piece = std::min<std::size_t>(n - have, std::size_t{1} << 20);
    record.resize(have + piece);
    file->stream.read(reinterpret_cast<char*>(record.data() + have),
                      static_cast<std::streamsize>(piece));
    complete = static_cast<bool>(file->stream);
    have += piece;
  }
  std::uint32_t trailing = 0;
  if (!complete || !get_count(file->stream, trailing) || trailing != n) {
    file->stream.clear();
    record.clear();
    return io_bad_record;
  }
  return io_success;
}

int write_direct(int unit, int record_number, std::span<const std::byte> record) {
  auto table_guard = lock_unit_table();
  UnitFile* file = find_unit(unit);
  if (!file) return io_unit_not_open;
  if (file->spec.access != FileAccess::direct || file->spec.read_only) return io_wrong_access;
  const std::size_t length = file->spec.record_length;
  if (record_number < 1 || record.size() > length) return io_bad_record;
  refuse_write_over_input(*file);
  file->stream.clear();
  file->stream.seekp(static_cast<std::streamoff>(record_number - 1) *
                     static_cast<std::streamoff>(length));
  errno = 0;
  file->stream.write(reinterpret_cast<const char*>(record.data()),
                     static_cast<std::streamsize>(record.size()));
  for (std::size_t i = record.size(); i < length; ++i) file->stream.put('\0');
  file->last = LastOperation::write;
  file->wrote = true;
  return checked_write(unit, *file,
                       file->stream.good() ? io_success : last_error_or(io_bad_record));
}

int read_direct(int unit, int record_number, std::span<std::byte> record) {
  auto table_guard = lock_unit_table();
  UnitFile* file = find_unit(unit);
  if (!file) return io_unit_not_open;
  if (file->spec.access != FileAccess::direct) return io_wrong_access;
  const std::size_t length = file->spec.record_length;
  if (record_number < 1 || record.size() > length) return io_bad_record;
  if (file->last == LastOperation::write) file->stream.flush();
  file->stream.clear();
  if (!file->read_here && file->temporary.empty()) note_run_input(file->path);
  file->read_here = true;
  file->last = LastOperation::read;
  // The whole record must be in the file; a record past the end reads as end of file.
  const auto start =
      static_cast<std::streamoff>(record_number - 1) * static_cast<std::streamoff>(length);
  file->stream.seekg(0, std::ios::end);
  const std::streamoff size = file->stream.tellg();
  if (size < 0 || start > size - static_cast<std::streamoff>(length)) {
    file->stream.clear();
    return io_end_of_file;
  }
  file->stream.seekg(start);
  file->stream.read(reinterpret_cast<char*>(record.data()),
                    static_cast<std::streamsize>(record.size()));
  if (file->stream.gcount() != static_cast<std::streamsize>(record.size())) {
    file->stream.clear();
    return io_end_of_file;
  }
  return io_success;
}

}  // namespace pelmo
