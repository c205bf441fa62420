// The parameter table of pdis: its questions replayed from answer files through a driver
// subprocess (layouts, help block, defaults, write-back, invalid mark), and the configuration
// file pdis.cfg with its edge cases as small fixtures, each in a directory of its own.
#include "parameter_table.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "subprocess.hpp"

namespace {

using namespace pelmo::pdis;
namespace fs = std::filesystem;

// Both halves of a driver run that tests compare: the exit status separates a fatal stop (1) from
// a normal or quiet end (0), and the output is the whole transcript.
struct TableRun {
  int exit_status;
  std::string output;
};

// A fresh directory for one test, holding an optional pdis.cfg.
std::string fresh_directory(const std::string& name, const std::string& configuration = {},
                            bool empty_file = false) {
  // The path is absolute because it is built on the current directory, so it stays valid for the
  // driver's chdir. Clearing it first matters: a pdis.cfg left by an earlier run would turn
  // questions into configured answers.
  const fs::path dir = fs::current_path() / ("table-" + name);
  fs::remove_all(dir);
  fs::create_directories(dir);
  // An empty configuration string normally means no file at all; empty_file asks for a file of
  // zero length instead. The temporary stream closes at the end of this statement, so the text is
  // on disk before the driver starts.
  if (!configuration.empty() || empty_file) std::ofstream(dir / "pdis.cfg") << configuration;
  return dir.string();
}

// Steps are taken by value because the directory is inserted in front of them: the driver reads
// its first argument as the directory and the rest as operations. Answers are not echoed in the
// output, so whatever follows a question appears on the same line.
TableRun run_table(const std::string& dir, std::vector<std::string> steps, const std::string& answers) {
  steps.insert(steps.begin(), dir);
  const auto run = pelmo::testing::run_process(
      std::string(PELMO_DRIVER_DIR) + "/parameter_table_driver", steps, {answers});
  return {run.exit_status, run.output};
}

const std::string separator = "  - - - - - - - - - - - - - - - - - - - - - - - - - \n";

// itable counts from 1 and returns 0 for an unknown keyword, while rows() counts from 0. RMAX is
// therefore 14 for itable but rows()[13] here.
TEST(ParameterTableRows, BuiltinRowsAndLookup) {
  const ParameterTable table;
  ASSERT_EQ(table.rows().size(), 40u);
  EXPECT_EQ(table.itable("PRINTER"), 1);
  EXPECT_EQ(table.itable("NEXTJOB"), 40);
  EXPECT_EQ(table.itable("RMAX   "), 14);  // trailing blanks do not count
  EXPECT_EQ(table.itable("rmax"), 0);      // case-sensitive
  EXPECT_EQ(table.itable("RMAXX"), 0);
  const ParameterRow& rmax = table.rows()[13];
  EXPECT_EQ(rmax.status, RowStatus::unknown);  // no built-in default
  const ParameterRow& lkern = table.rows()[10];
  EXPECT_EQ(lkern.status, RowStatus::default_);
  // A built-in value is padded with blanks to 25 characters: 2 for "No" plus 23.
  EXPECT_EQ(lkern.value, "No" + std::string(23, ' '));
  EXPECT_EQ(lkern.prompt, "Kernel already calculated       (Y/N)");
  EXPECT_EQ(lkern.help,
            "\"Y\" if the kernel for this settings has already been saved  ");
  EXPECT_EQ(table.rows()[23].help, table.rows()[22].help);  // FWHM2 shares FWHM1's help
}

TEST(ParameterTableQuestions, DefaultLayoutHelpAndBlankAnswer) {
  const std::string dir = fresh_directory("default");
  // Two questions use three answer lines: "?" prints the help block and asks again, the blank line
  // takes pdis.out, and result.out answers the second question. That second question still offers
  // pdis.out, since a blank answer changes nothing.
  const TableRun run = run_table(dir, {"c:OUTPUT", "c:OUTPUT"}, "?\n\nresult.out\n");
  EXPECT_EQ(run.exit_status, 0);
  const std::string question = " Output file                           [ pdis.out    ] : ";
  EXPECT_EQ(run.output,
            question + separator +
                "      Parameter  OUTPUT    Type  C   Default value    pdis.out    \n"
                "      Output data will be written in ASCII form onto this file    \n" +
                separator + question + " OUTPUT -> [pdis.out]\n" + question +
                " OUTPUT -> [result.out]\n");
}

TEST(ParameterTableQuestions, NoDefaultLayoutAndRealWriteBack) {
  const std::string dir = fresh_directory("unknown");
  // RMAX has no default: a bad number shows the help block; a good one is written back in
  // "(BN,E12.4)" and becomes the default of the next question.
  const TableRun run = run_table(dir, {"r:RMAX", "r:RMAX"}, "abc\n75\n\n");
  // The first call uses two lines, "abc" and 75; the second takes the blank line and gets the
  // written-back 0.7500E+02, so both calls return 75.
  EXPECT_EQ(run.exit_status, 0);
  const std::string bare = " Rmax for evaluating p(r)                              : ";
  EXPECT_EQ(run.output,
            bare + separator +
                "      Parameter  RMAX      Type  R   Default value                \n"
                "      Upper boundary of the range where non-zero p(r) is expected \n" +
                separator + bare + " RMAX ->   7.500000E+01\n"
                " Rmax for evaluating p(r)              [   0.7500E+02] :  RMAX ->   7.500000E+01\n");
}

TEST(ParameterTableQuestions, InvalidMarkAsksWithoutDefault) {
  const std::string dir = fresh_directory("invalid");
  // The "i" in "ri" makes the driver pass an invalid flag of 1, which prints the message and
  // leaves the default brackets out of the question. The second step reads the row as text,
  // showing that the stored form is 0.2500E+01 and that its padding blanks are not returned.
  const TableRun run = run_table(dir, {"ri:DEVIAT", "c:DEVIAT"}, "2.5\n\n");
  EXPECT_EQ(run.output,
            " Invalid input parameter  DEVIAT \n"
            " Default input errors level                            :  DEVIAT ->   2.500000E+00\n"
            " Default input errors level            [   0.2500E+01] :  DEVIAT -> [0.2500E+01]\n");
}

TEST(ParameterTableQuestions, LongAnswerServesOneQuestionOnly) {
  const std::string dir = fresh_directory("long");
  const std::string name = "a_file_name_longer_than_25_characters.dat";
  // The 41-character name does not fit the 25-character value of a row. The caller gets it whole,
  // but the row keeps "none", which the blank second answer then returns.
  const TableRun run = run_table(dir, {"c:INPUT2", "c:INPUT2"}, name + "\n\n");
  const std::string question = " Input data, second file               [ none        ] : ";
  EXPECT_EQ(run.output, question +
                            " INPUT2 -> [" + name + "]\n" + question + " INPUT2 -> [none]\n");
}

TEST(ParameterTableQuestions, UnknownKeywordIsAFatalStop) {
  const std::string dir = fresh_directory("bogus");
  // No answers are supplied, so status 1 can only come from the keyword check: running out of
  // input ends with status 0.
  const TableRun run = run_table(dir, {"c:BOGUS"}, "");
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.output, " Invalid input parameter  BOGUS\n");
}

