// The REPORT command byte for byte: right after start, after a bounded run, the status vector
// to a file, the Hessian only when defined, the identification and its near miss, and a report
// appended to an output data file.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>

#include "monitor_fixture.hpp"
#include "package_files.hpp"

namespace pelmo::quarn {
namespace {

// Drives the monitor with scripted command lines and compares what REPORT prints, on the screen or
// in an output file, with literal text. The fixture's run feeds the script and leaves the output
// in screen_, while files are read back from disk. Text that changes from run to run goes through
// masked first, and the shared blocks start_values and closing_block are spliced into the expected
// strings. A run starts with a fresh status vector but keeps the arrays of data(), so a test that
// needs a variable count sets element 35 in every script.
class Report : public testing_monitor::MonitorRun {};

// The screen with the date line and the CPU time masked.
std::string masked(const std::string& text) {
  // Only the form dd-Mon-yyyy time hh:mm:ss is masked. A date or time printed in another form
  // stays in the text and is still compared.
  std::string out = std::regex_replace(text, std::regex(" \\d\\d-[A-Z][a-z][a-z]-\\d{4} time \\d\\d:\\d\\d:\\d\\d"),
                                       " <date> time <time>");
  // The run of blanks before the minutes is swallowed too, so the width of the time field is not
  // checked.
  return std::regex_replace(out, std::regex("CPU time used: +\\d+ min +[0-9.]+ sec"), "CPU time used: <cpu>");
}

// The result begins with the marker itself. A missing marker gives an empty string, so the
// comparison that follows fails instead of throwing.
std::string after(const std::string& text, const std::string& marker) {
  const std::size_t at = text.find(marker);
  return at == std::string::npos ? std::string() : text.substr(at);
}

// The value lines of a data report with every value 0 but the fixed ones.
constexpr std::string_view start_values =
    " number of performed function evaluations ----- : 0\n"
    " number of performed iterations --------------- : 0\n"
    " number of performed gradient estimations ----- : 0\n"
    " maximum number of function evaluations ------- : 0\n"
    " maximum number of search iterations ---------- : 0\n"
    " total number of problem variables ------------ : 0\n"
    " number of problem variables to be varied ----- : 0\n"
    " maximum allowed number of variables ---------- : 128\n"
    " function value ------------------------------- : 0.0\n"
    " rel/abs function tolerance to be attained ---- : 0.0\n"
    " tolerance multiplier switch ------------------ : 0.0          (OFF)\n"
    " upper bound on hessian condition number ------ : 0.0          (OFF)\n"
    " temperature and scedule factor --------------- : 0.0,              0.0\n"
    " function computation noise (rel/abs) --------- : 0.0\n"
    " relative machine precision ------------------- : 2.220446e-016\n"
    " message level -------------------------------- : 1\n";

// Matches masked text only, because the CPU time is already replaced by its placeholder here.
constexpr std::string_view closing_block =
    " //////////////////////////////////////////////////////////////////////\n"
    "\n"
    " CPU time used: <cpu>\n"
    "\n";

// The second, empty line of the script answers the pause after the values. The input then runs out
// at the next prompt without an EXIT, and the run still ends with monitor_exit.
TEST_F(Report, RightAfterStart) {
  EXPECT_EQ(run("REPORT,,DATA\n\n"), monitor_exit);
  // The newline after the first prompt is the report's own leading empty line: typed commands do
  // not appear in screen_. The same empty line stands before the date in the file version of the
  // report.
  EXPECT_EQ(masked(screen_), " QUARN: \n"
                             " <date> time <time>\n"
                             "\n"
                             "Objective function -- : ... UNDEFINED ... (0-dimensional)\n"
                             "Chosen algorithm ---- : ... UNDEFINED ...\n"
                             "Overall termination - : hard checking mode\n"
                             "\n" + std::string(start_values) +
                             " ===> Press CR to continue: " + std::string(closing_block) +
                             " QUARN: ");
}

// Variables exist after this run, so the report goes on after the pause with the fixing flags, the
// point and both bounds. With no variables, as right after start, these sections are left out.
TEST_F(Report, BoundedRunListsTheBounds) {
  EXPECT_EQ(run("PROBLEM,TEST,10\n\nMETHOD,SB\nRUN\n\n\nREPORT,,DATA\n\nEXIT\nY\nY\n"), monitor_exit);
  // The prompt directly followed by a date line marks where a report typed at the prompt begins.
  // The search takes the first such place and so skips what PROBLEM, METHOD and RUN printed before
  // it.
  const std::string last = after(masked(screen_), " QUARN: \n <date>");
  // The cut falls at the prompt with extra blanks after it, where the output of EXIT begins. If
  // that prompt were missing, find would return npos and the whole rest would be compared, which
  // fails with the full text shown.
  EXPECT_EQ(last.substr(0, last.find(" QUARN:    ")),
            " QUARN: \n"
            " <date> time <time>\n"
            "\n"
            "Objective function -- : One-dimensional problem (1-dimensional)\n"
            "Chosen algorithm ---- : B-F-G-S with simple bounds\n"
            "\n"
            " number of performed function evaluations ----- : 30\n"
            " number of performed iterations --------------- : 0\n"
            " number of performed gradient estimations ----- : 0\n"
            " maximum number of function evaluations ------- : 200\n"
            " maximum number of search iterations ---------- : 30\n"
            " total number of problem variables ------------ : 1\n"
            " number of problem variables to be varied ----- : 1\n"
            " maximum allowed number of variables ---------- : 128\n"
            " function value ------------------------------- : -6.088662e+000\n"
            " rel/abs function tolerance to be attained ---- : 0.0\n"
            " tolerance multiplier switch ------------------ : 0.0          (OFF)\n"
            " upper bound on hessian condition number ------ : 0.0          (OFF)\n"
            " temperature and scedule factor --------------- : 0.0,              0.0\n"
            " function computation noise (rel/abs) --------- : 0.0\n"
            " relative machine precision ------------------- : 2.220446e-016\n"
            " message level -------------------------------- : 1\n"
            " ===> Press CR to continue:  ----------------------------------------------------------------------\n"
            " fixative-vector\n"
            "      1\n"
            "\n"
            " ----------------------------------------------------------------------\n"
            " argument values\n"
            "  8.164966E+00\n"
            "\n"
            " ----------------------------------------------------------------------\n"
            " lower bounds on variables\n"
            " -1.000000E+20\n"
            "\n"
            " ----------------------------------------------------------------------\n"
            " upper bounds on variables\n"
            "  1.000000E+20\n"
            "\n" + std::string(closing_block));
}

TEST_F(Report, StatusVectorToAFileWritesNothing) {
  // OPEN is not echoed, since the file is opened only by that command. CLOSE is echoed, so the
  // echo has to be written before the file is closed.
  EXPECT_EQ(run("OPEN,DATA,WRITE,out.txt\nREPORT,FILE,S\nCLOSE,DATA,WRITE\n"), monitor_exit);
  // Only the echo of the commands reaches the file.
  EXPECT_EQ(testing_files::whole_file("out.txt"),
            std::string(testing_files::separator_block_text) +
                " ==> USER-COMMAND: REPORT,FILE,S\n ==> USER-COMMAND: CLOSE,DATA,WRITE\n");
  // The terminal does get the vector. The heading with the first row and the row of element 97 are
  // checked, including the blanks that pad the comment column.
  EXPECT_EQ(run("REPORT,TERMINAL,S\n"), monitor_exit);
  EXPECT_TRUE(shows(" Current content of the status-vector\n No., Value, Comment:\n"
                    "   1      0   problem code: 1:19=TEST, 20=USER's                \n"));
  EXPECT_TRUE(shows("  97    123   first seed for random generators                  \n"));
}

// Element 50 of the status vector says whether the Hessian is defined. The array holds the same
// values in both runs, so the flag alone decides whether the matrix is printed.
TEST_F(Report, HessianOnlyWhenDefined) {
  // The matrix is stored with a stride of 128, the maximum number of variables, whatever the
  // actual count. Element (i, j) counted from 0 is at i + 128 j, so 1 and 128 are the two
  // off-diagonal places and 129 is the second diagonal one.
  data().Hesse[0] = 2;
  data().Hesse[1] = data().Hesse[128] = 3;
  data().Hesse[129] = 10;
  EXPECT_EQ(run("SET,S,35,2\nREPORT,,HESSE,MATRIX\n"), monitor_exit);
  // Without the flag the command still succeeds, and only the closing block is printed. Two
  // commands and the end of input make three prompts; the next script has one command more and so
  // four.
  EXPECT_EQ(masked(screen_), " QUARN:  QUARN: " + std::string(closing_block) + " QUARN: ");
  EXPECT_EQ(run("SET,S,35,2\nSET,S,50,1\nREPORT,,HESSE,MATRIX\n"), monitor_exit);
  EXPECT_EQ(masked(screen_),
            " QUARN:  QUARN:  QUARN:  ----------------------------------------------------------------------\n"
            " approximation to Hessian matrix\n"
            "  2.000000E+00  3.000000E+00\n"
            "\n"
            "  3.000000E+00  1.000000E+01\n"
            "\n" + std::string(closing_block) + " QUARN: ");
}

TEST_F(Report, IdentificationIsCaseSensitive) {
  // The mixed-case spelling is the one accepted, so the command line must reach the comparison
  // without being changed to upper case.
  EXPECT_EQ(run("REPORT,,iD\n"), monitor_exit);
  EXPECT_EQ(screen_, " QUARN:  09 May 02 03:30      560509\n QUARN: ");
  EXPECT_EQ(run("REPORT,,ID\n"), monitor_exit);
  EXPECT_TRUE(shows(" NO SUCH DATA TYPE: ID\n"));
  // The unnamed stream is destroyed at the end of the statement, which flushes and closes the file
  // before the run reads it.
  std::ofstream("quarn.cmd") << "REPORT,,ID\nEXIT\n";
  std::ofstream("quarn.inp") << "\n";
  // The same refused command that an interactive run survives ends an automatic one with
  // monitor_failure, before the EXIT on the next line is read.
  EXPECT_EQ(run("MODE,AUTO\n"), monitor_failure);
  EXPECT_TRUE(shows(" ILLEGAL COMMAND: \"REPORT,,ID\"\n"));
}

TEST_F(Report, AppendedToAnOutputFile) {
  std::ofstream("out.txt") << " an earlier line\n";
  // MODEL asks for the heading alone: no value table follows, and so there is no pause to answer
  // in the script.
  EXPECT_EQ(run("OPEN,DATA,WRITE,out.txt\nREPORT,FILE,MODEL\nCLOSE,DATA,WRITE\n"), monitor_exit);
  // The earlier line must survive: OPEN appends to an existing file and puts the separator block
  // between the old text and the new.
  EXPECT_EQ(masked(testing_files::whole_file("out.txt")),
            " an earlier line\n" + std::string(testing_files::separator_block_text) +
                " ==> USER-COMMAND: REPORT,FILE,MODEL\n"
                "\n"
                " <date> time <time>\n"
                "\n"
                "Objective function -- : ... UNDEFINED ... (0-dimensional)\n"
                "Chosen algorithm ---- : ... UNDEFINED ...\n"
                "Overall termination - : hard checking mode\n"
                "\n" + std::string(closing_block) + " ==> USER-COMMAND: CLOSE,DATA,WRITE\n");
}

TEST_F(Report, FileNameOpensTheOutputFileFirst) {
  EXPECT_EQ(run("REPORT,FILE=rep.txt,MODEL\nCLOSE,DATA,WRITE\n"), monitor_exit);
  const std::string file = masked(testing_files::whole_file("rep.txt"));
  // rfind with start position 0 can match only at the beginning, so this checks that the file
  // starts with the separator block.
  EXPECT_EQ(file.rfind(std::string(testing_files::separator_block_text), 0), 0u);
  EXPECT_NE(file.find("Chosen algorithm ---- : ... UNDEFINED ...\n"), std::string::npos) << file;
  EXPECT_EQ(screen_.find("Chosen algorithm"), std::string::npos);  // not on the terminal
}

}  // namespace
}  // namespace pelmo::quarn
