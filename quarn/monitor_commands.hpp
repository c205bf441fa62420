// What the monitor and its commands share: one command being executed, the ways it can end,
// and the commands of the dialogue (HELP, MODE, OPEN, CLOSE, SET, MESSAGE, T-M, TIME, the
// system command and EXIT).
#pragma once

#include <string>
#include <string_view>

#include "quarn/level_text.hpp"
#include "quarn/monitor.hpp"

namespace pelmo::quarn::detail {

// How a command ended.
enum class Outcome {
  finished,         // normally: popped off the stack
  illegal,          // "ILLEGAL COMMAND: ..."
  incomplete,       // a level missing in automatic mode
  data_incomplete,  // the data set lacks an item
  failed,           // "COMMAND ... WAS FAILED TO EXECUTE"
  abandoned,        // the stack is emptied and a new line read
  needs_command,    // `pushed` holds a command to run first; this one runs again after it
  exit_monitor,     // EXIT
};

// One command line being executed.
struct Command {
  DataSet& data;
  UserProblem& problem;
  std::string line;  // the line as read (80 characters)
  Levels words;      // its levels
  std::string pushed;  // the line of a command to run first (Outcome::needs_command)
};

// Shows the help block of a key from the data set's help file.
void show_help(const DataSet& data, std::string_view key);

// Asks a question at the terminal and returns the answer (32 characters, or the given length).
std::string ask_answer(const DataSet& data, std::string_view question, std::string_view default_text,
                       std::size_t length = level_length);

Outcome help_command(Command& c);
Outcome mode_command(Command& c);
Outcome open_close_command(Command& c);
Outcome set_command(Command& c);
Outcome message_command(Command& c);
Outcome terminal_stop_command(Command& c);
Outcome time_command(Command& c);
Outcome system_command(Command& c);
Outcome exit_command(Command& c);

}  // namespace pelmo::quarn::detail