TEST(ParameterTableQuestions, EndOfInputEndsTheRunQuietly) {
  const std::string dir = fresh_directory("eof");
  const TableRun run = run_table(dir, {"c:OUTPUT"}, "");
  EXPECT_EQ(run.exit_status, 0);
}

TEST(ConfigurationFile, BlockIsReadListedAndAnswersQuestions) {
  const std::string configuration =
      "A test job\n"
      "INPUT1  [ /data/a_data_file_with_a_long_name_indeed.dat ]\n"
      "RMAX    [ 80 ]\n"
      "NREAL   [ 5]\n"
      "NEXTJOB [ No ]\n"
      "RMIN    [ 3 ]\n";
  const std::string dir = fresh_directory("block", configuration);
  // The single blank answer is meant for RMIN. If one of the configured keywords were asked as
  // well, it would use up that line and RMIN would meet the end of input.
  const TableRun run = run_table(dir, {"t", "c:INPUT1", "r:RMAX", "c:NREAL", "r:RMIN"}, "\n");
  EXPECT_EQ(run.exit_status, 0);
  std::vector<std::string> lines;
  std::string line;
  for (char c : run.output) {
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  // An assertion rather than an expectation, since the indexing below would run past the end. The
  // 26 lines are a blank line, the title, 20 listing lines and 4 results.
  ASSERT_GE(lines.size(), 26u);
  EXPECT_EQ(lines[0], "");
  // The title is padded to 77 characters after the leading blank: 10 for the text plus 67.
  EXPECT_EQ(lines[1], " A test job" + std::string(67, ' '));
  // Twenty listing lines, two rows each; the listing shows 25 characters of a value.
  EXPECT_EQ(lines[2], " PRINTER     ...                       EXPERT      ...                      ");
  EXPECT_EQ(lines[3], " INPUT1      /data/a_data_file_with_a_ INPUT2      ...                      ");
  // Listing line n holds rows 2n-1 and 2n, so RMAX, row 14, stands on the right of the seventh,
  // which is lines[8].
  EXPECT_EQ(lines[8], " RMIN        ...                       RMAX        80                       ");
  // The whole value comes back; NEXTJOB ended the block, so RMIN of the next block is not read.
  EXPECT_EQ(lines[22], " INPUT1 -> [/data/a_data_file_with_a_long_name_indeed.dat]");
  EXPECT_EQ(lines[23], " RMAX ->   8.000000E+01");
  EXPECT_EQ(lines[24], " NREAL -> [5]");
  EXPECT_EQ(lines[25], " Rmin for evaluating p(r)              [ 0.0         ] :  RMIN ->   0.000000E+00");
}

struct BlockCase {
  std::string name;
  std::string configuration;
  std::string expected;  // the transcript of "t" then "s"
};

TEST(ConfigurationFile, EdgeCases) {
  // The driver prints NEXTJOB whatever its status, so this line closes each expected transcript. D
  // marks a built-in default, and "..." stands where no configured value was read.
  const std::string no_job = " NEXTJOB D [No                       ] {...}\n";
  const std::vector<BlockCase> cases = {
      {"title-only", "Only a title\n",
       "\n Only a title" + std::string(65, ' ') + "\n mode -1\n" + no_job},
      {"empty", "", " mode -1\n" + no_job},
      {// No configuration file at all.
       "none", "", " Configuration file not found, dialogue mode assumed\n mode -1\n" + no_job},
      {// [5] has one character between the brackets; "[" before column 9; a bad number.
       "refused",
       "T\nRMAX    [5]\nRMAX [ 5 ]\nDEVIAT  [ x1 ]\nWHATEVR [ 1 ]\nRMAX    [ 5 ]\n",
       "\n T" + std::string(76, ' ') +
           "\n Error reading           2 th line of configuration file"
           "\n Error reading           3 th line of configuration file"
           "\n Error reading           4 th line of configuration file"
           "\n Error reading           5 th line of configuration file"
           "\n mode -1\n RMAX    R [                         ] {5}\n" + no_job},
  };
  for (const BlockCase& c : cases) {
    // The name also selects the fixture: "empty" and "none" both have an empty configuration, and
    // only "none" must run without a file.
    const std::string dir = fresh_directory(c.name, c.configuration, c.name != "none");
    const TableRun run = run_table(dir, {"t", "s"}, "");
    EXPECT_EQ(run.output, c.expected) << c.name;
  }
}

TEST(ConfigurationFile, FortyLinesEndABlockAndTheNextStartsTheNextJob) {
  std::string configuration = "Forty\n";
  // Forty lines for the same keyword fill the block without a NEXTJOB. The last one wins, so
  // DEVIAT comes out as 39.
  for (int i = 0; i < 40; ++i) configuration += "DEVIAT  [ " + std::to_string(i) + " ]\n";
  configuration += "COEF    [ 2.5 ]\nNEXTJOB [ Y ]\n";
  const std::string dir = fresh_directory("forty", configuration);
  // The first "t" stops before the COEF line, so COEF is asked and the blank answer gives 0. The
  // second "t" reads on from there, and COEF then returns 2.5 without a question.
  const TableRun run = run_table(dir, {"t", "r:DEVIAT", "r:COEF", "t", "r:COEF", "s"}, "\n\n");
  EXPECT_NE(run.output.find(" DEVIAT ->   3.900000E+01\n"), std::string::npos);
  // COEF is not in the first block: it is asked with its default.
  EXPECT_NE(run.output.find("[ 0.0         ] :  COEF ->   0.000000E+00\n"), std::string::npos);
  EXPECT_NE(run.output.find(" COEF ->   2.500000E+00\n mode  2\n"), std::string::npos);
}

TEST(ConfigurationFile, DialogueChoiceDropsTheValuesOfTheSuiteFile) {
  // Found through PDIS (not the working directory): the listing is followed by the choice.
  const std::string suite = fresh_directory("suite", "Suite\nRMAX    [ 80 ]\nNEXTJOB [ No ]\n");
  // This directory has no pdis.cfg, so the search has to go on to the directory named by PDIS.
  const std::string dir = fresh_directory("work");
  // The driver sees the variable through the environment it inherits. It must be unset again after
  // the two runs, because other tests in this process expect no configuration file to be found.
  setenv("PDIS", (suite + "/").c_str(), 1);
  // A lower-case "d" is accepted as D, and 50 then answers the RMAX question. In the second run
  // the blank line takes the offered C and RMAX needs no answer.
  const TableRun dialogue = run_table(dir, {"t", "s", "r:RMAX"}, "d\n50\n");
  const TableRun keep = run_table(dir, {"t", "r:RMAX"}, "\n");
  unsetenv("PDIS");
  const std::string choice = " Type D for dialogue mode, or C to continue  [   C   ] : ";
  EXPECT_NE(dialogue.output.find(choice + " mode -1\n"), std::string::npos);
  // The driver prints configured values in braces, so a surviving 80 would show up as {80}.
  EXPECT_EQ(dialogue.output.find("{80}"), std::string::npos);
  // RMAX keeps its built-in (blank) default and is asked.
  EXPECT_NE(dialogue.output.find(" Rmax for evaluating p(r)              [             ] :  RMAX "
                                 "->   5.000000E+01\n"),
            std::string::npos);
  EXPECT_NE(keep.output.find(choice + " RMAX ->   8.000000E+01\n"), std::string::npos);
}

TEST(ConfigurationFile, HelpersForBracketsNumbersAndRegions) {
  std::string value;
  // The text comes back with its inner blanks. The cases below fix the rule: "[" no earlier than
  // column 9, "]" after it, and at least two characters between them, so [55] passes where [5]
  // fails.
  EXPECT_TRUE(detail::bracketed_value("RMAX    [ 5 ]", value));
  EXPECT_EQ(value, " 5 ");
  EXPECT_FALSE(detail::bracketed_value("RMAX    [5]", value));
  EXPECT_TRUE(detail::bracketed_value("RMAX    [55]", value));
  EXPECT_FALSE(detail::bracketed_value("RMAX   [ 5 ]", value));  // "[" in column 8
  EXPECT_FALSE(detail::bracketed_value("RMAX    ] 5 [", value));
  double number = 0;
  EXPECT_TRUE(detail::read_table_number(" 1 . 5 ", number));  // blanks ignored
  EXPECT_DOUBLE_EQ(number, 1.5);
  EXPECT_FALSE(detail::read_table_number("x1", number));
  // The system word carries a trailing blank here and must still give the 0.8 length.
  const PlotRegion ibm = gralim("IBMMSC ");
  EXPECT_DOUBLE_EQ(ibm.x_length, 0.8);
  const PlotRegion other = gralim("UNIXGNU");
  EXPECT_DOUBLE_EQ(other.x_origin, 0.0);
  EXPECT_DOUBLE_EQ(other.y_length, 0.9);
  EXPECT_DOUBLE_EQ(gralim("VAXGHO").x_length, 1.0);
}

}  // namespace
