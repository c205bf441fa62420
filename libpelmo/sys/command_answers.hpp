// Runs driven by a command file, and the fatal path with its status file. The refinement
// programs (rigidfit, domainlink) and the amplitude tools take an optional command file as
// their first argument: its records answer some questions in a fixed order, one record per
// answer, and any answer that cannot be read or is refused ends the run. Every fatal stop of
// such a program, its own or the library's, leaves the status file the model bench watches.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "sys/status_file.hpp"  // for FatalLayout

namespace pelmo {

// How a program reports a fatal stop in its status file: the word of the status line
// ("RigidFit", "LinkFit"), the file (rigidfit.err, linkfit.err) and the width the message is
// cut to (80, 160).
struct FatalPath {
  std::string program_word;
  std::string status_file;
  std::size_t message_width = 80;
  FatalLayout layout{};  // the amplitude tools write their lines in free format
};

// Unit a command file is read on, unless the program names another.
inline constexpr int command_file_unit = 41;

// Runs the body, holding the status file's name for it (hold_fixed_name: a second run in the
// folder stops with "another domainlink run is using linkfit.err in this folder: wait for it to
// end, or run in another folder", naming the program run, and leaves the file alone). A fatal
// stop inside it (a Failure, thrown by the program or the library) first creates or replaces
// the status file with " <word> --E- Fatal error running the program" and the first line of
// the message, then goes on to the program frame, which prints the message and exits 1. End of
// input and a normal end leave the status file alone.
void run_with_fatal_path(const FatalPath& path, const std::function<void()>& body);

// The answers of a command file, read in order, one record each: a name as the whole record,
// numbers in free format (blanks or commas; a blank record is read past as list-directed input
// does). A record that is missing or does not read ends the run with the caller's message.
class CommandAnswers {
 public:
  // No command file: the program asks every question on standard input.
  CommandAnswers() = default;
  // Opens the command file; one that cannot be opened ends the run with " Error opening
  // command file " and the name.
  explicit CommandAnswers(const std::string& file_name, int unit = command_file_unit);
  ~CommandAnswers();
  CommandAnswers(const CommandAnswers&) = delete;
  CommandAnswers& operator=(const CommandAnswers&) = delete;

  // True when the answers come from a command file.
  bool active() const { return active_; }
  // The command file's name as given (empty without one).
  const std::string& file_name() const { return file_name_; }

  // The next record as a fixed text of `length` characters (cut or blank-padded).
  std::string text(std::size_t length, std::string_view failure_message);
  // A record that is missing or does not read ends the run with the message and a line naming
  // the file, the line and the answer as written.
  // One integer from the next record.
  int integer(std::string_view failure_message);
  // One real from the next record; one that is not finite or beyond 1e150 ends the run with
  // the message and the file, the line and the value.
  double real(std::string_view failure_message);
  // Two integers from the next record.
  std::pair<int, int> two_integers(std::string_view failure_message);

 private:
  // The next record (false at the end or without a file), counted; the next record that is
  // not blank, for the numbers. A record of bytes that are no text ends the run (refuse).
  bool next_record(std::string& record, std::string_view failure_message);
  // The stops: the message, then the file, the line and why (the value as written).
  [[noreturn]] void refuse(std::string_view failure_message, const std::string& reason) const;
  [[noreturn]] void refuse_end(std::string_view failure_message) const;
  [[noreturn]] void refuse_numbers(std::string_view failure_message,
                                   const std::string& record) const;
  bool next_numbers_record(std::string& record, std::string_view failure_message);

  std::string file_name_;
  int unit_ = command_file_unit;
  bool active_ = false;
  std::size_t line_ = 0;  // records read so far
};

// A file name of up to `length` characters: the whole next record of the command file when
// one is active, else asked with its default extension; without its trailing blanks.
std::string name_answer(CommandAnswers& answers, std::size_t length, std::string_view prompt,
                        std::string_view extension, std::string_view failure_message);

// The message that goes into the status file: the first line of a stop's text with something
// on it (library stops write their record on a second line).
std::string status_message_of(std::string_view failure_text);

}  // namespace pelmo
