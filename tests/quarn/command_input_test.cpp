// The command reader on command files and the terminal, the command stack and the splitter.
#include "quarn/command_input.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "console_capture.hpp"
#include "quarn/configuration.hpp"
#include "sys/fixed_text.hpp"
#include "sys/units.hpp"

namespace pelmo::quarn {
namespace {

// Tests the three steps of command handling separately: i5rol2 fetches one line into a
// blank-padded field of fixed length, r02cso keeps such fields in an array and count owned by the
// caller, and r02cls2 splits a text into key and value. The file test gives each read a fresh
// command and status through read_command, while the terminal and stack tests carry theirs from
// call to call. Both reader tests call preset_system_block before the first read.
constexpr int file_unit = 3;
constexpr int echo_unit = 7;

struct Reading {
  std::string command;
  int status;
  std::string screen;
};

// The command is handed over at its full length, and the status -9 shows up if the reader sets
// none. With the default echo unit 6 the echo lands in the captured screen text.
Reading read_command(int read_unit, int mode, int echo = 6) {
  Reading r{std::string(command_length, ' '), -9, {}};
  r.screen = testing::console_text_of([&] { i5rol2(r.command, "QUARN", read_unit, echo, mode, r.status); });
  return r;
}

TEST(CommandReader, LinesOfACommandFile) {
  preset_system_block();
  const std::string long_line = "LOAD,TERMINAL,XSTART" + std::string(60, 'x');  // 80 characters
  {
    // The inner block closes the stream, so all the lines are in the file before the unit is
    // connected to it.
    std::ofstream out("commands.txt");
    out << "   RUN ! start it\n! a comment line\n" << long_line << "\n";
  }
  OpenSpec spec;
  spec.status = FileStatus::existing;
  ASSERT_EQ(open_unit(file_unit, "commands.txt", spec), io_success);
  OpenSpec out_spec;
  // Replacing makes the test independent of an echo file left by an interrupted run.
  out_spec.status = FileStatus::replace;
  ASSERT_EQ(open_unit(echo_unit, "echo.txt", out_spec), io_success);
  Reading r = read_command(file_unit, 0, echo_unit);
  EXPECT_EQ(r.status, command_read);
  // Leading blanks and everything from the exclamation mark on are dropped.
  EXPECT_EQ(trimmed_text(r.command), "RUN");
  EXPECT_EQ(r.command.size(), command_length);
  EXPECT_EQ(r.screen, " ==> RUN\n");
  r = read_command(file_unit, 0, echo_unit);
  EXPECT_EQ(r.status, command_read);
  // A comment line is not skipped: it comes back as a blank command with the normal status, so
  // each call uses up one line of the file.
  EXPECT_EQ(trimmed_text(r.command), "");
  r = read_command(file_unit, 0, echo_unit);
  // Compared untrimmed, so this holds only while command_length is 80.
  EXPECT_EQ(r.command, long_line);  // an 80-character line stays whole
  r = read_command(file_unit, 0, echo_unit);
  EXPECT_EQ(r.status, command_source_failed);
  // At the end of the file the reader supplies a command itself, this one in mode 0 and EXIT in
  // mode 1 below, so the caller has something to carry out beside the failed status.
  EXPECT_EQ(trimmed_text(r.command), "CLOSE COMMAND READ");
  EXPECT_EQ(r.screen, " I5ROL2 -W- END OF COMMAND FILE!\n");
  rewind_unit(file_unit);
  // Passes over the three lines in mode 1 to reach the end again. These reads echo to unit 6, so
  // they add nothing to echo.txt.
  for (int k = 0; k < 3; ++k) read_command(file_unit, 1);
  r = read_command(file_unit, 1);
  EXPECT_EQ(trimmed_text(r.command), "EXIT");
  EXPECT_EQ(r.status, command_source_failed);
  close_unit(file_unit);
  close_unit(echo_unit);
  std::ifstream echo("echo.txt");
  std::stringstream text;
  text << echo.rdbuf();
  // Four lines for the four reads in mode 0: the blank command and the one supplied by the reader
  // are echoed too.
  EXPECT_EQ(text.str(), " ==> USER-COMMAND: RUN\n ==> USER-COMMAND: \n ==> USER-COMMAND: " +
                            long_line + "\n ==> USER-COMMAND: CLOSE COMMAND READ\n");
  std::filesystem::remove("commands.txt");
  std::filesystem::remove("echo.txt");
}

TEST(CommandReader, TerminalInAutomaticModeAndAtItsEnd) {
  preset_system_block();
  // Mode 1 does not accept the terminal as a source, so EXIT comes back without any answer being
  // offered.
  Reading r = read_command(5, 1);
  EXPECT_EQ(trimmed_text(r.command), "EXIT");
  EXPECT_EQ(r.status, command_source_failed);
  EXPECT_EQ(r.screen, " I5ROL2 -E- COMMAND SOURCE IS NOT A DISC-FILE!\n");
  std::string command(command_length, ' ');
  int status = 0;
  testing::ConsoleRun run = testing::run_with_answers("report,,data\n", [&] {
    i5rol2(command, "QUARN", 5, 6, 0, status);
  });
  EXPECT_EQ(run.screen, " QUARN: ");
  // The typed text keeps its lower case; the reader does not convert it.
  EXPECT_EQ(trimmed_text(command), "report,,data");
  // No answers at all means end of input, which has its own status, apart from that of a failed
  // source, but gives EXIT as well.
  run = testing::run_with_answers("", [&] { i5rol2(command, "QUARN", 5, 6, 0, status); });
  EXPECT_EQ(status, command_input_ended);
  EXPECT_EQ(trimmed_text(command), "EXIT");
}

TEST(CommandStack, PushPopReadAndFaults) {
  // Every entry needs its full length beforehand, because a push fills the existing string and
  // cuts what does not fit, as the short entries below show.
  std::vector<std::string> stack(monitor_stack_capacity, std::string(command_length, ' '));
  int count = 0, status = 9;
  std::string command(command_length, ' ');
  for (int k = 1; k <= 19; ++k) {
    assign_fixed(command, "LINE " + std::to_string(k));
    r02cso(command, "PUSH", stack, monitor_stack_capacity, count, status);
    EXPECT_EQ(status, stack_done);
  }
  assign_fixed(command, "LINE 20");
  r02cso(command, "Push", stack, monitor_stack_capacity, count, status);
  // This status is a notice, not a failure: the twentieth line was stored. Only the next push is
  // refused, leaving count and top entry as they were.
  EXPECT_EQ(status, stack_now_full);
  EXPECT_EQ(count, 20);
  assign_fixed(command, "LINE 21");
  EXPECT_EQ(testing::console_text_of(
                [&] { r02cso(command, "push", stack, monitor_stack_capacity, count, status); }),
            " R02CSO ---E- Command stack overflow.\n");
  EXPECT_EQ(status, stack_overflow);
  EXPECT_EQ(count, 20);
  EXPECT_EQ(trimmed_text(stack[19]), "LINE 20");
  for (const char* action : {"READ", "read"}) {
    r02cso(command, action, stack, monitor_stack_capacity, count, status);
    EXPECT_EQ(trimmed_text(command), "LINE 20");
  }
  r02cso(command, "POP", stack, monitor_stack_capacity, count, status);
  EXPECT_EQ(trimmed_text(command), "LINE 20");
  r02cso(command, "pop", stack, monitor_stack_capacity, count, status);
  EXPECT_EQ(trimmed_text(command), "LINE 19");
  EXPECT_EQ(count, 18);
  // Letter case is ignored in the action, but an abbreviation is not accepted.
  EXPECT_EQ(testing::console_text_of(
                [&] { r02cso(command, "pu", stack, monitor_stack_capacity, count, status); }),
            " R02CSO ---E- Wrong stack action: \"pu\".\n");
  EXPECT_EQ(status, stack_wrong_action);
  r02cso(command, "CLEAR", stack, monitor_stack_capacity, count, status);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(testing::console_text_of(
                [&] { r02cso(command, "POP", stack, monitor_stack_capacity, count, status); }),
            " R02CSO ---W- Command stack is empty.\n");
  EXPECT_EQ(status, stack_empty);
  // The count is 0 after CLEAR and the failed POP, so this push goes to the first entry. "LONGER"
  // is stored as its first four letters, and the status reports the cut.
  std::vector<std::string> short_entries(2, std::string(4, ' '));
  assign_fixed(command, "LONGER");
  EXPECT_EQ(testing::console_text_of([&] { r02cso(command, "PUSH", short_entries, 2, count, status); }),
            " R02CSO ---E- Unsufficient LENGTH( stack ), input string truncated.\n");
  EXPECT_EQ(status, stack_entry_cut);
  EXPECT_EQ(short_entries[0], "LONG");
}

TEST(CommandSplitter, KeyAndValue) {
  struct Case {
    std::string text;
    int count;
    std::string first, second;
  };
  // An equals sign or a blank ends the key, and blanks before it are ignored. A missing value
  // leaves the second field blank with count 1; a third word is dropped and the count stays 2.
  const std::vector<Case> cases = {
      {"F=name", 2, "F", "name"}, {"  F name", 2, "F", "name"}, {"F", 1, "F", ""},
      {"F=a b", 2, "F", "a"},
  };
  for (const Case& c : cases) {
    std::string text = c.text, first(32, ' '), second(32, ' ');
    int count = 0, status = 0;
    r02cls2(text, first, second, count, status);
    EXPECT_EQ(count, c.count) << c.text;
    EXPECT_EQ(trimmed_text(first), c.first) << c.text;
    EXPECT_EQ(trimmed_text(second), c.second) << c.text;
  }
  std::string blank = "   ", first(32, ' '), second(32, ' ');
  int count = 0, status = 0;
  r02cls2(blank, first, second, count, status);
  // A blank text is reported through the status, unlike a lone key, which is told by its count.
  EXPECT_EQ(status, -12);
}

}  // namespace
}  // namespace pelmo::quarn
