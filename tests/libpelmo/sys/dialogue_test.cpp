// Dialogue questions: the prompt-line layout (the documented 57/16 example column by column),
// the prompt at a column, and whole dialogues replayed from answer files by the dialogue
// driver run as a subprocess, compared byte for byte with their transcripts.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "sys/dialogue.hpp"
#include "sys/shell.hpp"
#include "sys/sysinf.hpp"
#include "sys/units.hpp"

namespace pelmo {
namespace {

// Checks the prompt builders in process and the whole question loops from outside. The PromptLine
// tests call the layout routines on buffers filled with stars, or on a redirected console. The
// DialogueReplay tests give run_driver a scenario and the reply lines, and compare the text and
// status it returns. Replies are not echoed, so in an expected transcript the result or message
// follows the prompt on the same line. A prompt that appears twice before a result means that a
// reply was refused.
struct DriverRun {
  std::string output;
  // Differs from the 0 that the tests expect, so a status that was never set cannot pass for
  // success.
  int status = -99;
};

// Runs the dialogue driver with an answer file on standard input.
DriverRun run_driver(const std::string& scenario, const std::string& answers) {
  // Files named after the test, since the tests of this folder run in parallel in one place.
  static int run_count = 0;
  // The counter keeps apart several runs within one test, such as the three of
  // FileNameThatCannotBeParsed.
  const std::string tag =
      std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
      std::to_string(++run_count);
  const std::string answer_file = tag + "_answers.txt", transcript_file = tag + "_out.txt";
  // The temporary stream is closed at the end of this statement, so the replies are in the file
  // before the shell opens it.
  std::ofstream(answer_file, std::ios::binary) << answers;
  const std::string driver = std::string(PELMO_DRIVER_DIR) + "/dialogue_driver";
  DriverRun run;
  std::istringstream in;
  std::ostringstream messages;
  {
    // Keeps console text written in this process while the command is started out of the test's
    // own output; the driver's text goes to the transcript file instead.
    ConsoleRedirect redirect(in, messages);
    // The scenario is left unquoted so that a caller can pass several words with quotes of its
    // own, as the FAT case does. The error stream is joined after standard output has been sent to
    // the file; in the other order it would miss the transcript.
    run.status = s_system(shell_quoted(driver) + " " + scenario + " < " +
                          shell_quoted(answer_file) + " > " + shell_quoted(transcript_file) +
                          " 2>&1");
  }
  std::ifstream file(transcript_file, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  run.output = text.str();
  return run;
}

// The widths add up as 20 for the question, a blank, 19 dots, a blank and a field of 16, which
// makes 57. The field counts its brackets: "< ", four blanks of padding, the 8 characters of the
// default and " >". The buffer is longer than the minimum width, and its last 18 stars must turn
// into blanks.
TEST(PromptLine, DocumentedLayoutColumnByColumn) {
  // 20-character question, 8-character default, minimum width 57, minimum field 16.
  std::string line(75, '*');
  r02mplf("Twenty chars quest.?", "8 chars!", line, 57, 16);
  EXPECT_EQ(line.substr(0, 20), "Twenty chars quest.?");  // columns 1-20
  EXPECT_EQ(line[20], ' ');                               // column 21
  EXPECT_EQ(line.substr(21, 19), std::string(19, '.'));   // columns 22-40
  EXPECT_EQ(line[40], ' ');                               // column 41
  EXPECT_EQ(line.substr(41, 2), "< ");                    // columns 42-43
  EXPECT_EQ(line.substr(43, 4), "    ");                  // columns 44-47
  EXPECT_EQ(line.substr(47, 8), "8 chars!");              // columns 48-55
  EXPECT_EQ(line.substr(55, 2), " >");                    // columns 56-57
  EXPECT_EQ(line.substr(57), std::string(18, ' '));
}

TEST(PromptLine, WidthsCutsAndMissingParts) {
  struct Case {
    const char* question;
    const char* default_text;
    std::size_t length, min_width, min_field;
    const char* expected;  // trailing blanks dropped
  };
  // Dots fill up to the minimum width: "Q", a blank and 8 dots make 10. When space runs out the
  // question gives way first: in 20 columns "< default >" takes 11 and a blank 1, which leaves 8
  // for "A long q". The default is cut only when it cannot fit by itself: 12 columns less 4 for
  // the brackets leave "a much t", and the question vanishes.
  const std::vector<Case> cases = {
      {"Q", "", 20, 10, 4, "Q ........"},
      {"", "", 8, 5, 4, "....."},
      {"", "ab", 20, 10, 4, "... < ab >"},
      {"Question", "default", 20, 5, 4, "Question < default >"},
      {"A long question text", "default", 20, 5, 4, "A long q < default >"},
      {"Q", "a much too long default", 12, 5, 30, "< a much t >"},
      {"Question", "d", 30, 28, 1, "Question ............. < d >"},
  };
  for (const Case& c : cases) {
    std::string line(c.length, '*');
    r02mplf(c.question, c.default_text, line, c.min_width, c.min_field);
    // Padding by the full length and cutting afterwards gives the right number of blanks for an
    // expected text of any size up to that length.
    const std::string expected = std::string(c.expected) + std::string(c.length, ' ');
    EXPECT_EQ(line, expected.substr(0, c.length)) << c.question << "|" << c.default_text;
  }
  std::string fixed(30, '*');
  // Takes no minimum field; the result equals the last case of the table, 28 characters and two
  // blanks.
  r02mplfix("Question", "d", fixed, 28);
  EXPECT_EQ(fixed, "Question ............. < d >  ");
}

TEST(PromptLine, PromptAtAColumn) {
  // i05ask depends on the screen width in the system block, so the block has to be filled before
  // the first prompt.
  fill_sysinf();
  std::istringstream in;
  std::ostringstream out;
  {
    ConsoleRedirect redirect(in, out);
    i05ask("Output file:", 20);
    i05ask("", 20);
    i05ask("A text longer than the column", 20);
  }
  // Three prompts stand in one line because none ends with a line break. The question's own colon
  // is not doubled, an empty question leaves only the colon, and a text beyond the column is kept
  // whole without dots. In the first, a blank, 11 letters, a blank and 5 dots make 18 characters
  // before the colon.
  EXPECT_EQ(out.str(), " Output file .....:  :  A text longer than the column: ");
  EXPECT_EQ(out.str().find(':'), 18u) << "colon in screen column 19 for answer column 20";

  // An unfilled block: two messages, then a width of 60.
  const SystemBlock filled = sysinf();
  // sysinf() gives access to one block shared by the whole process, so the test empties it in
  // place and has to put the copy back for the tests that follow.
  sysinf() = SystemBlock{};
  std::ostringstream unfilled;
  {
    ConsoleRedirect redirect(in, unfilled);
    i05ask("Name", 70);
  }
  sysinf() = filled;
  // Column 70 is not reached: " Name " and 51 dots put the colon in column 58.
  EXPECT_EQ(unfilled.str(),
            " I05ASK ---E- \"screenW\" from  @sysinf.fi  not defined!\n"
            "              Don't forget to include  @sysinf.fd  in the main program!\n"
            " Name " + std::string(51, '.') + ": ");
}

TEST(DialogueReplay, TextQuestions) {
  // The empty line takes the default 7. The line starting with "!" is skipped without a new
  // prompt, so "plain words" answers the third question.
  const DriverRun run = run_driver("text", "my project\n\n!comment\nplain words\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output,
            " Enter the project description .......... <         none >:  description: "
            "[my project                              ]\n"
            " A question that is long enough to need\n"
            " more than one line before the dots, with\n"
            " words to cut at ........................ <            7 >:  long: "
            "[7                                       ]\n"
            " No default here .........................................:  plain: "
            "[plain words                             ]\n");
}

TEST(DialogueReplay, YesNoQuestionsAskAgain) {
  // "maybe" is refused and the empty line then takes No; "n" overrides the default Yes; the last
  // question has no default, so its empty line is refused and "Y" settles it.
  const DriverRun run = run_driver("yesno", "maybe\n\nn\n\nY\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output,
            " Fit the data [ Y / N ] ................. <           No >:  Please answer by Yes,"
            " No, or CR for default. \n"
            " Fit the data [ Y / N ] ................. <           No >:  fit: [N]\n"
            " Plot the result [ Y / N ] .............. <          Yes >:  plot: [N]\n"
            " [ Y / N ] ...............................................:  Please answer by Yes,"
            " No, or CR for default. \n"
            " [ Y / N ] ...............................................:  bare: [Y]\n");
}

TEST(DialogueReplay, FileNameQuestions) {
  const DriverRun run =
      run_driver("names", "a-name-too-long-for-16\nrun1\n!skipped\nrun2.txt\n\n\n");
  EXPECT_EQ(run.status, 0);
  const std::string prompt = " Input data file ........................ <         .dat >: ";
  // The 22-character name is refused rather than cut to 16. "run1" gains the default extension
  // while "run2.txt" keeps its own, and an empty reply gives a blank name, not the previous one or
  // a bare ".dat".
  EXPECT_EQ(run.output, prompt + " ASKNAM -E- File name too long.\n" + prompt +
                            " name: [run1.dat        ]\n" + prompt +
                            " name: [run2.txt        ]\n" + prompt +
                            " name: [                ]\n"
                            " Any file ................................................:  any:"
                            " [                ]\n");
}

TEST(DialogueReplay, OneNumberQuestions) {
  // A letter in the answer asks again without a message; a trailing comma is dropped; an
  // empty answer keeps the value itself, not its rounded text 0.1235.
  const DriverRun run = run_driver("numbers", "12a\n12,\n\n\n2.5;\n");
  EXPECT_EQ(run.status, 0);
  const std::string points = " Number of points ....................... <";
  const std::string ratio = " Smoothing ratio ........................ <";
  // The third prompt offers 12, the value just read, and the empty reply keeps it. The last reply
  // shows that a trailing semicolon is dropped like a comma.
  EXPECT_EQ(run.output, points + "           10 >: " + points +
                            "           10 >:  points    12\n" + points +
                            "           12 >:  points    12\n" + ratio +
                            "       0.1235 >:  ratio  0.1234567890\n" + ratio +
                            "       0.1235 >:  ratio  2.5000000000\n");
}

TEST(DialogueReplay, TwoNumberQuestions) {
  // One number sets the first value and keeps the second; a bad word gives the message and
  // the question again; an empty answer keeps both.
  const DriverRun run = run_driver("pairs", "5\n3 x\n7;9\n\n0.5,1e-1\n");
  EXPECT_EQ(run.status, 0);
  const std::string range = " First and last point ...... <";
  const std::string angles = " Angular range ............. <";
  // After "3 x" the prompt still offers 5 and 2, so the valid 3 was not stored on its own. The
  // input is used up at the second angle question, so the transcript stops right after that
  // prompt.
  EXPECT_EQ(run.output,
            range + "            1,           2 >:  range     5     2\n" + range +
                "            5,           2 >:  ASKINUM2 -E- Please repeat the load\n" + range +
                "            5,           2 >:  range     7     9\n" + range +
                "            7,           9 >:  range     7     9\n" + angles +
                "     1.000e-2,      0.2500 >:  angles    0.5000    0.1000\n" + angles +
                "       0.5000,      0.1000 >: ");
  // Three empty lines pass the integer questions, so the last two replies reach the real pair. The
  // search asks only that the message appears, not which of them caused it.
  const DriverRun bad_real = run_driver("pairs", "\n\n\n1,2,3\n0.1 y\n");
  EXPECT_NE(bad_real.output.find(">:  ASKDNUM2 -E- Invalud input, please enter again\n"),
            std::string::npos);
}

TEST(DialogueReplay, FileNameCompletedFromTheDefault) {
  const std::string prompt = " Output file < /data/runs/sample.dat >: ";
  struct Case {
    const char* answers;
    std::string output;
    const char* source;
  };
  // A bare name takes the default's extension but not its folder, a closing dot asks for no
  // extension, and "*" brings folder and name. The second case shows five prompts for four rounds
  // because the refused reply is asked again within its round. Unlike the other questions, this
  // one does not end the program when input runs out.
  const std::vector<Case> cases = {
      {"out\n.\nout.\n*.txt\n",
       prompt + " spec  0 [out.dat]\n" + prompt + " spec  0 [/data/runs/sample.dat]\n" + prompt +
           " spec  0 [out]\n" + prompt + " spec  0 [/data/runs/sample.txt]\n",
       "documented: bare name, \".\", name with a dot, \"*\" as the name"},
      {"!comment\na/~/x\nx.y\n",
       prompt + " spec  0 [/data/runs/sample.dat]\n" + prompt +
           " R02PFS ---E- DIRECTORY field not in order in\n              \"a/~/x\"\n" + prompt +
           " spec  0 [x.y]\n" + prompt + " spec  0 [/data/runs/sample.dat]\n" + prompt +
           " spec  0 [/data/runs/sample.dat]\n",
       "a comment keeps the default, a wrong answer is asked again, end of input keeps it"},
  };
  for (const Case& c : cases) {
    const DriverRun run = run_driver("default", c.answers);
    EXPECT_EQ(run.status, 0) << c.source;
    EXPECT_EQ(run.output, c.output) << c.source;
  }
  // The single quotes keep the shell from reading the backslashes. The warning about the blank
  // word is expected once, although the question is asked four times.
  const DriverRun fat = run_driver("'default' 'blank' 'C:\\DATA\\RUN.DAT'", "NEW\nD:*\n\n\n");
  const std::string fat_prompt = " Output file ..... < C:\\DATA\\RUN.DAT >: ";
  const std::string kept = fat_prompt + " spec  0 [C:\\DATA\\RUN.DAT]\n";
  EXPECT_EQ(fat.output, " I05EFND --W- No file system specified, FAT will be used.\n" +
                            fat_prompt + " spec  3 [NEW.DAT]\n" + kept + kept + kept)
      << "the device comes with the default's name";
}

TEST(DialogueReplay, FileNameThatCannotBeParsed) {
  // The split's own message, the question's warning with the answer, and the default
  // extension added since no extension was recognised.
  const DriverRun run = run_driver("names", "x y\n");
  // The reply is used in spite of the parse error, so a name comes out before the next prompt
  // meets the end of input.
  const std::string prompt = " Input data file ........................ <         .dat >: ";
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, prompt +
                            " R02PFS ---E- Multiple FILE NAME definition in\n"
                            "              \"x y\"\n"
                            " ASKNAM --W-: Error parsing file name:\n"
                            " \"x y\"\n"
                            " name: [x y.dat         ]\n" +
                            prompt);
  // A name with its own extension keeps it, blank or not: no second extension is added.
  const DriverRun own = run_driver("names", "a b.dat\n");
  EXPECT_EQ(own.status, 0);
  EXPECT_NE(own.output.find(" name: [a b.dat         ]\n"), std::string::npos) << own.output;
  // The dot in the folder's name does not count as an extension, so ".dat" is still added.
  const DriverRun folder = run_driver("names", "my.runs/a b\n");
  EXPECT_NE(folder.output.find(" name: [my.runs/a b.dat ]\n"), std::string::npos) << folder.output;
}

TEST(DialogueReplay, EndOfInputEndsWithStatusZero) {
  struct Case {
    const char* scenario;
    const char* answers;
    const char* output;
  };
  // Each expected text stops right after a prompt, with no result and no line break. A comment
  // alone counts as no reply, and in the last case the first question is completed before the
  // second finds no input.
  const std::vector<Case> cases = {
      {"text", "", " Enter the project description .......... <         none >: "},
      {"text", "!only a comment\n",
       " Enter the project description .......... <         none >: "},
      {"yesno", "", " Fit the data [ Y / N ] ................. <           No >: "},
      {"names", "", " Input data file ........................ <         .dat >: "},
      {"numbers", "\n", " Number of points ....................... <           10 >:  points"
                         "    10\n Number of points ....................... <           10 >: "},
  };
  for (const Case& c : cases) {
    const DriverRun run = run_driver(c.scenario, c.answers);
    EXPECT_EQ(run.status, 0) << c.scenario;
    EXPECT_EQ(run.output, c.output) << c.scenario;
  }
}

}  // namespace
}  // namespace pelmo
