// The command monitor run in the test's process on console answers, with the data set open to
// inspection: recognition of command words, the short loads, the failure paths from the
// terminal, a command file and in automatic mode, and the dialogue commands.
#include "quarn/monitor.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "console_capture.hpp"
#include "monitor_fixture.hpp"
#include "package_files.hpp"
#include "quarn/configuration.hpp"
#include "sys/fixed_text.hpp"
#include "sys/units.hpp"

namespace pelmo::quarn {
namespace {

namespace fs = std::filesystem;

// Each test runs in a folder of its own holding the package's help file.
using testing_files::whole_file;

class Monitor : public testing_monitor::MonitorRun {};

TEST(Levels, SplitOfCommandLines) {
  Levels w = split_levels("LOAD,,NVAR");
  EXPECT_EQ(trimmed_text(w[0]), "LOAD");
  EXPECT_EQ(trimmed_text(w[1]), "");
  EXPECT_EQ(trimmed_text(w[2]), "NVAR");
  w = split_levels("  report  data; x !! comment words");
  EXPECT_EQ(trimmed_text(w[0]), "report");
  EXPECT_EQ(trimmed_text(w[2]), "x");
  EXPECT_EQ(trimmed_text(w[3]), "");
  w = split_levels("!! only a comment");
  EXPECT_EQ(trimmed_text(w[0]), "");
}

TEST_F(Monitor, RecognitionAndTheTerminalFailurePath) {
  EXPECT_EQ(run("\n!! a comment\nHELLO\nRE\nMAXN,500\nMES,5\n"), monitor_exit);
  EXPECT_TRUE(shows("     H(ELP)            this list\n"));  // HELLO shows HELP
  EXPECT_TRUE(shows(" ILLEGAL COMMAND: \"RE\"\n"));
  EXPECT_EQ(data().stat(st::max_evaluations), 500);  // MAXN,500 is LOAD,MAXN,500
  EXPECT_EQ(data().stat(st::message_level), 5);  // the next line was read after the failure
  EXPECT_EQ(data().stat(st::terminal_stopping), 1);
}

TEST_F(Monitor, FailureInACommandFileReturnsToTheTerminal) {
  std::ofstream("run.cmd") << "MESSAGE,2\nRE\nMESSAGE,7\n";
  EXPECT_EQ(run("OPEN,COMMAND,READ,run.cmd\nT-M,NO\n"), monitor_exit);
  EXPECT_TRUE(shows(" ==> MESSAGE,2\n ==> RE\n ILLEGAL COMMAND: \"RE\"\n QUARN: "));
  EXPECT_FALSE(shows("MESSAGE,7"));
  EXPECT_EQ(data().stat(st::message_level), 2);
  EXPECT_EQ(data().crUnit, 5);
  EXPECT_EQ(data().stat(st::command_file_open), 0);
}

TEST_F(Monitor, AutomaticModeReadsTheCommandFileAndFailsForGood) {
  std::ofstream("quarn.cmd") << "MESSAGE,3\nRE\nMESSAGE,8\n";
  std::ofstream("quarn.inp") << "\n";
  EXPECT_EQ(run("MODE,AUTO\n"), monitor_failure);
  EXPECT_EQ(data().MODEE4, automatic_mode);
  EXPECT_EQ(data().stat(st::message_level), 3);
  EXPECT_TRUE(shows(" ILLEGAL COMMAND: \"RE\"\n"));
  fs::remove("quarn.cmd");
  close_unit(3);
  close_unit(4);
  data().crUnit = data().drUnit = 5;
  data().MODEE4 = interactive_mode;
  EXPECT_EQ(run("MODE,AUTO\n"), monitor_failure);  // no command file: MODE fails
  EXPECT_TRUE(shows(" COMMAND \"MODE,AUTO\" WAS FAILED TO EXECUTE\n"));
}

TEST_F(Monitor, ClosingTheCommandFileReturnsToInteractiveMode) {
  std::ofstream("c.cmd") << "MODE,AUTO\nCLOSE,COMMAND,READ\n";
  std::ofstream("quarn.inp") << "\n";
  EXPECT_EQ(run("OPEN,COMMAND,READ,c.cmd\nRE\nMESSAGE,6\n"), monitor_exit);
  EXPECT_EQ(data().MODEE4, interactive_mode);
  EXPECT_EQ(data().stat(st::message_level), 6);  // the monitor went on after RE
}

TEST_F(Monitor, OutputFileKeepsItsTextAndGetsEveryCommand) {
  std::ofstream("out.txt") << "earlier run\n";
  EXPECT_EQ(run("OPEN,DATA,WRITE,out.txt\nT-M\nCLOSE,DATA,WRITE\n"), monitor_exit);
  EXPECT_EQ(whole_file("out.txt"), "earlier run\n" + std::string(testing_files::separator_block_text) +
                                       " ==> USER-COMMAND: T-M\n"
                                       " ==> USER-COMMAND: CLOSE,DATA,WRITE\n");
  EXPECT_EQ(data().stat(st::terminal_stopping), 1);
}

TEST_F(Monitor, LongFileNamesReachTheirFilesWhole) {
  const std::string name = "an_output_file_name_longer_than_thirty_two_characters.txt";
  EXPECT_EQ(run("OPEN,DATA,WRITE," + name + "\nCLOSE,DATA,WRITE\n"), monitor_exit);
  EXPECT_TRUE(fs::exists(name));
  EXPECT_EQ(data().output_file, name);
}

TEST_F(Monitor, SetCommands) {
  // Each case is one run of the monitor, which starts from a cleared status vector.
  struct Case {
    std::string answers;
    int element, value;
    std::string shown;  // a text the screen holds ("" none)
  };
  const std::vector<Case> cases = {
      {"SET,GRADIENT,3\n", st::derivative_scheme, 3, ""},
      {"SET,GRADIENT,3\nSET,GRADIENT,4\n", st::derivative_scheme, 3,
       " ILLEGAL COMMAND: \"SET,GRADIENT,4\"\n"},
      {"SET,STATUS,7,4\n", st::terminal_stopping, 0, ""},
      {"SET,STATUS,7,4\n", st::message_level, 4, ""},
      {"MESSAGE,4\n", st::terminal_stopping, 1, ""},
      {"MESSAGE,4\nMESSAGE,2\n", st::terminal_stopping, 0, ""},
      {"SET,TERM,LOCAL,5\n", st::local_termination, 5, ""},
      {"SET,TERM,OVERALL,WEAK\n", st::overall_termination, 1, ""},
      {"SET,DW,FILE\n", st::output_file_open, 0,
       "Output data file NOT OPENED!\n COMMAND \"SET,DW,FILE\" WAS FAILED TO EXECUTE\n"},
      {"SET,ELSE\nMESSAGE,6\n", st::message_level, 6, ""},
      {"SET,STATUS,106,1\n", st::message_level, 1, " ILLEGAL COMMAND: \"SET,STATUS,106,1\"\n"},
      {"SET,STATUS,7\n2\n", st::message_level, 2, "Its value?"},
      {"SET\n", st::message_level, 1, " Please express your desire more exactly!\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run(c.answers), monitor_exit) << c.answers;
    EXPECT_EQ(data().stat(c.element), c.value) << c.answers;
    if (!c.shown.empty()) {
      EXPECT_TRUE(shows(c.shown)) << c.answers << "\n" << screen_;
    }
  }
}

TEST_F(Monitor, ScalingDirectionAndConditionLimit) {
  data().xScale[0] = 2;
  data().xScale[1] = 4;
  data().xStart[0] = data().xStart[1] = 1;
  // nVar 2 and xScale defined, then SET,X twice.
  EXPECT_EQ(run("SET,S,35,2\nSET,S,54,1\nSET,X\nSET,X\n"), monitor_exit);
  EXPECT_EQ(data().xStart[0], 2);
  EXPECT_EQ(data().xStart[1], 4);
  EXPECT_EQ(data().stat(57), 1);
  EXPECT_TRUE(shows(" Argument values already scaled!\n"));
  EXPECT_EQ(run("SET,S,35,2\nSET,S,54,1\nSET,S,57,1\nSET,X,OFF\n"), monitor_exit);
  EXPECT_EQ(data().xStart[1], 1);
  EXPECT_EQ(data().stat(57), 0);
  data().V_eigen[max_variables + 1] = 7;  // element (2, 2)
  EXPECT_EQ(run("SET,S,35,2\nSET,S,61,1\nSET,DIR,HESSE,0\n2\n"), monitor_exit);
  EXPECT_TRUE(shows(" Wrong eigenvector index, please reload\n"));
  EXPECT_TRUE(shows("Index of the eigenvector?"));
  EXPECT_EQ(data().direct[1], 7);
  EXPECT_EQ(data().stat(59), 1);
  // Without hCond the limit is loaded first; a method that does not use it leaves it
  // undefined, and the command fails instead of pushing the LOAD for ever.
  EXPECT_EQ(run("SET,DA\n"), monitor_exit);
  EXPECT_TRUE(shows(" \"hCond\" is not used in this context (min. method, etc.)\n"));
  EXPECT_TRUE(shows(" COMMAND \"SET,DA\" WAS FAILED TO EXECUTE\n"));
  EXPECT_EQ(data().stat(st::condition_switch), 0);
}

TEST_F(Monitor, SystemCommandAloneAsksForTheCommand) {
  // The command after "@" on the line ends at the first blank: "touch x" runs touch alone.
  EXPECT_EQ(run("@\ntouch made by_answer\n@echo>line_made\n@touch x\n"), monitor_exit);
  EXPECT_TRUE(shows(" Enter the system command (\"EXit\" to quit): "));
  EXPECT_TRUE(fs::exists("made"));
  EXPECT_TRUE(fs::exists("by_answer"));
  EXPECT_TRUE(fs::exists("line_made"));
  EXPECT_FALSE(fs::exists("x"));
  EXPECT_EQ(run("@\nEXIT\n"), monitor_exit);  // abandoned
}

TEST_F(Monitor, CommandFileSwitchIsTheFirstCommand) {
  std::ofstream("first.cmd") << "MESSAGE,9\nEXIT\nMESSAGE,1\n";
  data().settings.switches = {"/cmd=first.cmd", "-ucmd=answers.txt"};
  EXPECT_EQ(run(""), monitor_exit);
  EXPECT_TRUE(shows(" Key # 1: [/cmd=first.cmd]\n Key # 2: [-ucmd=answers.txt]\n"));
  EXPECT_EQ(data().stat(st::message_level), 9);  // EXIT in the file ends the monitor
  EXPECT_EQ(data().crUnit, 5);
}

}  // namespace
}  // namespace pelmo::quarn
