// Line input and messages: answer lines with comments and defaults read in-process and through
// a real pipe into a driver program (statuses 0, 1, 2, -1, -2, end of input, exit statuses),
// the tag column of error lines, the trimmed writer, typing without a line end and the pause.
#include "sys/line_input.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "driver_run.hpp"
#include "sys/failure.hpp"
#include "sys/fixed_text.hpp"
#include "sys/messages.hpp"
#include "sys/program_frame.hpp"
#include "sys/units.hpp"

namespace pelmo {
namespace {

struct Call {
  int status;
  int length;
  std::string line;
};

// Reads `calls` lines of `input` with i05rsl (or i05rsld with the default) in a line of the
// given length; collects what each call returned and the console output.
std::vector<Call> read_lines(const std::string& input, std::size_t length, const char* comments,
                             int calls, const char* fallback, std::string* output = nullptr) {
  std::istringstream in(input);
  std::ostringstream out;
  // The redirect covers the whole loop, so unit 5 goes on through the same input and each call
  // takes the next line. After the last line the calls meet the end of the input.
  ConsoleRedirect redirect(in, out);
  std::vector<Call> result;
  for (int i = 0; i < calls; ++i) {
    std::string line(length, ' ');
    int read_length = -9;
    int status = -9;
    // A null fallback selects i05rsl. i05rsld takes its default from the line variable itself, so
    // the default is put there, padded to the full length, before each call.
    if (fallback) {
      line = padded_text(fallback, length);
      i05rsld(5, line, read_length, comments, status);
    } else {
      i05rsl(5, line, read_length, comments, status);
    }
    result.push_back({status, read_length, line});
  }
  if (output) *output = out.str();
  return result;
}

// The length returned is that of the answer without trailing blanks, while the line keeps its full
// width. In "a !note" the comment goes first and then the blank before it, which leaves length 1.
// Only a comment character in column 1 gives status 2; after leading blanks the same comment is an
// empty answer with status 0.
TEST(LineInput, ReadLineStatuses) {
  struct Row {
    std::string input;
    std::size_t length;
    const char* comments;
    Call expected;
    const char* why;
  };
  const Row rows[] = {
      {"!note\n", 10, "!", {2, 0, "          "}, "comment character in column 1: status 2"},
      {"  !note\n", 10, "!", {0, 0, "          "}, "comment after two blanks: empty answer"},
      {"a !note\n", 10, "!", {0, 1, "a         "}, "a letter, a blank and a comment"},
      {"abc\n", 6, "!", {0, 3, "abc   "}, "a plain answer"},
      {"abc", 6, "!", {0, 3, "abc   "}, "a last line without its line end"},
      {"", 6, "!", {1, 0, "      "}, "end of file: status 1, blank line"},
      {"abcdefghij\n", 4, "!", {0, 4, "abcd"}, "a long record is cut to the line"},
      {"ab\tc \r\n", 8, "!", {0, 4, "ab\tc    "}, "CR LF line end; TAB kept inside"},
      {"a!b\n", 5, "   ", {0, 3, "a!b  "}, "a blank comment set strips nothing"},
      {"x#y!z\n", 6, "#!", {0, 1, "x     "}, "the first member of the set starts the comment"},
      {"abc\n", 0, "!", {-2, 0, ""}, "a line variable of length 0"},
  };
  for (const Row& row : rows) {
    const std::vector<Call> calls = read_lines(row.input, row.length, row.comments, 1, nullptr);
    EXPECT_EQ(calls[0].status, row.expected.status) << row.why;
    EXPECT_EQ(calls[0].length, row.expected.length) << row.why;
    EXPECT_EQ(calls[0].line, row.expected.line) << row.why;
  }
}

// An empty answer, a comment line and the end of the input all leave the default standing, but the
// status still tells them apart as 0, 2 and 1. The default is then treated like a typed line: "a
// !b" shrinks to "a", and "!def" gives a blank line with status 2.
TEST(LineInput, ReadLineWithDefault) {
  struct Row {
    std::string input;
    const char* fallback;
    Call expected;
    const char* why;
  };
  const Row rows[] = {
      {"\n", "defaults", {0, 8, "defaults    "}, "empty answer keeps the 8-character default"},
      {"", "defaults", {1, 8, "defaults    "}, "end of file keeps it, status 1"},
      {"!x\n", "defaults", {2, 8, "defaults    "}, "a comment line keeps it, status 2"},
      {"  ! why\n", "defaults", {0, 8, "defaults    "}, "a blank-led comment keeps it"},
      {"new\n", "defaults", {0, 3, "new         "}, "an answer replaces it"},
      {"\n", "!def", {2, 0, "            "}, "a default that is a comment: status 2"},
      {"\n", "", {0, 0, "            "}, "no default: an empty answer"},
      {"\n", "a !b", {0, 1, "a           "}, "the default's own comment is stripped"},
  };
  for (const Row& row : rows) {
    const std::vector<Call> calls = read_lines(row.input, 12, "!", 1, row.fallback);
    EXPECT_EQ(calls[0].status, row.expected.status) << row.why;
    EXPECT_EQ(calls[0].length, row.expected.length) << row.why;
    EXPECT_EQ(calls[0].line, row.expected.line) << row.why;
  }
}

TEST(LineInput, ErrorsOfFileUnits) {
  // The line starts full of x, so the blanks expected below prove that a failed read clears it.
  std::string line(10, 'x');
  int length = -9;
  int status = -9;
  std::istringstream in;
  std::ostringstream out;
  {
    ConsoleRedirect redirect(in, out);
    i05rsl(33, line, length, "!", status);  // unit 33 was never opened
  }
  EXPECT_EQ(status, -1);
  EXPECT_EQ(length, 0);
  EXPECT_EQ(line, "          ");
  EXPECT_EQ(out.str(), " I05RSL ---E- Error code: {1001}.\n");

  // A directory opened as a file unit fails on its first read.
  ASSERT_EQ(open_unit(34, ".", {.status = FileStatus::existing, .read_only = true}), 0);
  // Drops the first message, so that the comparison below sees only the second call's output.
  out.str("");
  {
    ConsoleRedirect redirect(in, out);
    i05rsl(34, line, length, "!", status);
  }
  close_unit(34);
  EXPECT_EQ(status, -1);
  // The 27 characters end at the opening brace. The code after it comes from the system and is
  // left out of the comparison.
  EXPECT_EQ(out.str().substr(0, 27), " I05RSL ---E- Error code: {");
}

TEST(Messages, TagLetterInColumnEleven) {
  struct Row {
    const char* name;
    std::string expected;
  };
  // Dashes fill the space after the name up to column 10: "A" and a blank take two columns, so
  // eight dashes follow. At least one dash stays, so the nine letters of the last name push the
  // tag letter to column 12.
  const Row rows[] = {
      {"A", "A --------E- Error code: {7}."},
      {"I05RSL", "I05RSL ---E- Error code: {7}."},
      {"ASKNAM1", "ASKNAM1 --E- Error code: {7}."},
      {"ABCDEFGH", "ABCDEFGH -E- Error code: {7}."},
      {"ABCDEFGHI", "ABCDEFGHI -E- Error code: {7}."},
  };
  for (const Row& row : rows) {
    std::istringstream in;
    std::ostringstream out;
    {
      ConsoleRedirect redirect(in, out);
      z01err1(row.name, 7);
    }
    EXPECT_EQ(out.str(), " " + row.expected + "\n") << row.name;
    if (std::string(row.name).size() <= 7) {
      // Index 11 is column 11 of the message, because the written line starts with one extra blank
      // at index 0.
      EXPECT_EQ(out.str()[11], 'E') << row.name;
    }
  }
}

TEST(Writers, TrimmedLineAndTyping) {
  std::istringstream in;
  std::ostringstream out;
  int status = -9;
  {
    ConsoleRedirect redirect(in, out);
    // The writer puts one blank before the text, keeps the text's own leading blanks and drops the
    // trailing ones, so two leading blanks become three.
    i05wsl(6, "  abc  ", status);
    EXPECT_EQ(status, 0);
    i05wsl(0, "zero", status);
    i05wsl(-3, "", status);  // length 0: nothing
    EXPECT_EQ(status, 0);
    tynocr("..", "UNIX");
    tynocr("   ", "UNIX");
    tynocr("*", "VAX");
    i05wsl(33, "x", status);
    EXPECT_NE(status, 0);  // unit 33 is not open
  }
  // The typing calls add no line end, so their output runs together on the last line. The failed
  // write to unit 33 leaves nothing on the console.
  EXPECT_EQ(out.str(), "   abc\n zero\n..+*");

  ASSERT_EQ(open_unit(21, "written.txt", {.status = FileStatus::replace}), 0);
  i05wsl(21, "file line   ", status);
  EXPECT_EQ(status, 0);
  // The unit is closed before the file is read back, so that all its output has reached the file.
  close_unit(21);
  std::ifstream file("written.txt");
  std::stringstream content;
  content << file.rdbuf();
  EXPECT_EQ(content.str(), " file line\n");
}

TEST(Writers, PauseAnswers) {
  const std::string prompt =
      " PAUSE step 2\n To resume execution, type go.  Other input will terminate the job.\n";
  struct Row {
    std::string input;
    int exit_status;
    const char* why;
  };
  // Status 0 stands both for a pause that resumes and for the end of input, so these rows cannot
  // tell the two apart. The driver runs in PauseExitStatuses can, by the "resumed" line printed
  // after the pause.
  const Row rows[] = {
      {"go\n", 0, "go resumes"},
      {"\n", 0, "a blank answer resumes"},
      {"'go'\n", 0, "a quoted go"},
      {"  go  \n", 0, "go between blanks"},
      {"stop\n", 1, "any other answer stops with status 1"},
      {"GO\n", 1, "the answer is case-exact"},
      {"", 0, "end of input ends with status 0"},
  };
  for (const Row& row : rows) {
    std::istringstream in(row.input);
    std::ostringstream out;
    ConsoleRedirect redirect(in, out);
    EXPECT_EQ(exit_status_of([] { pause("step 2"); }), row.exit_status) << row.why;
    EXPECT_EQ(out.str(), prompt) << row.why;
  }
  // Without a text, the first line ends right after the word PAUSE, with no blank left behind it.
  std::istringstream in("go\n");
  std::ostringstream out;
  ConsoleRedirect redirect(in, out);
  pause();
  EXPECT_EQ(out.str().substr(0, 7), " PAUSE\n");
}

TEST(LineInputThroughPipe, StatusesAndEndOfInput) {
  // Six calls meet five lines. The last line has no line end and is still a full answer with
  // status 0; only the sixth call reports the end of input.
  const DriverRun run =
      run_driver("line_input_driver", {"rsl", "8", "!", "6"}, "first\n!note\n  !note\nx !y\nlast");
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.output,
            "status=0 length=5 line=[first   ]\n"
            "status=2 length=0 line=[        ]\n"
            "status=0 length=0 line=[        ]\n"
            "status=0 length=1 line=[x       ]\n"
            "status=0 length=4 line=[last    ]\n"
            "status=1 length=0 line=[        ]\n");

