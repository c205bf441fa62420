// Command wrappers: exit statuses of real commands, the 1024-character limits and their
// messages, program start without a shell, a program's named pipes read while it writes, and
// the quoting helper read back through sh.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "sys/shell.hpp"
#include "console_capture.hpp"  // for console_text_of
#include "sys/units.hpp"

namespace pelmo {
namespace {

using testing::console_text_of;

std::string file_text(const std::string& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

TEST(Shell, CommandStatusesAndMessages) {
  struct Case {
    std::string command;
    int status;
    std::string messages;
    const char* source;
  };
  const std::vector<Case> cases = {
      {"true", 0, "", "POSIX true exits 0"},
      {"false", 1, " S_SYSTEM -E- Error code: {1}\n", "POSIX false exits 1"},
      {"exit 3", 3, " S_SYSTEM -E- Error code: {3}\n", "the command's own status"},
      {"kill -TERM $$", 128 + 15, " S_SYSTEM -E- Error code: {143}\n", "killed by SIGTERM"},
      {std::string(1025, 'x'), -1,
       " S_SYSTEM -E- Command line is longer than 1024 characters!\n", "refused, not run"},
      {"true #" + std::string(1018, 'x'), 0, "", "exactly 1024 characters run"},
      {"true" + std::string(2000, ' '), 0, "", "trailing blanks do not count"},
  };
  for (const Case& c : cases) {
    int status = 99;
    const std::string messages = console_text_of([&] { status = s_system(c.command); });
    EXPECT_EQ(status, c.status) << c.source;
    EXPECT_EQ(messages, c.messages) << c.source;
  }
}

TEST(Shell, RefusedLineRunsNothing) {
  std::filesystem::remove("refused.txt");
  const std::string command = "touch refused.txt #" + std::string(1100, 'x');
  console_text_of([&] { EXPECT_EQ(s_system(command), -1); });
  EXPECT_FALSE(std::filesystem::exists("refused.txt"));
}

TEST(Shell, ProgramStartsWithoutAShell) {
  // A name full of shell syntax reaches the program as one word and is not interpreted.
  const std::string odd_name = "a b;touch injected$(echo x)";
  std::filesystem::remove(odd_name);
  std::filesystem::remove("injected");
  std::filesystem::remove("injectedx");
  int status = 99;
  std::string messages = console_text_of([&] { status = s_runqq("touch", "\"" + odd_name + "\""); });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(messages, "");
  EXPECT_TRUE(std::filesystem::exists(odd_name));
  EXPECT_FALSE(std::filesystem::exists("injectedx"));

  messages = console_text_of([&] { status = s_runqq("false", ""); });
  EXPECT_EQ(status, 1);
  EXPECT_EQ(messages, " S_RUNQQ --E- Error code: {1}\n");

  messages = console_text_of([&] { status = s_runqq("pelmo-no-such-program", "x"); });
  EXPECT_NE(status, 0);
  EXPECT_EQ(messages,
            " S_RUNQQ --E- Cannot start pelmo-no-such-program: No such file or directory\n");

  messages = console_text_of([&] { status = s_runqq(std::string(1000, 'p'), std::string(24, 'a')); });
  EXPECT_EQ(status, -1) << "1024 characters together are refused";
  EXPECT_EQ(messages, " S_RUNQQ --E- Command line is longer than 1024 characters!\n");
  std::string arguments;
  while (arguments.size() < 1019) arguments += "x ";
  arguments.resize(1019);
  messages = console_text_of([&] { status = s_runqq("true", arguments); });
  EXPECT_EQ(status, 0) << "1023 characters together run";
}

TEST(Shell, ProgramReadsItsInputFromANamedFile) {
  {
    std::ofstream answers("answers in.txt");
    answers << "first answer\n\nthird; $(not run)\n";
  }
  std::filesystem::remove("copied.txt");
  int status = 99;
  std::string messages = console_text_of(
      [&] { status = s_runqq_input({"sh", "-c", "cat > copied.txt"}, "answers in.txt"); });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(messages, "");
  EXPECT_EQ(file_text("copied.txt"), "first answer\n\nthird; $(not run)\n");

  messages = console_text_of([&] { status = s_runqq_input({"sh", "-c", "exit 4"}, "answers in.txt"); });
  EXPECT_EQ(status, 4);
  EXPECT_EQ(messages, " S_RUNQQ --E- Error code: {4}\n");

  messages = console_text_of(
      [&] { status = s_runqq_input({"pelmo-no-such-program"}, "answers in.txt"); });
  EXPECT_NE(status, 0);
  EXPECT_EQ(messages,
            " S_RUNQQ --E- Cannot start pelmo-no-such-program: No such file or directory\n");

  std::filesystem::remove("copied.txt");
  messages = console_text_of(
      [&] { status = s_runqq_input({"sh", "-c", "cat > copied.txt"}, "no-such-answers.txt"); });
  EXPECT_NE(status, 0);
  EXPECT_EQ(messages, " S_RUNQQ --E- Cannot open no-such-answers.txt: No such file or directory\n");
  EXPECT_FALSE(std::filesystem::exists("copied.txt")) << "nothing runs without its input";

  messages = console_text_of(
      [&] { status = s_runqq_input({"true", std::string(1023, 'a')}, "answers in.txt"); });
  EXPECT_EQ(status, -1);
  EXPECT_EQ(messages, " S_RUNQQ --E- Command line is longer than 1024 characters!\n");
}

// A program that writes files of its folder under names that are named pipes while it runs:
// each name's bytes read back whole, more than a pipe holds at once and a name opened twice
// (written, then added to), the pipes gone at the end; a name already taken there is an error
// and the program is not started.
TEST(Shell, ProgramWritesIntoNamedPipesOfItsFolder) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::temp_directory_path() / ("pelmo-pipes-" + std::to_string(::getpid()));
  fs::remove_all(folder);
  fs::create_directory(folder);
  std::vector<std::string> bytes;
  std::string error_text;
  const int status = run_program_into_pipes(
      {"sh", "-c", "head -c 300000 /dev/zero | tr '\\0' a > big; printf one > small; "
                   "printf ' two' >> small; exit 3"},
      folder.string(), {"big", "small"}, bytes, error_text);
  EXPECT_EQ(status, 3);
  EXPECT_EQ(error_text, "");
  ASSERT_EQ(bytes.size(), 2u);
  EXPECT_EQ(bytes[0], std::string(300000, 'a'));
  EXPECT_EQ(bytes[1], "one two");
  EXPECT_TRUE(fs::is_empty(folder)) << "the pipes go with the run";

  std::ofstream(folder / "taken") << "kept\n";
  const int refused = run_program_into_pipes({"sh", "-c", "echo x > taken; touch started"},
                                             folder.string(), {"taken"}, bytes, error_text);
  EXPECT_EQ(refused, EEXIST);
  EXPECT_EQ(error_text, "Cannot make the pipe " + (folder / "taken").string() + ": File exists");
  EXPECT_FALSE(fs::exists(folder / "started"));
  EXPECT_EQ(file_text((folder / "taken").string()), "kept\n");
  fs::remove_all(folder);
}

// A program of the suite's standard output read back whole instead of reaching the caller's:
// more than a pipe holds at once, with its exit status, with its input from a file; nothing
// for a program found nowhere.
TEST(Shell, SuiteProgramOutputReadBack) {
  std::string output, reason;
  int status = start_suite_program({"sh", "-c", "printf 'a b\\n'; head -c 200000 /dev/zero | tr '\\0' x; exit 3"},
                                   "shell_test", "", reason, &output);
  EXPECT_EQ(reason, "");
  EXPECT_EQ(status, 3);
  EXPECT_EQ(output, "a b\n" + std::string(200000, 'x'));
  {
    std::ofstream answers("answers out.txt");
    answers << "first answer\nsecond\n";
  }
  output = "earlier";
  status = start_suite_program({"cat"}, "shell_test", "answers out.txt", reason, &output);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(output, "earlierfirst answer\nsecond\n") << "the output is appended to what the text held";
  std::filesystem::remove("answers out.txt");
  output.clear();
  status = start_suite_program({"pelmo-no-such-program"}, "shell_test", "", reason, &output);
  EXPECT_EQ(status, -1);
  EXPECT_EQ(reason.rfind("Cannot start pelmo-no-such-program: found neither ", 0), 0u) << reason;
  EXPECT_EQ(output, "");
}

TEST(Shell, ArgumentWords) {
  struct Case {
    const char* text;
    std::vector<std::string> words;
  };
  const std::vector<Case> cases = {
      {"", {}},
      {"  -f ssv  -o temp.rg ", {"-f", "ssv", "-o", "temp.rg"}},
      {"\"a b.dat\" 'c d' e", {"a b.dat", "c d", "e"}},
      {"x=\"1 2\"", {"x=", "1 2"}},
      {"a,b", {"a,b"}},
  };
  for (const Case& c : cases) EXPECT_EQ(argument_words(c.text), c.words) << c.text;
}

TEST(Shell, QuotedWordsComeBackUnchangedThroughSh) {
  const std::vector<std::string> words = {"plain", "a b", "it's", "$HOME", "`id`", "a;b|c",
                                          "\"q\"", "*", ""};
  for (const std::string& word : words) {
    std::filesystem::remove("quoted.txt");
    const std::string command = "printf %s " + shell_quoted(word) + " > quoted.txt";
    ASSERT_EQ(s_system(command), 0) << command;
    EXPECT_EQ(file_text("quoted.txt"), word);
  }
  EXPECT_EQ(shell_quoted("it's"), "'it'\\''s'");
}

TEST(Shell, WindowsArgumentsSurviveTheRunTimesSplit) {
  // Expected texts from the Microsoft C run time's rules for splitting a command line
  // ("Parsing C++ command-line arguments"): 2n backslashes before a quote give n, 2n + 1
  // give n and a literal quote; backslashes elsewhere are literal.
  struct Case {
    const char* word;
    const char* written;
  };
  const std::vector<Case> cases = {
      {"plain", "plain"},
      {"a\\\\b", "a\\\\b"},
      {"a b.dat", "\"a b.dat\""},
      {"ab\"c", "\"ab\\\"c\""},
      {"a\\\"b", "\"a\\\\\\\"b\""},
      {"C:\\dir with space\\", "\"C:\\dir with space\\\\\""},
      {"", "\"\""},
      {"tab\there", "\"tab\there\""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(detail::windows_argument_text(c.word), c.written) << c.word;
}

TEST(Shell, WindowsCommandInterpreterSeesNoSyntax) {
  // cmd reads ( ) % ! ^ " < > & | as syntax unless a caret stands before them; the program
  // then splits what cmd passes on by the run time's rules above.
  struct Case {
    const char* word;
    const char* written;
  };
  const std::vector<Case> cases = {
      {"plain.dat", "plain.dat"},
      {"a&b.dat", "a^&b.dat"},
      {"a b.dat", "^\"a b.dat^\""},
      {"100%x%", "100^%x^%"},
      {"x|y>z<w", "x^|y^>z^<w"},
      {"(^!)", "^(^^^!^)"},
      {"say \"hi\" & go", "^\"say \\^\"hi\\^\" ^& go^\""},
  };
  for (const Case& c : cases) EXPECT_EQ(detail::cmd_quoted(c.word), c.written) << c.word;
}

}  // namespace
}  // namespace pelmo
