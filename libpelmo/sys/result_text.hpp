// Result files written from a text or a byte string made beforehand, and summaries that grow
// run by run: both through the unit table, so that a result takes its name only whole and no
// file the run read is replaced or extended.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pelmo {

// Writes `bytes` as the whole content of the result file `path` (see FileRole::result): the
// file takes its name only once every byte reached it, and an input of the run is never
// replaced; a file that cannot be made or written stops the run with cannot_write_caption, the
// name and the reason.
void write_result_text(const std::string& path, std::string_view bytes);
// One result of a set: its path and the bytes of its whole content.
struct ResultBytes {
  std::string path;
  std::string_view bytes;
};
// Writes the results of a set as write_result_text does, every one of them written whole
// beside its name before any takes its name: a set that cannot be written whole (a full disk,
// a file-size limit) leaves every file of the set as it was and stops the run, naming the
// file and the reason.
void write_result_set(const std::vector<ResultBytes>& results);
// The same as a whole file (see FileRole::whole_file) for a caller that reports a failure
// itself: false, with the old file (or none) left under the name, when it cannot be written
// or when the name leads to an input of the run (the refusal is said on the console).
bool write_whole_text(const std::string& path, std::string_view bytes);
// Copies the bytes of the file `from` as the whole file `to` (see write_whole_text): `from` is
// an input of the run; false, with the old file (or none) left under `to`, when `from` cannot
// be read, `to` cannot be written or `to` leads to an input of the run.
bool copy_whole_file(const std::string& from, const std::string& to);
// Adds `lines` to the end of the file `path` (made when it is missing), each with its line end:
// the file is written again whole, as a result (see write_result_text), so that a write that
// fails stops the run and leaves the earlier file as it was. A file the run read is not
// extended (the suite's refusal naming both files).
void append_result_lines(const std::string& path, const std::vector<std::string>& lines);
// Stops the run, with the suite's refusal naming both files, when `path` leads to a file that
// a word of the command line names: an input the run will read, for a file written before any
// input is read (a summary that records the command line).
void refuse_command_line_file(const std::string& path);

}  // namespace pelmo
