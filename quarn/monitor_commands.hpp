// What the monitor and its commands share: one command being executed, the ways it can end,
// and the commands of the dialogue (HELP, MODE, OPEN, CLOSE, SET, MESSAGE, T-M, TIME, the
// system command and EXIT).
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "quarn/direct_search.hpp"       // for SimplexState
#include "quarn/gradient_minimiser.hpp"  // for GradientMinimiserState
#include "quarn/level_text.hpp"
#include "quarn/monitor.hpp"
#include "quarn/monte_carlo.hpp"         // for MonteCarloState
#include "quarn/objective.hpp"
#include "quarn/sections.hpp"            // for SectionState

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
  rerun,            // `pushed` replaces this line on the stack top and runs at once
  exit_monitor,     // EXIT
};

// The texts of the derivative schemes (status element 8) and local termination modes (9).
inline constexpr std::array<std::string_view, 4> derivative_schemes = {
    "adaptive finite-difference procedure", "fixed forward finite-differences procedure",
    "fixed central finite-differences procedure", "analytically expressed gradient"};
inline constexpr std::array<std::string_view, 6> local_terminations = {
    "exit on argument tolerance",
    "exit on function tolerance",
    "exit on either funct. or arg. tolerance",
    "exit on both funct. and arg. tolerance",
    "exit on single interval reduction step",
    "exit on single successful linear search step"};

// Re-entry markers of the multi-step commands, 0 after every new input line.
enum Marker : std::size_t {
  check_marker, report_marker, evaluate_marker, section_marker, condition_marker, marker_count
};

// What the monitor keeps for its commands across lines: the objective and the minimisers'
// states, the re-entry markers, the remembered settings of METHOD, STEP and the storage file.
struct Session {
  Session(DataSet& data, UserProblem& problem) : objective(data, problem) {}
  Objective objective;
  GradientMinimiserState gradient;
  MonteCarloState monte_carlo;
  SimplexState simplex;
  SectionState section;
  std::array<int, marker_count> markers{};
  int bounds_mode = 0;       // the last simple-bounds usage mode given to METHOD,SB
  double step_size = 1.0;    // STEP's last step
  std::string data_marker;   // set by every SAVE and RECOVER
  double precision = 0;      // the machine's precision found at the monitor's start
};

// One command line being executed.
struct Command {
  DataSet& data;
  UserProblem& problem;
  Session& session;
  std::string line;  // the line as read (80 characters)
  Levels words;      // its levels
  std::string pushed;  // the line of a command to run first (Outcome::needs_command)
  std::string below;   // the line below this one on the stack (blank when it is alone)
  std::string rewritten;  // with needs_command: the line that replaces this one first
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

// The commands of the data set and the minimisers.
Outcome method_command(Command& c);
Outcome problem_command(Command& c);
Outcome load_command(Command& c);
Outcome report_command(Command& c);
Outcome save_command(Command& c);
Outcome recover_command(Command& c);
Outcome step_command(Command& c);
Outcome evaluate_command(Command& c);
Outcome section_command(Command& c);
Outcome reset_command(Command& c);
Outcome run_command(Command& c);
Outcome continue_command(Command& c);
Outcome check_command(Command& c);

// The listed name of test problem 1..19 (50 characters at most).
std::string_view test_problem_name(int code);
// Levels joined with commas, trailing blank levels dropped: the line of a rewritten command.
std::string joined_levels(const Levels& words);
// True in automatic mode.
bool automatic(const DataSet& data);
// A level as an integer; nullopt when it is blank or not an integer.
std::optional<int> level_integer(std::string_view level);
// A level as a real; nullopt when it is blank or not a number.
std::optional<double> level_real(std::string_view level);

}  // namespace pelmo::quarn::detail
