// modelalign over a stand-in superposition program found by the suite rule: modelpick's
// selection and plain lists, the answers of each run, modelalign.log in its columns, the
// command line and the fatal stops.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "modelalign.hpp"
#include "subprocess.hpp"
#include "superposition_runs.hpp"
#include "sys/failure.hpp"

namespace pelmo::modelalign {
namespace {

namespace fs = std::filesystem;

const std::string program = std::string(PELMO_PROGRAM_DIR) + "/modelalign";

using testing::file_lines;
using testing::write_text;

TEST(ModelalignArguments, SwitchesAndTheSymmetry) {
  struct Case {
    std::vector<std::string> words;
    bool interactive, help;
    std::string list_file, symmetry;
    bool fast;
  };
  // The symmetry is kept as four capitals, padded with blanks or cut: p222 gives "P222" and P2
  // gives "P2  ". A lone file name serves as list and symmetry at once, so plain.txt also yields
  // "PLAI". The fast mode holds only while the symmetry is P1 and no /s is given.
  const std::vector<Case> cases = {
      {{}, true, false, "modelpick.log", "P1  ", true},
      {{"/b"}, false, false, "modelpick.log", "P1  ", true},
      {{"/b", "P2"}, false, false, "modelpick.log", "P2  ", false},
      {{"/b", "/s"}, false, false, "modelpick.log", "P1  ", false},
      {{"/b", "/slow"}, false, false, "modelpick.log", "P1  ", false},  // two characters count
      {{"/h"}, false, true, "modelpick.log", "P1  ", true},
      {{"plain.txt"}, false, false, "plain.txt", "PLAI", false},
      {{"list.txt", "p222"}, false, false, "list.txt", "P222", false},
  };
  for (const Case& c : cases) {
    const ModelalignOptions o = parse_arguments(c.words);
    const std::string what = c.words.empty() ? "none" : c.words[0];
    EXPECT_EQ(o.interactive, c.interactive) << what;
    EXPECT_EQ(o.help, c.help) << what;
    EXPECT_EQ(o.list_file, c.list_file) << what;
    EXPECT_EQ(o.symmetry, c.symmetry) << what;
    EXPECT_EQ(o.fast, c.fast) << what;
  }
  // A word of 31 characters is refused with a Failure, not cut to fit.
  EXPECT_THROW(parse_arguments({std::string(31, 'x')}), Failure);
}

TEST(ModelalignAnswers, FastAndSlowAnswerFiles) {
  // The fast program gets no symmetry line, while the slow one gets it first, still padded to four
  // characters. The result is named after the moved model with an r added, and the empty strings
  // are answers left blank.
  EXPECT_EQ(answer_lines(parse_arguments({"/b"}), "m1", "m2"),
            (std::vector<std::string>{"m1", "1", "m2", "Y", "m2r", "", "", "N"}));
  EXPECT_EQ(answer_lines(parse_arguments({"/b", "P3"}), "m1", "m2"),
            (std::vector<std::string>{"P3  ", "m1", "1", "m2", "Y", "m2r", "", "", "N"}));
}

class ModelalignRun : public testing::SuperpositionRun {};

// The ranking part of a modelpick.log, as modelpick writes it.
const std::string selection =
    "\n"
    " Recommend to discard files fith NSD > Mean + 2*Variation\n"
    "\n"
    "              m3.pdb  --- Reference // Aver NSD =  0.501\n"
    "              m2.pdb  --- Include   // Aver NSD =  0.520\n"
    "              m1.pdb  --- Discard   // Aver NSD =  0.990\n"
    "              m4.pdb  --- Include   // Aver NSD =  0.530\n";

TEST_F(ModelalignRun, SelectionAlignsTheIncludedModels) {
  make_models({"m1.pdb", "m2.pdb", "m3.pdb", "m4.pdb"});
  write_text("modelpick.log", selection);
  // Each line holds the reference, the moved model and the distance to report. The fourth decimal
  // of 0.0523 shows that the log rounds to three.
  write_text("stub_nsd.txt", "m3 m2 0.0523\nm3 m4 1.234\n");
  // A result left from before must not stop the run or stand in for the new one: m2 is still
  // superposed below.
  write_text("m2r.pdb", "an earlier result\n");
  const testing::ProcessRun run = testing::run_process(program, {"/b"});
  ASSERT_EQ(run.exit_status, 0) << run.output;
  // One line per run: the program, then its answers joined by bars, so the two blank answers show
  // as three bars before N. The discarded m1 has no run.
  EXPECT_EQ(file_lines("stub_calls.txt"),
            (std::vector<std::string>{"stackfit20|m3|1|m2|Y|m2r|||N",
                                      "stackfit20|m3|1|m4|Y|m4r|||N"}));
  EXPECT_NE(run.output.find("  File m4.pdb exists\n"), std::string::npos);
  const std::vector<std::string> expected = {
      std::string("m3.pdb") + std::string(33, ' ') + " !! Reference file" + std::string(21, ' '),
      std::string("m2r.pdb") + std::string(32, ' ') + " !! NSD =   0.052" + std::string(22, ' '),
      std::string("m4r.pdb") + std::string(32, ' ') + " !! NSD =   1.234" + std::string(22, ' '),
  };
  const std::vector<std::string> log = file_lines("modelalign.log");
  EXPECT_EQ(log, expected);
  for (const std::string& line : log) EXPECT_EQ(line.size(), 78u);
  EXPECT_TRUE(fs::exists("stackfit.cmd")) << "left in the directory";
}

// The dialogue: the list name asked with modelpick.log as its default, then the start on
// Enter; the runs are those of the batch mode. A typed name past its field is refused.
TEST_F(ModelalignRun, DialogueTakesTheDefaultListAndWaitsForEnter) {
  make_models({"m1.pdb", "m2.pdb", "m3.pdb", "m4.pdb"});
  write_text("modelpick.log", selection);
  write_text("stub_nsd.txt", "m3 m2 0.5\nm3 m4 0.6\n");
  // The first empty line accepts the default list name, the second starts the runs.
  testing::ProcessRun run = testing::run_process(program, {}, {"\n\n"});
  ASSERT_EQ(run.exit_status, 0) << run.output;
  EXPECT_NE(run.output.find("Input file name"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("modelpick.log"), std::string::npos);
  EXPECT_NE(run.output.find("  ---  Type CR to start (may take long time)  ---"), std::string::npos);
  EXPECT_EQ(file_lines("stub_calls.txt"),
            (std::vector<std::string>{"stackfit20|m3|1|m2|Y|m2r|||N",
                                      "stackfit20|m3|1|m4|Y|m4r|||N"}));
  EXPECT_EQ(file_lines("modelalign.log").size(), 3u);

  // The first run's log has to go, or the check at the end could not tell whether the refused run
  // wrote one.
  fs::remove("modelalign.log");
  run = testing::run_process(program, {}, {std::string(31, 'x') + "\n\n"});
  EXPECT_EQ(run.exit_status, 1) << run.output;
  EXPECT_FALSE(fs::exists("modelalign.log"));
}

TEST_F(ModelalignRun, PlainListSlowWithSymmetry) {
  // Three spellings of a model name: capital extension, small extension and none. All reach the
  // superposition program without an extension and appear in the log with .pdb.
  make_models({"a.PDB", "b.pdb", "c"});
  write_text("plain.txt", "a.PDB\nb.pdb\nc\n");
  const testing::ProcessRun run = testing::run_process(program, {"plain.txt", "p2"});
  ASSERT_EQ(run.exit_status, 0) << run.output;
  EXPECT_EQ(file_lines("stub_calls.txt"),
            (std::vector<std::string>{"stackfit13|P2  |a|1|b|Y|br|||N",
                                      "stackfit13|P2  |a|1|c|Y|cr|||N"}));
  const std::vector<std::string> log = file_lines("modelalign.log");
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0].substr(0, 6), "a.pdb ");
  EXPECT_EQ(log[2].substr(0, 6), "cr.pdb");
  EXPECT_EQ(log[2].substr(39, 17), " !! NSD =   0.500");
}

TEST_F(ModelalignRun, FailuresStopWithExitOneAndNoLog) {
  struct Case {
    std::vector<std::string> words;
    std::string list, nsd, message;
  };
  // In the first row m2 has no entry and passes, so the failure at m4 also shows that one finished
  // alignment leaves no partial log.
  const std::vector<Case> cases = {
      {{"/b"}, selection, "m3 m4 fail\n",
       " S_RUNQQ --E- Error code: {3}\n"
       " --E- Fatal error: superposition failed for the model m4.pdb\n"},
      {{"/b"}, selection, "m3 m2 none\n", " --E- Fatal error: no Final distance for the model m2.pdb\n"},
      {{"/b"}, "just text\n", "", " --E- Fatal error: no reference model in modelpick.log\n"},
      {{"/b"}, "              m3.pdb  --- Reference // Aver NSD =  0.501\n", "",
       " MODELALIGN --E-  Nothing to align\n"},
      {{"list.txt"}, "m1.pdb\ngone.pdb\n", "", " --E- Fatal error: nonexistent file gone.pdb\n"},
  };
  for (const Case& c : cases) {
    // The rows share one directory, so what the previous row left is cleared and only stubs is
    // kept. fs::remove throws on a folder that is not empty, so a row may leave only files or
    // empty folders.
    for (const fs::directory_entry& entry : fs::directory_iterator("."))
      if (entry.path().filename() != "stubs") fs::remove(entry.path());
    make_models({"m1.pdb", "m2.pdb", "m3.pdb", "m4.pdb"});
    write_text(c.words[0] == "/b" ? "modelpick.log" : "list.txt", c.list);
    write_text("stub_nsd.txt", c.nsd);
    // An old log is planted so that its absence afterwards proves the program removed it, even
    // when it stops early.
    if (c.words[0] == "/b") write_text("modelalign.log", "an earlier run's log\n");
    const testing::ProcessRun run = testing::run_process(program, c.words);
    EXPECT_EQ(run.exit_status, 1) << run.output;
    // The message must be the last thing printed, so nothing may follow the fatal stop.
    EXPECT_TRUE(run.output.ends_with(c.message)) << run.output;
    EXPECT_FALSE(fs::exists("modelalign.log")) << c.message;
  }
}

TEST_F(ModelalignRun, HelpTextAndBanner) {
  const testing::ProcessRun run = testing::run_process(program, {"/Help"});
  ASSERT_EQ(run.exit_status, 0);
  std::vector<std::string> lines;
  std::size_t start = 0;
  // Only text closed by a newline counts as a line; an unfinished tail would be dropped.
  for (std::size_t end; (end = run.output.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(run.output.substr(start, end - start));
  // Eight banner lines come first, so the help text runs from index 8 to 8 + 35 - 1 = 42. The
  // assertion also guards the indexing below.
  ASSERT_EQ(lines.size(), 8u + 35u);
  EXPECT_EQ(lines[2], " ***   Command line switches:  /b [<Symmetry>]          *** ");
  EXPECT_EQ(lines[8], " ----------------------------------------------   ");
  EXPECT_EQ(lines[42], " ----------------------------------------------   ");
  EXPECT_EQ(lines[27], " as input for MODELALIGN (in this case, the files     ");
  EXPECT_FALSE(fs::exists("stub_calls.txt"));
}

}  // namespace
}  // namespace pelmo::modelalign
