// File units: the numbered channels the suite's routines read and write. Units 5 and 6 (and any
// code <= 0) are the console, input and output; other numbers are files that a routine opens,
// uses and closes. Formatted sequential records are text lines; unformatted sequential records
// are framed by 4-byte little-endian byte counts before and after; direct-access records have a
// fixed length. A unit opened as a log or a result stops the run when its file cannot be
// written, and a result takes its name only once it is whole (FileRole).
#pragma once

#include <cstddef>
#include <iosfwd>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pelmo {

// The console units of the system block.
inline constexpr int console_input_unit = 5;
inline constexpr int console_output_unit = 6;

// Input/output status of the unit routines: 0 success, io_end_of_file at the end of a file,
// a positive value for an error (the errno of a failed system call, or one of the codes below).
inline constexpr int io_success = 0;
inline constexpr int io_end_of_file = -1;
inline constexpr int io_unit_not_open = 1001;
inline constexpr int io_wrong_access = 1002;
inline constexpr int io_bad_record = 1003;
inline constexpr int io_file_missing = 1004;
inline constexpr int io_file_exists = 1005;

// The console input stream behind unit 5; tests redirect it.
std::istream& console_in();
// The console output stream behind unit 6; tests redirect it.
std::ostream& console_out();
// The console error stream; tests redirect it.
std::ostream& console_err();

// Puts other streams behind the console for its lifetime (tests replay answer files this way).
class ConsoleRedirect {
 public:
  ConsoleRedirect(std::istream& in, std::ostream& out);
  ConsoleRedirect(std::istream& in, std::ostream& out, std::ostream& err);
  ~ConsoleRedirect();
  ConsoleRedirect(const ConsoleRedirect&) = delete;
  ConsoleRedirect& operator=(const ConsoleRedirect&) = delete;

 private:
  std::istream* saved_in_;
  std::ostream* saved_out_;
  std::ostream* saved_err_;
};

// Fortran's STATUS= of an open: "old", "unknown", "new", "replace", "scratch".
enum class FileStatus { existing, unknown, fresh, replace, scratch };
// Sequential records, or direct access by record number.
enum class FileAccess { sequential, direct };
// Text lines, or binary records.
enum class FileForm { formatted, unformatted };
// Where a sequential unit starts: at its first record or after its last.
enum class FilePosition { rewind, append };

// What a written file is to the run. A plain file reports a failed write as a status (and the
// run ends with status 1 all the same, see unwritten_file_text); one that its open empties or
// makes ("replace", "new") is written beside its name and renamed as a whole file is. A log
// grows in place, but a failed write, flush or close stops the run (a Failure naming the file).
// A result is written beside its name under a temporary one in the same folder and takes its
// name at a successful close; a failure stops the run and the temporary goes, so a result that
// could not be written whole never stands under its name. (A result opened for appending, or
// whose name is not a regular file, such as /dev/full, is written in place like a log.)
// A whole file is written beside and renamed like a result, but a failure stays a status for
// the caller (the library writers whose statuses are fixed): the temporary goes at the close.
enum class FileRole { plain, log, result, whole_file };

// The start of the fatal message for a log or result file that could not be written; the
// file name, ": " and the system's reason follow.
inline constexpr const char* cannot_write_caption = " --F- Cannot write the file ";

// How a unit is connected (Fortran's open specifiers, and the file's role).
struct OpenSpec {
  FileStatus status = FileStatus::unknown;
  FileAccess access = FileAccess::sequential;
  FileForm form = FileForm::formatted;
  std::size_t record_length = 0;  // bytes, for direct access
  FilePosition position = FilePosition::rewind;
  bool read_only = false;
  FileRole role = FileRole::plain;
  // The file is written as the new state of a file the run read, on purpose (a detector set
  // reduced or resized in place): the refusal to replace an input of the run lets it pass.
  bool updates_input = false;
  // The start of the message that stops the run when a log or result cannot be written.
  const char* failure_caption = cannot_write_caption;
};