  // The driver sets the default again before each call, so the second call, at the end of input,
  // returns it with status 1.
  const DriverRun with_default =
      run_driver("line_input_driver", {"rsld", "10", "defaults", "2"}, "\n");
  EXPECT_EQ(with_default.exit_status, 0);
  EXPECT_EQ(with_default.output,
            "status=0 length=8 line=[defaults  ]\n"
            "status=1 length=8 line=[defaults  ]\n");

  const DriverRun no_room = run_driver("line_input_driver", {"rsl", "0", "!", "1"}, "abc\n");
  EXPECT_EQ(no_room.output, "status=-2 length=0 line=[]\n");
}

TEST(LineInputThroughPipe, ReadErrorAndBadUnit) {
  // A read error is handed back as status -1 and does not end the program: the driver still prints
  // its report and exits with 0. EISDIR is taken from the platform's header, so the expected text
  // follows the system's own number.
  const DriverRun failed = run_driver("line_input_driver", {"rsl", "4", "!", "1"}, "", true);
  EXPECT_EQ(failed.exit_status, 0);
  EXPECT_EQ(failed.output, " I05RSL ---E- Error code: {" + std::to_string(EISDIR) +
                               "}.\nstatus=-1 length=0 line=[    ]\n");

  // A unit number below 1 is a fault of the caller and stops the program with status 1, so no
  // report line follows. An unopened unit such as 33 only returns status -1.
  const DriverRun bad_unit = run_driver("line_input_driver", {"unit", "0"}, "abc\n");
  EXPECT_EQ(bad_unit.exit_status, 1);
  EXPECT_EQ(bad_unit.output, " I05RSL ---E- Zero or negative input channel number!\n");
}

TEST(LineInputThroughPipe, PauseExitStatuses) {
  const std::string prompt =
      " PAUSE\n To resume execution, type go.  Other input will terminate the job.\n";
  const DriverRun resumed = run_driver("line_input_driver", {"pause"}, "go\n");
  EXPECT_EQ(resumed.exit_status, 0);
  EXPECT_EQ(resumed.output, prompt + "resumed\n");
  const DriverRun stopped = run_driver("line_input_driver", {"pause"}, "no\n");
  EXPECT_EQ(stopped.exit_status, 1);
  EXPECT_EQ(stopped.output, prompt);
  // The end of input exits with 0 like a resumed run, but without the "resumed" line: pause ended
  // the program and did not return.
  const DriverRun ended = run_driver("line_input_driver", {"pause"}, "");
  EXPECT_EQ(ended.exit_status, 0);
  EXPECT_EQ(ended.output, prompt);
}

}  // namespace
}  // namespace pelmo
