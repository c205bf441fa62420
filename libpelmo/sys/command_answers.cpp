// Command-file answers through the record layer, and the frame that turns every fatal stop
// into a status file before the program frame prints it.
#include "sys/command_answers.hpp"

#include <algorithm>
#include <filesystem>
#include <limits>

#include "sys/command_line.hpp"  // for getargstr
#include "sys/data_rows.hpp"     // for unusable_value_reason, refusal_at_line
#include "sys/dialogue.hpp"     // for asknam
#include "sys/failure.hpp"      // for Failure, fail
#include "sys/fixed_text.hpp"   // for significant_text, padded_text, trimmed_text, printable_text
#include "sys/format.hpp"       // for read_formatted, read_list_directed
#include "sys/held_name.hpp"    // for hold_fixed_name
#include "sys/status_file.hpp"  // for write_fatal_status
#include "sys/units.hpp"        // for open_unit, close_unit, read_line

namespace pelmo {

std::string status_message_of(std::string_view failure_text) {
  while (!failure_text.empty()) {
    const std::size_t end = failure_text.find('\n');
    std::string_view line = failure_text.substr(0, end);
    if (line.find_first_not_of(' ') != std::string_view::npos) return std::string(line);
    if (end == std::string_view::npos) break;
    failure_text.remove_prefix(end + 1);
  }
  return {};
}

namespace {

// The program the refusal of a held status file names: the one the user ran, by the name it
// was started under (domainlink and chainseed both write linkfit.err, rigidfit and rigidfitcv
// rigidfit.err); the name of the status file before its extension when the run has no name.
std::string refusing_program(const std::string& status_file) {
  const std::string started = significant_text(getargstr(0));
  std::string name = std::filesystem::path(started).filename().string();
  if (!name.empty()) return name;
  name = std::filesystem::path(status_file).filename().string();
  return name.substr(0, name.find('.'));
}

}  // namespace

void run_with_fatal_path(const FatalPath& path, const std::function<void()>& body) {
  // The bench reads the status file by its name: no other run in the folder may write it
  // while this one goes, nor this one's fatal lines over the other's.
  const HeldName status = hold_fixed_name(path.status_file, refusing_program(path.status_file));
  try {
    body();
  } catch (const Failure& failure) {
    // A status file that cannot be written changes nothing: the run stops with status 1.
    write_fatal_status(path.status_file, path.program_word, status_message_of(failure.what()),
                       path.message_width, path.layout);
    throw;
  }
}

CommandAnswers::CommandAnswers(const std::string& file_name, int unit)
    : file_name_(file_name), unit_(unit) {
  OpenSpec spec;
  spec.status = FileStatus::existing;
  spec.read_only = true;
  if (open_unit(unit_, file_name_, spec) != io_success) {
    fail(" Error opening command file ", file_name_);
  }
  active_ = true;
}

CommandAnswers::~CommandAnswers() {
  if (active_) close_unit(unit_);
}

void CommandAnswers::refuse(std::string_view failure_message, const std::string& reason) const {
  fail(failure_message, "\n", detail::refusal_at_line(file_name_, line_, reason));
}

void CommandAnswers::refuse_end(std::string_view failure_message) const {
  if (!active_) fail(failure_message);
  fail(failure_message, "\n",
       detail::refusal_at_line(file_name_, line_ + 1, "the file ends before this answer"));
}

void CommandAnswers::refuse_numbers(std::string_view failure_message,
                                    const std::string& record) const {
  std::string_view written = trimmed_text(record);
  written = written.substr(0, written.find_first_of(" ,\t"));
  // A number beyond the doubles (1e400) does not read; it is named as such.
  if (detail::is_non_finite_word(written)) {
    refuse(failure_message, detail::unusable_value_reason("the value", written,
                                                          std::numeric_limits<double>::infinity()));
  }
  refuse(failure_message,
         "the answer \"" + printable_text(trimmed_text(record)) + "\" does not read");
}

bool CommandAnswers::next_record(std::string& record, std::string_view failure_message) {
  if (!active_ || read_line(unit_, record) != io_success) return false;
  ++line_;
  // Bytes that no text holds (NUL and the controls other than tab, form feed and CR): the
  // file is no command file, and such a record would be taken as a name.
  if (std::any_of(record.begin(), record.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u < 32 && c != '\t' && c != '\f' && c != '\r';
      })) {
    refuse(failure_message, "bytes that are no text: not a command file");
  }
  return true;
}

bool CommandAnswers::next_numbers_record(std::string& record, std::string_view failure_message) {
  // A blank record is read past, as list-directed input reads past it.
  while (next_record(record, failure_message)) {
    if (!trimmed_text(record).empty()) return true;
  }
  return false;
}

std::string CommandAnswers::text(std::size_t length, std::string_view failure_message) {
  std::string record;
  if (length == 0) fail(failure_message);
  if (!next_record(record, failure_message)) refuse_end(failure_message);
  return padded_text(record, length);
}

int CommandAnswers::integer(std::string_view failure_message) {
  int value = 0;
  std::string record;
  if (!next_numbers_record(record, failure_message)) refuse_end(failure_message);
  if (read_list_directed(record, {&value}) != io_success) refuse_numbers(failure_message, record);
  return value;
}

double CommandAnswers::real(std::string_view failure_message) {
  double value = 0.0;
  std::string record;
  if (!next_numbers_record(record, failure_message)) refuse_end(failure_message);
  if (read_list_directed(record, {&value}) != io_success) refuse_numbers(failure_message, record);
  // A number that is not finite or beyond 1e150 answers nothing: the run stops with the
  // caller's message, then the file, the line and the value as written.
  std::string_view written = trimmed_text(record);
  written = written.substr(0, written.find_first_of(" ,\t"));
  if (const std::string reason = detail::unusable_value_reason("the value", written, value);
      !reason.empty()) {
    refuse(failure_message, reason);
  }
  return value;
}

std::pair<int, int> CommandAnswers::two_integers(std::string_view failure_message) {
  std::pair<int, int> values{0, 0};
  std::string record;
  if (!next_numbers_record(record, failure_message)) refuse_end(failure_message);
  if (read_list_directed(record, {&values.first, &values.second}) != io_success) {
    refuse_numbers(failure_message, record);
  }
  return values;
}

std::string name_answer(CommandAnswers& answers, std::size_t length, std::string_view prompt,
                        std::string_view extension, std::string_view failure_message) {
  if (answers.active()) return significant_text(answers.text(length, failure_message));
  std::string name(length, ' ');
  asknam(prompt, extension, name);
  return significant_text(name);
}

}  // namespace pelmo
