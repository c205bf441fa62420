// The start-up replayed through the test host: configuration, title, banner and mode question,
// command-file switches, quitting the title, the passive mode's command file, the final report
// and the stop texts with their exit statuses.
#include "quarn/startup.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "package_files.hpp"
#include "program_run_directory.hpp"

namespace pelmo::quarn {
namespace {

using testing_files::whole_file;

// Runs the host driver as a separate process in a directory of its own and checks its output, exit
// status and the files it leaves. A test first writes the configuration or command files it wants,
// then passes the arguments and the typed input to run. Input lines are used up in the order of
// the questions, so a script depends on which questions the start-up asks. Without quarn.ini the
// mode question takes the first line.
class Startup : public testing::ProgramRunDirectory {
 protected:
  Startup() : ProgramRunDirectory(std::string(PELMO_DRIVER_DIR) + "/quarn_host_driver") {}
  void SetUp() override {
    ProgramRunDirectory::SetUp();
    // copy_file throws if the source is missing or the target exists, so the directory must not
    // hold a quarn.hlp yet. The target is a relative path, which is why the base is set up first.
    std::filesystem::copy_file(std::string(PELMO_SOURCE_DIR) + "/quarn/quarn.hlp", "quarn.hlp");
  }
  void TearDown() override {
    // dir_ is still needed after the base's TearDown, and remove_all then deletes it with
    // everything the program wrote there.
    ProgramRunDirectory::TearDown();
    std::filesystem::remove_all(dir_);
  }
};

constexpr std::string_view mode_question = " Dialogue mode [ Interactive / PASSive ] ";
constexpr std::string_view banner_line =
    "      DIALOGUE SERVICE PROGRAM FOR MINIMIZATION OF NONLINEAR MULTIVARIATE\n";

TEST_F(Startup, NoConfigurationAndNoArguments) {
  const testing::ProcessRun r = run({}, "\n");
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(r.output.rfind(" E4MAIN -W- Initialization file quarn.ini not found!\n", 0), 0u);
  const std::size_t title = r.output.find("Q U A R N");
  const std::size_t banner = r.output.find(banner_line);
  const std::size_t question = r.output.find(mode_question);
  // These must come before the order checks: npos is the largest value, so a missing banner would
  // otherwise pass as standing after the title.
  ASSERT_NE(title, std::string::npos);
  ASSERT_NE(banner, std::string::npos);
  ASSERT_NE(question, std::string::npos);
  EXPECT_LT(title, banner);
  EXPECT_LT(banner, question);
  EXPECT_NE(r.output.find("      Latest revision: 09 May 02 03:30\n"), std::string::npos);
  EXPECT_EQ(r.output.find("END OF JOB"), std::string::npos);  // nVar 0: no report
  // 31 is the length of the stop text with its newline, so nothing may be printed after it.
  EXPECT_EQ(r.output.substr(r.output.size() - 31), " E4MAIN --- Normal termination\n");
}

// Both key prefixes, the slash and the hyphen, are accepted. With a command file given, title and
// mode question are skipped and the commands run at once.
TEST_F(Startup, CommandFileSwitches) {
  std::ofstream("run.cmd") << "MESSAGE,4\nEXIT\n";
  const testing::ProcessRun r = run({"/cmd=run.cmd", "-ucmd=answers.txt"});
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(r.output.find("Q U A R N"), std::string::npos);
  EXPECT_EQ(r.output.find(mode_question), std::string::npos);
  EXPECT_NE(r.output.find(" Key # 1: [/cmd=run.cmd]\n Key # 2: [-ucmd=answers.txt]\n"),
            std::string::npos)
      << r.output;
  EXPECT_NE(r.output.find(" ==> MESSAGE,4\n ==> EXIT\n"), std::string::npos) << r.output;
}

TEST_F(Startup, QuitAtTheFirstTitlePage) {
  // A value after the key needs a line at least 3 characters longer than the key.
  std::ofstream("quarn.ini") << "ScreenHight = 5\n";
  const testing::ProcessRun r = run({}, "E\n");
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_NE(r.output.find("===> Enter \"E\" to quit or press CR for more information: "),
            std::string::npos);
  EXPECT_EQ(r.output.find(mode_question), std::string::npos);
  EXPECT_NE(r.output.find(" QUARN: "), std::string::npos);  // the monitor started at once
}

// The answers are turned into quarn.cmd, which is then run at once, as the echoed commands show.
// The echo drops the blank that starts a line of the file.
TEST_F(Startup, PassiveModeCommandFiles) {
  testing::ProcessRun r = run({}, "PASS\nTest\nn\nn\nn\nn\nT\n");
  EXPECT_EQ(r.exit_status, 0) << r.output;
  EXPECT_EQ(whole_file("quarn.cmd"),
            " MODE,INTERACTIVE\n METHOD,B-F-G-S\n PROBLEM,TEST,1,5\n LOAD,TERMINAL,NVAR\n"
            " LOAD,TERMINAL,XSTART\n MESSAGE,1\n RUN\n REPORT,,DATA\n CLOSE,COMMAND,READ\n");
  EXPECT_NE(r.output.find(" ==> MODE,INTERACTIVE\n ==> METHOD,B-F-G-S\n"), std::string::npos);
  r = run({}, "PASS\nUser\nn\ny\nn\nT\n");
  // The first dialogue left a longer quarn.cmd behind. Comparing the whole file shows that it is
  // replaced and not appended to.
  EXPECT_EQ(whole_file("quarn.cmd"),
            " MODE,INTERACTIVE\n METHOD,B-F-G-S\n PROBLEM,USER\n MESSAGE,1\n RUN\n"
            " REPORT,,DATA\n CLOSE,COMMAND,READ\n");
}

TEST_F(Startup, FailedAutomaticRunReportsAndFails) {
  std::ofstream("quarn.cmd") << "RE\n";
  std::ofstream("quarn.inp") << "\n";
  // The empty line answers the mode question. Element 35 gives the problem two variables, since
  // the final report is left out when there are none.
  const testing::ProcessRun r = run({}, "\nSET,S,35,2\nMODE,AUTO\n");
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_NE(r.output.find(" ILLEGAL COMMAND: \"RE\"\n"), std::string::npos);
  EXPECT_NE(r.output.find(" ----------------------------- END OF JOB -----------------------------\n"),
            std::string::npos);
  // No function was evaluated, so the report shows the starting zeros. It is printed although the
  // run failed.
  EXPECT_NE(r.output.find(" Produced function minimum is equal to  0.0000000E+00\n at the point:\n"),
            std::string::npos)
      << r.output;
  EXPECT_NE(r.output.find(" after          0 function evaluations,\n"), std::string::npos);
  // The host prints this text from the value e4main returned, so the failure came back as an
  // ordinary result that carries exit status 1.
  EXPECT_EQ(r.output.substr(r.output.size() - 32), " E4MAIN -E- FAILURE TERMINATION\n");
}

}  // namespace
}  // namespace pelmo::quarn
