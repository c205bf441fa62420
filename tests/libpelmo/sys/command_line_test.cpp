// The command line: joining with quotes on both platforms, words, keys and values (the path
// rule and the file-existence rule), the keyword integer and the parameter line; and the
// process's own command line through the command-line driver run as a subprocess.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "sys/command_line.hpp"
#include "console_capture.hpp"  // for console_text_of
#include "sys/fixed_text.hpp"
#include "sys/shell.hpp"
#include "sys/sysinf.hpp"
#include "sys/units.hpp"

namespace pelmo {
namespace {

using testing::console_text_of;

// Each case goes both ways: the arguments are joined into a line, then the line is split into
// words. The words need not match the arguments: without quotes around "b,c.dat" the Windows line
// splits at the comma, so two arguments give three words.
TEST(CommandLine, JoinedAndSplitWithQuotes) {
  struct Case {
    std::vector<std::string> arguments;
    ArgumentQuoting quoting;
    const char* line;
    std::vector<std::string> words;
    const char* source;
  };
  const std::vector<Case> cases = {
      {{"a b.dat", "/x", "5"}, ArgumentQuoting::linux_build, "\"a b.dat\" /x 5",
       {"a b.dat", "/x", "5"}, "documented: an argument holding a blank stays one word"},
      {{"a.dat", "b,c.dat"}, ArgumentQuoting::linux_build, "a.dat \"b,c.dat\"",
       {"a.dat", "b,c.dat"}, "documented: Linux quotes the comma"},
      {{"a.dat", "b,c.dat"}, ArgumentQuoting::windows_build, "a.dat b,c.dat",
       {"a.dat", "b", "c.dat"}, "documented: Windows does not, the comma delimits"},
      {{"x=1", "y", "=", "2"}, ArgumentQuoting::linux_build, "x=1 y = 2", {"x=1", "y=2"},
       "the linker joins the words around it"},
      {{"trail   ", "'q r'"}, ArgumentQuoting::linux_build, "trail \"'q r'\"",
       {"trail", "'q r'"}, "trailing blanks dropped; one quote removed at each end"},
      {{}, ArgumentQuoting::linux_build, "", {}, "no arguments"},
  };
  for (const Case& c : cases) {
    const std::string line = join_command_arguments(c.arguments, c.quoting);
    EXPECT_EQ(line, c.line) << c.source;
    EXPECT_EQ(command_line_word_count(line), static_cast<int>(c.words.size())) << c.source;
    for (std::size_t i = 0; i < c.words.size(); ++i)
      EXPECT_EQ(command_line_word(line, static_cast<int>(i) + 1), c.words[i]) << c.source;
    // One past the last word gives an empty text, not a failure.
    EXPECT_EQ(command_line_word(line, static_cast<int>(c.words.size()) + 1), "") << c.source;
  }
  // Three arguments of 600 characters and two blanks would make 1802 characters; the joined line
  // is cut at 1024.
  const std::vector<std::string> long_arguments(3, std::string(600, 'x'));
  EXPECT_EQ(join_command_arguments(long_arguments, ArgumentQuoting::linux_build).size(), 1024u);
}

// The results of one r02twkv1 call with the blank padding removed, so that cases can be compared
// as plain lists.
struct KeyRun {
  std::vector<std::string> keys, values, words;
  int status = 0;
};

// Runs r02twkv1 with room for three keys, values and words of 32 characters each. The five-word
// case relies on that room: only w1 to w3 come back, and the count must stop at 3 because the
// loops below index the arrays with it.
KeyRun sort_keys(const std::string& line) {
  std::vector<std::string> keys(3, std::string(32, ' ')), values = keys, words = keys;
  // A blank line leaves the counts as they were, so starting from -1 makes the loops below run
  // zero times.
  int key_count = -1, word_count = -1;
  KeyRun run;
  r02twkv1(line, " ,", "''\"\"", "=", "/-", keys, values, key_count, words, word_count,
           run.status);
  for (int i = 0; i < key_count; ++i) {
    run.keys.emplace_back(significant_part(keys[i]));
    run.values.emplace_back(significant_part(values[i]));
  }
  for (int i = 0; i < word_count; ++i) run.words.emplace_back(significant_part(words[i]));
  return run;
}

TEST(CommandLine, KeysValuesAndWords) {
  fill_sysinf();  // the UNIX file system
  // The file must exist before the cases run, because "-5" counts as a positional word only while
  // a file of that name is in the working directory. "-6" has no such file and stays a key. The
  // temporary stream closes at the end of this statement.
  std::ofstream("-5") << "a file named like a key\n";
  struct Case {
    const char* line;
    std::vector<std::string> keys, values, words;
    const char* source;
  };
  const std::vector<Case> cases = {
      {"/lm 20 data.dat /kp", {"/lm", "/kp"}, {"20", ""}, {"data.dat"}, "documented example"},
      {"/o result.dat extra", {"/o"}, {"result.dat"}, {"extra"}, "after a value, positional"},
      {"/a /b v", {"/a", "/b"}, {"", "v"}, {}, "a key right after a key has no value"},
      {"-5 -6", {"-6"}, {""}, {"-5"}, "documented: an existing file is no key"},
      {"/home/user/out.dat /o ./x/y", {"/o"}, {"./x/y"}, {"/home/user/out.dat"},
       "a path with a second slash is never a key, existing or not"},
      {"'a b.dat' /t \"c d\"", {"/t"}, {"c d"}, {"a b.dat"}, "quoted words lose their quotes"},
      {"w1 w2 w3 w4 w5", {}, {}, {"w1", "w2", "w3"}, "words beyond the array are dropped"},
  };
  for (const Case& c : cases) {
    // In "/lm 20 data.dat /kp" the word 20 follows a key and becomes its value, data.dat follows a
    // value and is positional, and /kp ends the line with an empty value.
    const KeyRun run = sort_keys(c.line);
    EXPECT_EQ(run.keys, c.keys) << c.source;
    EXPECT_EQ(run.values, c.values) << c.source;
    EXPECT_EQ(run.words, c.words) << c.source;
    // Here -1 is the status of a normal run; KeyRun starts it at 0, so the call must have set it.
    EXPECT_EQ(run.status, -1) << c.source;
  }
  std::vector<std::string> keys(1, "k"), values(1, "v"), words(1, "w");
  // Distinct starting numbers show whether the call touched each count.
  int key_count = 7, word_count = 8, status = 9;
  r02twkv1("   ", " ", "", "", "/", keys, values, key_count, words, word_count, status);
  EXPECT_EQ(key_count, 7) << "a blank line leaves the counts";
  EXPECT_EQ(word_count, 8);
  EXPECT_FALSE(r02iskey("   ", "/"));
  EXPECT_TRUE(r02iskey("  /x", "/"));
  // Left behind, the file would go on turning "-5" into a positional word for later runs in this
  // directory.
  std::filesystem::remove("-5");
}

// The failure statuses differ by cause. A comment mark in the first column gives -3, but after
// blanks it gives -2, since cutting the comment leaves too little text. Length matters too: "/NSIM
// " with six characters gives -2, while "/NSIM 5" with seven reads as 5.
TEST(CommandLine, KeywordIntegers) {
  struct Case {
    const char* line;
    const char* keyword;
    int value, status;
    const char* source;
  };
  const std::vector<Case> cases = {
      {"READ /NSIM 5", "/NSIM", 5, 0, "the word after the keyword"},
      {"read 2D /nsim=12 ! three", "/NSIM", 12, 0, "any case; the comment is cut"},
      {"!/NSIM 5", "/NSIM", 0, -3, "documented: comment line"},
      {"  !/NSIM 5", "/NSIM", 0, -2, "documented: blanks before the comment"},
      {"READ 2D x", "/NSIM", 0, -1, "keyword absent"},
      {"READ 2D /NSIM", "/NSIM", 0, -4, "no word after the keyword"},
      {"READ /NSIM many", "/NSIM", 0, -5, "not an integer"},
      {"/NSIM 5", "", 0, -2, "empty keyword"},
      {"ab /NS", "/NSIM", 0, -2, "line too short for the keyword"},
      {"/NSIM 5", "/NSIM", 5, 0, "a value of one digit"},
      {"/nsim=7 ! one", "/NSIM", 7, 0, "one digit after the equals sign, then a comment"},
      {"/NSIM ", "/NSIM", 0, -2, "the keyword alone"},
  };
  for (const Case& c : cases) {
    // No case expects 99, so a call that left the status alone would be noticed. On every failure
    // the returned value is 0, which makes the status the only way to tell it from a real zero.
    int status = 99;
    EXPECT_EQ(r02kwnum(c.line, c.keyword, " ,;:=", "!", status), c.value) << c.source;
    EXPECT_EQ(status, c.status) << c.source;
  }
}

// Three plain numbers come first, then the named values Bo, L, Lambda and W, which land in beam,
// distance, wavelength and width.
TEST(CommandLine, ParameterLine) {
  double time = 0, distance = 0, wavelength = 0, width = 0;
  int first = 0, last = 0, beam = 0, status = 9;
  std::string out = console_text_of([&] {
    get_param("600 1 512 Bo=256 L=2400 Lambda=1.5 W=0.2", time, first, last, beam, distance,
              wavelength, width, status);
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(out, "");
  EXPECT_EQ(time, 600);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(last, 512);
  EXPECT_EQ(beam, 256);
  EXPECT_EQ(distance, 2400);
  EXPECT_EQ(wavelength, 1.5);
  EXPECT_EQ(width, 0.2);
  // Clearing these shows what the failing call writes. "7 8 9" lacks the named values, yet 7 and 9
  // are stored before the status becomes -1, so a caller cannot count on its old values after a
  // failure.
  time = first = last = 0;
  out = console_text_of([&] {
    get_param("7 8 9", time, first, last, beam, distance, wavelength, width, status);
  });
  EXPECT_EQ(status, -1);
  EXPECT_EQ(out, " GET_PARAM_MURL -E- Wrong first line format.\n");
  EXPECT_EQ(time, 7) << "values converted before the failure keep their new values";
  EXPECT_EQ(last, 9);
}

// Runs the driver through the shell and returns what it printed. The arguments must arrive already
// quoted for the shell, since only the driver's path is quoted here. Each run overwrites
// cmdline_out.txt in the working directory.
std::string run_command_line_driver(const std::string& quoted_arguments) {
  const std::string driver = std::string(PELMO_DRIVER_DIR) + "/command_line_driver";
  std::istringstream in;
  std::ostringstream messages;
  // The redirect covers this process's console while the command runs; the driver's own output
  // goes to the file.
  ConsoleRedirect redirect(in, messages);
  EXPECT_EQ(s_system(shell_quoted(driver) + " " + quoted_arguments + " > cmdline_out.txt"), 0);
  std::ifstream file("cmdline_out.txt");
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

TEST(CommandLine, TheProcessOwnLine) {
  // The empty last argument counts among the 7 raw ones, with status 1, but leaves no trace in the
  // joined line, which has 6 words. "-k=3" stays one word, so the whole of it is the key and its
  // value is empty.
  EXPECT_EQ(run_command_line_driver("'a b.dat' /x 5 'b,c.dat' /home/u/o.dat -k=3 ''"),
            " words  6\n"
            " line [\"a b.dat\" /x 5 \"b,c.dat\" /home/u/o.dat -k=3]\n"
            " again [\"a b.dat\" /x 5 \"b,c.dat\" /home/u/o.dat -k=3]\n"
            " word 1 [a b.dat]\n word 2 [/x]\n word 3 [5]\n word 4 [b,c.dat]\n"
            " word 5 [/home/u/o.dat]\n word 6 [-k=3]\n word 7 []\n"
            " raw  7\n"
            " raw 1  0 [a b.dat]\n raw 2  0 [/x]\n raw 3  0 [5]\n raw 4  0 [b,c.dat]\n"
            " raw 5  0 [/home/u/o.dat]\n raw 6  0 [-k=3]\n raw 7  1 []\n raw 8 -1 []\n"
            " key [/x] value [5]\n key [-k=3] value []\n"
            " positional [a b.dat]\n positional [b,c.dat]\n positional [/home/u/o.dat]\n");
  // Without arguments each loop that runs one past its count still prints one line, and the key
  // and positional loops print none.
  EXPECT_EQ(run_command_line_driver(""),
            " words  0\n line []\n again []\n word 1 []\n raw  0\n raw 1 -1 []\n");
}

}  // namespace
}  // namespace pelmo
