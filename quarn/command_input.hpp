// What feeds the command monitor: the command-line reader (terminal or command file, with the
// echo into the output data file), the command stack and the splitter of a key=value level.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace pelmo::quarn {

// Length of a command line and of a stack entry.
inline constexpr std::size_t command_length = 80;
// Length of one level (word) of a command line: as long as the line, so that a file name
// typed in a command reaches its file whole (a name cut to a shorter level opens another).
inline constexpr std::size_t level_length = command_length;
// The monitor's stack capacity.
inline constexpr int monitor_stack_capacity = 20;

// Statuses of i5rol2.
inline constexpr int command_read = 0;
inline constexpr int command_source_failed = 1;  // the command holds the substitute
inline constexpr int command_input_ended = 2;    // the terminal's input has ended for good

// Statuses of r02cso.
inline constexpr int stack_done = 0;
inline constexpr int stack_now_full = 1;
inline constexpr int stack_empty = 2;
inline constexpr int stack_overflow = -1;
inline constexpr int stack_wrong_action = -2;
inline constexpr int stack_no_capacity = -3;
inline constexpr int stack_entry_cut = -4;
inline constexpr int stack_command_cut = -5;
inline constexpr int stack_zero_length = -10;

// Reads one command (a fixed text of 80 characters) from the read unit: at the terminal after
// the prompt (refused in automatic mode), else from the command file with its echo " ==> ";
// comments from "!#~" on are dropped, the line left-justified. Status 0; 1 when the source is
// used up or failed (message, and the command becomes "EXIT" in automatic mode or
// "CLOSE COMMAND READ" in interactive mode); 2 when the terminal's input has ended (command
// "EXIT", no message). Every command is echoed after " ==> USER-COMMAND: " to an echo unit
// other than the terminal output.
void i5rol2(std::string& command, std::string_view prompt, int read_unit, int echo_unit,
            int operation_mode, int& status);

// One operation on a command stack of `capacity` entries, `count` of them filled (entry 1 the
// bottom): PUSH, POP, READ or CLEAR (the action's beginning, any case). Statuses as above.
void r02cso(std::string& command, std::string_view action, std::span<std::string> stack,
            int capacity, int& count, int& status);

// Splits the text (left-justified in place) into at most two words at blanks and "=": F=name
// and "F name" both give F and name (count 2). Status: the word parser's for the last word,
// -11 for outputs of length 0, -12 for a blank text.
void r02cls2(std::string& text, std::string& first, std::string& second, int& count,
             int& status);

}  // namespace pelmo::quarn
