// Command-file answers read back from files written by the test, and the fatal path: every
// stop inside it leaves the status file with the first line of its message, then exits 1
// through the program frame.
#include "sys/command_answers.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

#include "sys/failure.hpp"
#include "sys/program_frame.hpp"
#include "sys/units.hpp"
#include "failure_text.hpp"  // for failure_of

namespace pelmo {
namespace {

std::string test_path(const std::string& name) {
  return (std::filesystem::temp_directory_path() /
          ("pelmo_cmd_" + std::to_string(::getpid()) + "_" + name))
      .string();
}

std::string contents(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_file(const std::string& path, const std::string& text) {
  std::ofstream(path) << text;
}

using testing::failure_of;

TEST(CommandAnswers, ReadsOneRecordPerAnswerInOrder) {
  const std::string path = test_path("answers.cmd");
  // A name is the whole record (blanks inside kept, cut to its length); numbers are free
  // format, the rest of their record ignored; a blank record before a number is read past.
  write_file(path,
             "complex one.log and more text\n"
             "3   ! subunits\n"
             "\n"
             "1, 3\n"
             "  -12.5e0 7\n"
             "\n"
             "dom.dat\n");
  CommandAnswers answers(path);
  ASSERT_TRUE(answers.active());
  EXPECT_EQ(answers.file_name(), path);
  EXPECT_EQ(answers.text(20, "log"), "complex one.log and ");
  EXPECT_EQ(answers.integer("subunits"), 3);
  EXPECT_EQ(answers.two_integers("construct"), std::make_pair(1, 3));
  EXPECT_DOUBLE_EQ(answers.real("range"), -12.5);
  // A blank record is a blank name (Fortran's "(A)" read), not a skipped one.
  EXPECT_EQ(answers.text(8, "blank"), std::string(8, ' '));
  EXPECT_EQ(answers.text(10, "data"), "dom.dat   ");
  // The file has ended: the next answer fails with the caller's message.
  EXPECT_EQ(failure_of([&] { answers.integer(" Error reading number of curves"); }),
            " Error reading number of curves\n Error: " + path +
                ": line 8: the file ends before this answer");
  std::filesystem::remove(path);
}

TEST(CommandAnswers, RecordsThatDoNotReadEndTheRun) {
  struct Case {
    std::string record;
    int kind;  // 0 integer, 1 real, 2 two integers
    bool reads;
    const char* why;
  };
  const Case cases[] = {
      {"12", 0, true, "an integer"},
      {"1.5", 0, false, "an integer answer refuses a real"},
      {"ten", 0, false, "not a number"},
      {"2.5", 1, true, "a real"},
      {"5", 1, true, "an integer is a real"},
      {"x1", 1, false, "not a number"},
      {"1 2", 2, true, "two integers on one record"},
      {"1;2", 2, false, "a semicolon does not separate list-directed items"},
      {"1", 2, false, "the second integer is missing and the file ends"},
  };
  const std::string path = test_path("one.cmd");
  for (const Case& c : cases) {
    write_file(path, c.record + "\n");
    CommandAnswers answers(path);
    const std::string failure = failure_of([&] {
      if (c.kind == 0) answers.integer("bad");
      if (c.kind == 1) answers.real("bad");
      if (c.kind == 2) answers.two_integers("bad");
    });
    // The stop names the file, the line and the answer as written.
    EXPECT_EQ(failure, c.reads ? "" : "bad\n Error: " + path + ": line 1: the answer \"" + c.record +
                                          "\" does not read")
        << c.record << ": " << c.why;
  }
  std::filesystem::remove(path);
}

TEST(CommandAnswers, MissingFileAndNoFile) {
  const std::string path = test_path("absent.cmd");
  EXPECT_EQ(failure_of([&] { CommandAnswers answers(path); }),
            " Error opening command file " + path);
  // Without a command file nothing is read: asking it for an answer is a stop, not a read of
  // standard input.
  CommandAnswers none;
  EXPECT_FALSE(none.active());
  EXPECT_EQ(failure_of([&] { none.integer("no file"); }), "no file");
}

TEST(CommandAnswers, ClosesItsUnit) {
  const std::string path = test_path("closed.cmd");
  write_file(path, "1\n");
  { CommandAnswers answers(path); }
  EXPECT_FALSE(unit_is_open(command_file_unit));
  { CommandAnswers answers(path, 77); }
  EXPECT_FALSE(unit_is_open(77));
  std::filesystem::remove(path);
}

TEST(FatalPath, EveryStopWritesTheStatusFile) {
  struct Case {
    FatalPath path;
    std::string failure;
    std::string status_line;  // the message line of the status file
  };
  const std::string long_text(170, 'x');
  const std::string status = test_path("fit.err");
  const Case cases[] = {
      {{"RigidFit", status, 80}, " Error opening command file run.cmd",
       " Error opening command file run.cmd"},
      // A library stop with its record on a second line keeps the first line.
      {{"RigidFit", status, 80}, " LOAPDB -E- READing string :\n ATOM  1 junk\n",
       " LOAPDB -E- READing string :"},
      {{"RigidFit", status, 80}, "\n Number of CA atoms exceeds         5000  ",
       " Number of CA atoms exceeds         5000"},
      {{"LinkFit", status, 160}, long_text, std::string(160, 'x')},
      {{"RigidFit", status, 80}, long_text, std::string(80, 'x')},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(status);
    std::istringstream in;
    std::ostringstream out;
    int exit_status = 0;
    {
      ConsoleRedirect console(in, out);
      exit_status = exit_status_of([&] {
        run_with_fatal_path(c.path, [&] { throw Failure(c.failure); });
      });
    }
    // The frame still prints the whole message on the screen.
    EXPECT_EQ(exit_status, 1);
    EXPECT_EQ(out.str(), c.failure + "\n");
    EXPECT_EQ(contents(status),
              " " + c.path.program_word + " --E- Fatal error running the program\n" +
                  c.status_line + "\n");
  }
  // A command file that does not open is one of these stops.
  std::filesystem::remove(status);
  std::istringstream in;
  std::ostringstream out;
  ConsoleRedirect console(in, out);
  EXPECT_EQ(exit_status_of([&] {
              run_with_fatal_path({"LinkFit", status, 160},
                                  [&] { CommandAnswers answers(test_path("none.cmd")); });
            }),
            1);
  EXPECT_EQ(contents(status), " LinkFit --E- Fatal error running the program\n"
                              " Error opening command file " +
                                  test_path("none.cmd") + "\n");
  std::filesystem::remove(status);
}

TEST(FatalPath, EndOfInputAndNormalEndLeaveTheStatusFileAlone) {
  const std::string status = test_path("quiet.err");
  write_file(status, "earlier run\n");
  const FatalPath path{"RigidFit", status, 80};
  EXPECT_EQ(exit_status_of([&] { run_with_fatal_path(path, [] { throw InputEnded(); }); }), 0);
  EXPECT_EQ(exit_status_of([&] { run_with_fatal_path(path, [] {}); }), 0);
  EXPECT_EQ(contents(status), "earlier run\n");
  std::filesystem::remove(status);
}

}  // namespace
}  // namespace pelmo