// Connects a unit number to a file; status as above (io_file_missing for "existing" or a
// read-only open when the file is absent, io_file_exists for "new" when it is there). "unknown"
// keeps an existing file (a first sequential write then cuts it), "replace" and "scratch"
// empty it; a scratch unit with an empty path gets a temporary file; scratch files go at close.
// A file that may only be read is connected read-only. Direct access needs a record length.
int open_unit(int unit, const std::string& path, const OpenSpec& spec = {});
// Why an open failed, from its status: the system's reason, or what the suite's own codes mean
// ("the file exists and is opened as new" for io_file_exists, "no such file" ...).
std::string open_failure_reason(int status);
// Disconnects a unit; with remove the file is deleted. Closing a unit that is not open is fine.
// A log or result whose last records cannot be written stops the run (see FileRole); a result
// takes its name here, or is discarded when it is removed.
int close_unit(int unit, bool remove = false);
// Disconnects a unit without a word, as a run that stops must: a result not yet closed goes
// with its temporary, any other file keeps what reached it. For destructors and cleanups.
void discard_unit(int unit) noexcept;
// Writes lines as a result file on a unit of its own (see FileRole): the file takes its name
// only when every line reached it; a file that cannot be made or written stops the run with
// cannot_write_caption, the name and the reason.
void write_result_lines(const std::string& path, const std::vector<std::string>& lines);
// The message that ends a run one of whose files could not be written whole although its
// caller went on (a failed write, flush or close of a plain or whole file, whose failures are
// statuses): cannot_write_caption, the first such file, ": " and the system's reason; empty
// when every file of the run was written.
std::string unwritten_file_text();
// Stops the run with unwritten_file_text when one of its files could not be written: the
// frame at the end of every run, and a status file before it says the run ended normally.
void stop_if_a_file_was_not_written();
// Forgets the files that could not be written, as a run starts.
void forget_unwritten_files();
// Gives a result, as written so far, its name and keeps the unit connected: what follows
// reaches the name at the next publish or at the close (a program that adds to one result
// job by job publishes each finished job). A failure stops the run; other units: a flush.
void publish_unit(int unit);
// Holds the names of the results (and whole files) that close while it lives: each keeps its
// temporary and takes its name at publish(), with the guard of that moment, so that a file the
// dialogue names only later (the data of a fit, asked after the model's files are written) is
// guarded too: a name that then leads to an input of the run stops the run with the suite's
// refusal, and the results still held go. Without a publish (a run that stops) they all go.
// Holds may nest: the outermost publish gives the names.
class ResultsHeld {
 public:
  ResultsHeld();
  ~ResultsHeld();
  ResultsHeld(const ResultsHeld&) = delete;
  ResultsHeld& operator=(const ResultsHeld&) = delete;
  void publish();

 private:
  bool published_ = false;
};
// Closes every unit still connected, as a normal end of the run does; a log or result that
// cannot be written whole stops the run.
void close_all_units();
// Disconnects every unit after a run ended early: each result not yet closed is discarded, so
// neither its temporary nor a part of it stays.
void discard_open_units();
// Closes every log unit and every plain file still connected, as a normal end does: a log whose
// last records cannot be written stops the run (a run that ends at the end of its input keeps
// its logs whole, and its plain files as written so far).
void close_log_units();
// True for the console units and for units connected to a file.
bool unit_is_open(int unit);
// The file name a unit is connected to (empty for the console or a closed unit).
std::string unit_file_name(int unit);

// Reads one formatted record (the line without its end; a trailing CR is dropped); units 5, 6
// and codes <= 0 read the console input.
int read_line(int unit, std::string& line);
// Reads the formatted records of a file unit from its read position to the end as one block,
// with their line ends as stored, for a reader that splits them in place; the unit is left at
// the end of the file. Up to `threads` threads read parts of a large file side by side.
// io_wrong_access for the console and for other kinds of unit.
int read_remaining_records(int unit, std::string& block, int threads = 1);
// Steps the read position of a file unit back by count bytes, for a reader that took a block
// with read_remaining_records and stopped before its end: the next read starts where it stopped.
int unread_bytes(int unit, std::size_t count);
// Writes one formatted record; without advance the record stays open (the "$" of a format).
// A sequential write makes its record the last of the file. Units 5, 6 and codes <= 0 write
// the console output.
int write_line(int unit, std::string_view text, bool advance = true);
// Writes one line on the console.
inline void say(std::string_view text) { write_line(console_output_unit, text); }
// Sends what a unit holds in its buffer to the file (or the console).
int flush_unit(int unit);

// Moves a unit to its first record (the console: nothing to do).
int rewind_unit(int unit);
// Steps a sequential unit back over one record, formatted or unformatted. After a read met the
// end of the file it steps back over that end only (Fortran's endfile record).
int backspace_unit(int unit);

// Writes one unformatted sequential record: byte count, bytes, byte count (4-byte little endian).
int write_unformatted(int unit, std::span<const std::byte> record);
// Reads one unformatted record; io_bad_record when its two counts disagree.
int read_unformatted(int unit, std::vector<std::byte>& record);

// Writes direct-access record n (from 1); a record shorter than the record length is padded
// with zero bytes, a longer one is refused (io_bad_record).
int write_direct(int unit, int record_number, std::span<const std::byte> record);
// Reads the first record.size() bytes of record n; io_end_of_file when record n lies (wholly
// or partly) past the end of the file.
int read_direct(int unit, int record_number, std::span<std::byte> record);

}  // namespace pelmo
