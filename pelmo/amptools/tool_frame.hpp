// The frame of an amplitude tool: where the answers come from (the terminal, or the command
// file named by the first argument, one record per answer), the pending message that a fatal
// exit writes, the status file <tool>.err, the banner, and the clocks a run reads.
#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sys/command_answers.hpp"  // for CommandAnswers
#include "sys/failure.hpp"          // for Failure
#include "sys/units.hpp"            // for FileStatus

namespace pelmo::amptools {

// Length of the pending message.
inline constexpr std::size_t pending_length = 80;
// Room for a file name answered in a command file (names are used whole).
inline constexpr std::size_t answer_name_length = 256;

// What differs between the tools in the frame.
struct ToolProfile {
  std::string word;                // the program word in capitals, "PAIRAMP"
  std::string status_file;         // "pairamp.err"
  bool full_message = false;       // the message written at its full 80 characters
  bool fatal_on_terminal = false;  // the two fatal lines also written on the terminal
};

// The clock readings of a run; tests set both.
struct ToolClocks {
  std::function<std::string()> stamp;      // the 24-character date and time stamp
  std::function<double(int)> cpu_seconds;  // the stopwatch: mode 0 starts, 1 reads
  // The system clocks (f_date and cpusec).
  static ToolClocks system();
};

// The tool's own fatal exit, with the pending message as its text.
class ToolFatal : public Failure {
 public:
  explicit ToolFatal(const std::string& message) : Failure(message) {}
};

// Prints the banner between two empty lines: a frame of lines of 60 characters around the
// given texts (each at most 56 characters).
void print_banner(std::span<const std::string_view> texts);

class ToolFrame {
 public:
  // Chooses the answer source: with at least one argument the first names the command file,
  // opened as an existing file (failure: the fatal exit with " Error opening command file "
  // and the name).
  explicit ToolFrame(const std::vector<std::string>& arguments);

  bool from_command_file() const { return answers_ && answers_->active(); }
  const std::string& command_file() const { return command_file_; }

  // Sets the pending message (cut at 80 characters).
  void pend(std::string_view message);
  std::string_view pending() const { return pending_; }
  // The fatal exit with the pending message.
  [[noreturn]] void fatal() const;
  [[noreturn]] void fatal(std::string_view message);
  // The fatal exit with the pending message and the lines after the first of the failure's
  // text (the command file's line that was refused).
  [[noreturn]] void fatal_after(const Failure& failure) const;
  // Opens an output file on `unit` with " Error opening output file <name>" pending; an open
  // that fails takes the fatal exit with that message, ": " and the reason.
  void open_output(int unit, const std::string& name, FileStatus status);

  // One answer, with `message` pending. Interactively the dialogue asks (a file name until
  // one is given); from the command file the next record is read, and a missing record or a
  // number that does not read (or, for a real, is not finite) takes the fatal exit.
  std::string file_name(std::string_view prompt, std::string_view extension,
                        std::string_view message);
  int integer(std::string_view prompt, int value, std::string_view message);
  double real(std::string_view prompt, double value, std::string_view message);
  // A text answer of `length` characters (cut or blank-padded); interactively with a default.
  std::string text(std::string_view prompt, std::string_view default_text, std::size_t length,
                   std::string_view message);
  // A yes/no answer: interactively 'Y' or 'N'; from the command file the first character of
  // the record as it stands (a blank for an empty one).
  char letter(std::string_view prompt, char default_letter, std::string_view message);

 private:
  std::unique_ptr<CommandAnswers> answers_;
  std::string command_file_;
  std::string pending_ = std::string(pending_length, ' ');
};

// A step count of a search grid: a negative answer is a bad one, asked again interactively and
// fatal (with `message`) in a command file.
int step_count(ToolFrame& frame, std::string_view prompt, int value, std::string_view message);

// The name of a log the tool writes, asked as file_name asks: a name that leads to an existing
// file whose head is not `start_text` (what the tool writes first in its logs) is some other
// file, refused with the reason: asked again interactively, the fatal exit in a command file.
std::string log_file_name(ToolFrame& frame, std::string_view prompt, std::string_view extension,
                          std::string_view message, std::string_view start_text);

// Runs a tool: every fatal stop, the tool's own or the library's, leaves the status file with
// " <WORD> --E- Fatal error running the program" and the message as free-format lines. The
// tool's own exit writes nothing on the terminal unless its profile says so; the library's
// stops are printed as usual.
void run_tool(const ToolProfile& profile, const std::vector<std::string>& arguments,
              const std::function<void(ToolFrame&)>& body);

}  // namespace pelmo::amptools
