// The command reader, the command stack and the key=value splitter.
#include "quarn/command_input.hpp"

#include <algorithm>
#include <array>
#include <cctype>

#include "quarn/level_text.hpp"  // for begins_with
#include "sys/dialogue.hpp"     // for i05ask
#include "sys/fixed_text.hpp"   // for trimmed_text, padded_text, assign_fixed
#include "sys/line_input.hpp"   // for i05rsl
#include "sys/messages.hpp"     // for i05mes, z01err1
#include "sys/sysinf.hpp"       // for sysinf
#include "sys/units.hpp"        // for console units, write_line
#include "sys/word_parser.hpp"  // for r02tnw

namespace pelmo::quarn {

namespace {

constexpr std::string_view not_a_disc_file = "I5ROL2 -E- COMMAND SOURCE IS NOT A DISC-FILE!";
constexpr std::string_view end_of_command_file = "I5ROL2 -W- END OF COMMAND FILE!";
constexpr std::string_view read_from_file_error = "I5ROL2 -E- READ-FROM-FILE ERROR";
constexpr std::string_view command_comments = "!#~";
constexpr std::string_view file_echo = " ==> ";
constexpr std::string_view output_echo = " ==> USER-COMMAND: ";
constexpr std::string_view automatic_substitute = "EXIT";
constexpr std::string_view interactive_substitute = "CLOSE COMMAND READ";

constexpr std::string_view zero_capacity = "R02CSO ---E- Zero stack length dimensioned.";
constexpr std::string_view zero_entry = "R02CSO ---E- Zero size of \"stack\" variable.";
constexpr std::string_view zero_command = "R02CSO ---E- Zero size of \"command\" variable.";
constexpr std::string_view entry_cut =
    "R02CSO ---E- Unsufficient LENGTH( stack ), input string truncated.";
constexpr std::string_view overflow = "R02CSO ---E- Command stack overflow.";
constexpr std::string_view empty = "R02CSO ---W- Command stack is empty.";
constexpr std::string_view beyond = "R02CSO ---W- Exceeded # of stack elements.";
constexpr std::string_view command_cut =
    "R02CSO ---E- Unsufficient LENGTH( command ), stack value truncated.";
// Left open at the quote: r02cso appends the trimmed action and the closing quote.
constexpr std::string_view wrong_action = "R02CSO ---E- Wrong stack action: \"";

constexpr std::string_view zero_word_length = "R02CLS2 --E- Zero word length dimensioned.";
constexpr std::string_view fatal_error = "R02CLS2 --E- A fatal error encountered.";

// Unit the reader treats as the terminal. An inUnit of 0 or less in the system block counts as not
// set and gives the console unit.
int terminal_input_unit() {
  const int unit = sysinf().inUnit;
  return unit > 0 ? unit : console_input_unit;
}
int terminal_output_unit() {
  const int unit = sysinf().outUnit;
  return unit > 0 ? unit : console_output_unit;
}

}  // namespace

// Each failure of the source only sets message; the block after the reading then turns a non-empty
// message into the printed text, the substitute command and status 1. A normal read leaves message
// empty and skips that block.
void i5rol2(std::string& command, std::string_view prompt, int read_unit, int echo_unit,
            int operation_mode, int& status) {
  // The caller's string length is the width of the result and is kept; an empty string is first
  // widened to 80 blanks.
  const std::size_t width = command.empty() ? command_length : command.size();
  command.assign(width, ' ');
  status = command_read;
  const bool from_terminal = read_unit == terminal_input_unit();
  std::string_view message;
  std::string line(command_length, ' ');
  // In automatic mode nobody is there to answer a prompt, so a read unit equal to the terminal is
  // refused before anything is read.
  if (from_terminal && operation_mode != 0) {
    message = not_a_disc_file;
  } else {
    if (from_terminal) i05ask(prompt, 0);
    int length = 0, read_status = 0;
    i05rsl(read_unit, line, length, command_comments, read_status);
    if (read_status == 1 && from_terminal) {
      // The terminal has nothing more to give: the dialogue ends as after EXIT.
      assign_fixed(command, automatic_substitute);
      status = command_input_ended;
      return;
    }
    // Reached only for a command file, since the terminal's end has already returned above,
    // without a message and without an echo to the output unit.
    if (read_status == 1) {
      message = end_of_command_file;
    } else if (read_status < 0) {
      z01err1("I5ROL2", read_status);
      message = read_from_file_error;
    } else {
      std::string_view text = trimmed_text(line);
      // A blank line is still a successful read: the command stays blank, status stays 0, and the
      // echo shows one blank after the arrow.
      if (text.empty()) text = " ";
      // At the terminal the user has already seen what was typed, so only file lines are echoed,
      // and only in interactive mode.
      if (!from_terminal && operation_mode == 0)
        write_line(terminal_output_unit(), std::string(file_echo) + printable_text(text));
      assign_fixed(command, text);
    }
  }
  if (!message.empty()) {
    i05mes(message);
    // The substitute lets the caller carry on with a valid command: automatic mode gets the one
    // that ends the run, interactive mode the one that closes the command file.
    assign_fixed(command, operation_mode != 0 ? automatic_substitute : interactive_substitute);
    status = command_source_failed;
  }
  // Substitutes are echoed as well as commands read. The console unit is tested separately because
  // outUnit may name another unit, and 0 or a negative echo unit turns the echo off.
  if (echo_unit != terminal_output_unit() && echo_unit > 0 && echo_unit != console_output_unit)
    write_line(echo_unit, std::string(output_echo) + printable_text(significant_part(command)));
}

// The size checks come before the action is looked at, so even CLEAR needs a command of non-zero
// length. The caller owns count and the entries; count is checked against capacity, not against
// the span, so the span must hold at least capacity entries.
void r02cso(std::string& command, std::string_view action, std::span<std::string> stack,
            int capacity, int& count, int& status) {
  std::string_view message;
  if (capacity <= 0) {
    status = stack_no_capacity;
    message = zero_capacity;
  } else if (stack.empty() || stack.front().empty()) {
    status = stack_zero_length;
    message = zero_entry;
  } else if (command.empty()) {
    status = stack_zero_length;
    message = zero_command;
  } else if (begins_with(action, "PUSH")) {
    if (count >= capacity) {
      status = stack_overflow;
      message = overflow;
    } else {
      // The old count is the index of the next free entry, so it is used before the increment:
      // with count 3 the text goes to stack[3], the fourth entry, and count becomes 4.
      std::string& entry = stack[static_cast<std::size_t>(count)];
      ++count;
      const std::string_view text = trimmed_text(command);
      status = stack_done;
      // Text too long for the entry is still pushed, cut to the entry's length.
      if (text.size() > entry.size()) {
        status = stack_entry_cut;
        message = entry_cut;
      }
      assign_fixed(entry, text);
      // The push that fills the last place succeeds and says so: with capacity 20 the twentieth
      // returns stack_now_full, and a twenty-first is refused as overflow. This status takes
      // precedence over stack_entry_cut, whose message is still printed.
      if (count == capacity) status = stack_now_full;
    }
  } else if (begins_with(action, "POP") || begins_with(action, "READ")) {
    if (count <= 0) {
      command.assign(command.size(), ' ');
      status = stack_empty;
      // POP and READ of an empty stack also blank the command, so the caller cannot run its old
      // contents again.
      message = empty;
    } else if (count > capacity) {
      command.assign(command.size(), ' ');
      status = stack_overflow;
      message = beyond;
    } else {
      std::string& top = stack[static_cast<std::size_t>(count - 1)];
      status = stack_done;
      // The comparison uses the significant length, so an 80-character entry holding only EXIT
      // fits a 16-character command without a warning.
      if (significant_length(top) > command.size()) {
        status = stack_command_cut;
        message = command_cut;
      }
      assign_fixed(command, top);
      // READ leaves the entry in place for another read. POP removes it even when the command was
      // cut.
      if (begins_with(action, "POP")) {
        top.assign(top.size(), ' ');
        --count;
      }
    }
  } else if (begins_with(action, "CLEAR")) {
    count = 0;
    // Entries are blanked, not emptied: a first entry of length 0 would make the next call fail
    // with stack_zero_length. The loop stops at the shorter of capacity and span.
    for (int i = 0; i < capacity && i < static_cast<int>(stack.size()); ++i)
      stack[static_cast<std::size_t>(i)].assign(stack[static_cast<std::size_t>(i)].size(), ' ');
    status = stack_done;
  } else {
    status = stack_wrong_action;
    // Printed here, not through message: message is only a view and would outlive the string built
    // for this text.
    i05mes(std::string(wrong_action) + std::string(trimmed_text(action)) + "\".");
    return;
  }
  if (!message.empty()) i05mes(message);
}

// Two calls of the word parser share save and length, so the second goes on where the first
// stopped. For F=name the first word is F, the second name, and count is 2.
void r02cls2(std::string& text, std::string& first, std::string& second, int& count,
             int& status) {
  count = 0;
  if (first.empty() || second.empty()) {
    i05mes(zero_word_length);
    status = -11;
    return;
  }
  // Blanking both outputs first means that second reads as blank whenever only one word is found.
  first.assign(first.size(), ' ');
  second.assign(second.size(), ' ');
  status = 0;
  assign_fixed(text, trimmed_text(text));
  if (significant_length(text) == 0) {
    status = -12;
    return;
  }
  std::array<int, 9> save{1};
  int length = 0;
  r02tnw(text, -1, " =", first, length, save, status);
  // Statuses below word_none are parser failures. Here count is still 0; a failure on the second
  // word leaves count 1 and the first word usable.
  if (status < word_none) {
    i05mes(fatal_error);
    return;
  }
  count = 1;
  // The first word was also the last, so there is nothing more to parse and word_last is returned
  // with count 1.
  if (status == word_last) return;
  int second_status = 0;
  r02tnw(text, -1, " =", second, length, save, second_status);
  if (second_status < word_none) {
    i05mes(fatal_error);
    status = second_status;
    return;
  }
  // Finding no second word is not an error: count stays 1 and word_none is returned as the status.
  if (second_status != word_none) count = 2;
  status = second_status;
}

}  // namespace pelmo::quarn
