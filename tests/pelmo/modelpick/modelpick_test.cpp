// modelpick: its command line, the answers and the NSD it reads back, the statistics and the
// selection log byte for byte, and whole runs over a stand-in superposition program found by
// the suite rule; the run's answer file and moved model stay in its own scratch folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "model_fixtures.hpp"
#include "modelpick.hpp"
#include "subprocess.hpp"
#include "superposition_runs.hpp"
#include "sys/failure.hpp"
#include "sys/units.hpp"

namespace pelmo::modelpick {
namespace {

namespace fs = std::filesystem;
using testing::ModelPoint;

// PELMO_PROGRAM_DIR comes from the build. The ModelpickRun tests start this executable as a
// separate process and judge it by exit status, output and files, while the tests before them call
// the functions directly.
const std::string program = std::string(PELMO_PROGRAM_DIR) + "/modelpick";

using testing::file_lines;
using testing::write_text;

// Runs parse_arguments on whole command lines and compares all seven option fields per row, so a
// word that changes a field it should leave alone fails as well.
TEST(ModelpickArguments, WordsSwitchesAndTheSymmetry) {
  // Fields follow the order of the initialisers below: a new option has to be added here, in each
  // row and in the loop of checks. The text in why is printed on failure to tell the rows apart.
  struct Case {
    std::vector<std::string> words;
    bool interactive, help, batch;
    std::string pattern, list_file, symmetry;
    bool fast;
    const char* why;
  };
  // The symmetry is upper-cased and brought to exactly four characters: p32 becomes "P32 " and
  // p1list.txt is cut to "P1LI". Giving a symmetry, even the default P1, turns fast off. In {"/b",
  // "P3", "/s"} neither rule applies: P3 is not the last word and /s is third, so the options stay
  // fast with P1.
  const std::vector<Case> cases = {
      {{}, true, false, false, "", "modelpick.inp", "P1  ", true, "no word: dialogue"},
      {{"/b"}, false, false, true, "", "modelpick.inp", "P1  ", true, "batch alone is fast"},
      {{"/b", "P1"}, false, false, true, "", "modelpick.inp", "P1  ", false, "P1 is slow"},
      {{"/b", "/s"}, false, false, true, "", "modelpick.inp", "P1  ", false, "/s: slow, P1"},
      {{"/b", "/slow"}, false, false, true, "", "modelpick.inp", "P1  ", true, "/slow is not /s"},
      {{"/b", "p32"}, false, false, true, "", "modelpick.inp", "P32 ", false, "upper-cased"},
      {{"/b", "P3", "/s"}, false, false, true, "", "modelpick.inp", "P1  ", true,
       "only the last word is a symmetry, /s only as the second"},
      {{"/help"}, false, true, false, "", "modelpick.inp", "P1  ", true, "two characters count"},
      {{"/Batch"}, false, false, true, "", "modelpick.inp", "P1  ", true, "/B and more"},
      {{"p1list.txt"}, false, false, false, "", "p1list.txt", "P1LI", false,
       "a list name beginning with p is also a symmetry"},
      {{"model*"}, false, false, false, "model*.pdb", "modelpick.inp", "P1  ", true,
       "a pattern without a dot gets .pdb"},
      {{"m?.ent"}, false, false, false, "m?.ent", "modelpick.inp", "P1  ", true, "kept with a dot"},
  };
  for (const Case& c : cases) {
    const ModelpickOptions o = parse_arguments(c.words);
    EXPECT_EQ(o.interactive, c.interactive) << c.why;
    EXPECT_EQ(o.help, c.help) << c.why;
    EXPECT_EQ(o.batch, c.batch) << c.why;
    EXPECT_EQ(o.pattern, c.pattern) << c.why;
    EXPECT_EQ(o.list_file, c.list_file) << c.why;
    EXPECT_EQ(o.symmetry, c.symmetry) << c.why;
    EXPECT_EQ(o.fast, c.fast) << c.why;
  }
  // 30 characters is the longest list name accepted. One more must throw, since a silently
  // shortened name could point to a different file.
  EXPECT_EQ(parse_arguments({std::string(30, 'l')}).list_file, std::string(30, 'l'));
  EXPECT_THROW(parse_arguments({std::string(31, 'l')}), Failure) << "never cut to 30";
}

// The order of the lines matters because the superposition program reads them as its answers. The
// slow form is the fast one with the four-character symmetry put in front, nine lines against
// eight; the path of the moved model is passed on exactly as given.
TEST(ModelpickAnswers, FastAndSlowAnswerFiles) {
  ModelpickOptions fast;
  EXPECT_EQ(answer_lines(fast, "m2.pdb", "m1.pdb", "/tmp/run/temp.pdb"),
            (std::vector<std::string>{"m2.pdb", "1", "m1.pdb", "Y", "/tmp/run/temp.pdb", " ",
                                      " ", "N"}));
  // The options come from the parser here, so the test also covers the link between the two: the
  // word P2 turns fast off and supplies the padded "P2  " expected as the first answer.
  ModelpickOptions slow = parse_arguments({"/b", "P2"});
  EXPECT_EQ(answer_lines(slow, "m3.pdb", "m1.pdb", "temp.pdb"),
            (std::vector<std::string>{"P2  ", "m3.pdb", "1", "m1.pdb", "Y", "temp.pdb", " ", " ",
                                      "N"}));
}

// Builds a symmetric n × n table, row by row, from zero-based pairs named once each. A pair left
// out keeps 7.0, as the diagonal does, so a forgotten pair shows up as a large NSD rather than as
// a perfect match.
std::vector<double> table_of(std::size_t n, const std::vector<std::tuple<int, int, double>>& pairs) {
  std::vector<double> table(n * n, 7.0);  // the diagonal is not read as given
  for (const auto& [i, j, v] : pairs) {
    table[static_cast<std::size_t>(i) * n + static_cast<std::size_t>(j)] = v;
    table[static_cast<std::size_t>(j) * n + static_cast<std::size_t>(i)] = v;
  }
  return table;
}

// The averages leave out the model itself: (0.5 + 0.6) / 2 = 0.55 for the first. Had the 7.0 on
// the diagonal been counted, they would be far larger; the log prints the diagonal as 0.00.
TEST(ModelpickSelection, ThreeModelLogByteForByte) {
  std::vector<double> table = table_of(3, {{0, 1, 0.5}, {0, 2, 0.6}, {1, 2, 0.7}});
  const Selection s = select_models(table, 3);
  EXPECT_NEAR(s.averages[0], 0.55, 1e-12);
  EXPECT_NEAR(s.averages[1], 0.60, 1e-12);
  EXPECT_NEAR(s.averages[2], 0.65, 1e-12);
  EXPECT_NEAR(s.mean, 0.6, 1e-12);
  // The variation divides by n - 1: the deviations -0.05, 0 and 0.05 give sqrt(0.005 / 2) = 0.05,
  // where dividing by 3 would give about 0.041. The limit is then 0.6 + 2 × 0.05 = 0.7, and all
  // three models stay.
  EXPECT_NEAR(s.variation, 0.05, 1e-12);
  const std::vector<std::string> names = {"abc001.pdb", "abc002.pdb", "abc003.PDB"};
  // The date is handed in as text, which makes a byte-for-byte comparison possible. The third name
  // ends in .PDB to show that the ranking prints the extension in lower case.
  write_selection_log("three.log", "modelpick.inp", names, table, s, "Sat Dec 19 07:03:08 2026");
  const std::vector<std::string> expected = {
      "",
      "  ---  Created by MODELPICK  Sat Dec 19 07:03:08 2026 ---",
      " List file name ......................................... : modelpick.inp",
      "    -------------------------------------------",
      "     Cross-correlation NSD table by STACKFIT   ",
      "    -------------------------------------------",
      " File  Aver  001  002  003 ",
      "abc001 0.55  0.00 0.50 0.60",
      "abc002 0.60  0.50 0.00 0.70",
      "abc003 0.65  0.60 0.70 0.00",
      "  Aver 0.60  0.55 0.60 0.65",
      "",
      " Mean value of  NSD =      0.600",
      " Variation  of  NSD =      0.050",
      " Recommend to discard files fith NSD > Mean + 2*Variation",
      "",
      "          abc001.pdb  --- Reference // Aver NSD =  0.550",
      "          abc002.pdb  --- Include   // Aver NSD =  0.600",
      "          abc003.pdb  --- Include   // Aver NSD =  0.650",
  };
  EXPECT_EQ(file_lines("three.log"), expected);
}

TEST(ModelpickSelection, MarksAtTheLimitLongNamesAndOverflow) {
  // All equal: the first of the ranking is the reference, the others lie at mean + 2 × 0.
  std::vector<double> equal = table_of(3, {{0, 1, 0.5}, {0, 2, 0.5}, {1, 2, 0.5}});
  // The limit is inclusive: with zero variation, an average of 0.5 equals mean + 2 × 0 and is
  // discarded. The reference has the same average but is exempt, so one model is kept even here.
  Selection s = select_models(equal, 3);
  EXPECT_EQ(s.ranking[0], 0);
  EXPECT_EQ(s.marks[0], "  --- Reference");
  EXPECT_EQ(s.marks[1], "  --- Discard  ");
  EXPECT_EQ(s.marks[2], "  --- Discard  ");

  // Six models whose averages (1.1, 1.15, 1.2, 1.65, 1.2, 1.2) have the mean 1.25 and the
  // variation 0.2 (0.19999999999999996 as computed): model 4 lies exactly at mean + 2 × 0.2
  // = 1.65 and is discarded, the others stay.
  const double rows[6][6] = {{0, 0.25, 1.0, 2.0, 0.75, 1.5}, {0, 0, 2.0, 1.75, 1.0, 0.75},
                             {0, 0, 0, 1.75, 0.5, 0.75},     {0, 0, 0, 0, 1.75, 1.0},
                             {0, 0, 0, 0, 0, 2.0},            {0, 0, 0, 0, 0, 0}};
  // Just the upper triangle of rows is read, and table_of mirrors it. For model index 3 the five
  // values are 2.0, 1.75, 1.75, 1.75 and 1.0, with sum 8.25 and average 1.65.
  std::vector<std::tuple<int, int, double>> pairs;
  for (int i = 0; i < 6; ++i)
    for (int j = i + 1; j < 6; ++j) pairs.emplace_back(i, j, rows[i][j]);
  std::vector<double> at_limit = table_of(6, pairs);
  s = select_models(at_limit, 6);
  // Compared without a tolerance on purpose: the case tests the inclusive limit only while both
  // sides agree to the last bit. Another order of summation in select_models may round differently
  // and move the model off the limit, so this line guards the mark checked below.
  EXPECT_EQ(s.averages[3], s.mean + 2 * s.variation);
  EXPECT_GT(s.variation, 0.0);
  // Marks are indexed by model, not by rank: index 3 has the highest average and yet its mark is
  // found at 3.
  for (std::size_t k = 0; k < 6; ++k)
    EXPECT_EQ(s.marks[k], k == 3 ? "  --- Discard  " : k == 0 ? "  --- Reference" : "  --- Include  ")
        << k;

  // An NSD of 100 or more fills its F5.2 field (and the F6.3 of the ranking) with asterisks;
  // names over 20 characters are cut.
  std::vector<double> wide = table_of(2, {{0, 1, 123.0}});
  // Both averages are 123, so the variation is 0 and the second model is discarded by the
  // inclusive limit. Printed, 123.00 takes six characters in a field of five, and 123.000 takes
  // seven in a field of six.
  s = select_models(wide, 2);
  write_selection_log("wide.log", "list.txt", {"a_very_long_model_name_1.pdb", "b.pdb"}, wide, s,
                      "Sat Dec 19 07:03:08 2026");
  const std::vector<std::string> lines = file_lines("wide.log");
  // A log of N models has 13 + 2N lines: seven of heading, N table rows, six from the averages to
  // the blank line, N of ranking. The ranking starts at index 13 + N, here 15; the later tests use
  // the same count.
  ASSERT_EQ(lines.size(), 17u);
  // Column labels are the last three characters of the name without its extension, e_1 here, with
  // shorter ones right-aligned. Row labels are the first six, a_very.
  EXPECT_EQ(lines[6], " File  Aver  e_1    b ");
  EXPECT_EQ(lines[7], "a_very*****  0.00*****");
  EXPECT_EQ(lines[15], "a_very_long_model_na  --- Reference // Aver NSD = ******");
  EXPECT_EQ(lines[16], "               b.pdb  --- Discard   // Aver NSD = ******");
}

// A working directory with the stand-in under both program words in the suite directory.
class ModelpickRun : public testing::SuperpositionRun {};

// The stand-in's calls with the moved model's name, an absolute path in a scratch folder of
// the temporary directory, written as "<scratch>/temp.pdb".
std::vector<std::string> calls_with_scratch_marked(std::vector<std::string> calls) {
  for (std::string& call : calls) {
    // Finds the end of the path first, then searches backwards for the "|/" that opens it, so the
    // model names earlier in the call are not touched.
    const std::size_t end = call.find("/temp.pdb|");
    const std::size_t start = call.rfind("|/", end);
    if (end == std::string::npos || start == std::string::npos) continue;
    const fs::path folder = call.substr(start + 1, end - start - 1);
    // A path outside a pelmo-run- folder is left as it is, and the comparison with "<scratch>"
    // then fails, which is how a moved model written elsewhere is noticed.
    if (folder.filename().string().rfind("pelmo-run-", 0) != 0) continue;
    call.replace(start + 1, end - start - 1, "<scratch>");
  }
  return calls;
}

TEST_F(ModelpickRun, BatchRunsEveryPairInOrderAndCleansUp) {
  // Three models give three runs, with the later model first and the earlier one second: 2-1, 3-1,
  // 3-2. The lines of stub_nsd.txt name the pairs in this same order, so each NSD reaches its
  // pair.
  make_models({"m1.pdb", "m2.pdb", "m3.pdb"});
  write_text("stub_nsd.txt", "m2.pdb m1.pdb 0.5\nm3.pdb m1.pdb 0.0523\nm3.pdb m2.pdb 0.7\n");
  const testing::ProcessRun run = testing::run_process(program, {"/b"});
  ASSERT_EQ(run.exit_status, 0) << run.output;
  EXPECT_EQ(calls_with_scratch_marked(file_lines("stub_calls.txt")),
            (std::vector<std::string>{"stackfit20|m2.pdb|1|m1.pdb|Y|<scratch>/temp.pdb| | |N",
                                      "stackfit20|m3.pdb|1|m1.pdb|Y|<scratch>/temp.pdb| | |N",
                                      "stackfit20|m3.pdb|1|m2.pdb|Y|<scratch>/temp.pdb| | |N"}));
  EXPECT_NE(run.output.find("  File name m3.pdb exists\n"), std::string::npos);
  EXPECT_NE(run.output.find(" cProg: stackfit20 < stackfit.cmd\n"), std::string::npos);
  EXPECT_EQ(file_lines("modelpick.inp"), (std::vector<std::string>{"m1.pdb", "m2.pdb", "m3.pdb"}));
  // The output names stackfit.cmd, but neither it nor temp.pdb may be left in the working
  // directory. A leftover temp.pdb would match *.pdb and join the next batch run as a fourth
  // model.
  EXPECT_FALSE(fs::exists("stackfit.cmd"));
  EXPECT_FALSE(fs::exists("temp.pdb"));
  const std::vector<std::string> log = file_lines("modelpick.log");
  ASSERT_EQ(log.size(), 19u);
  EXPECT_EQ(log[7], "m1.pdb 0.28  0.00 0.50 0.05");  // 0.0523 read in full
  // (0.5 + 0.0523) / 2 = 0.27615 prints as 0.276; an NSD cut to 0.05 would give 0.275.
  EXPECT_EQ(log[16], "              m1.pdb  --- Reference // Aver NSD =  0.276");

  // A re-run lists every *.pdb again, and the slow program gets the symmetry first.
  fs::remove("stub_calls.txt");
  // The calls of one run gather in a single file, so it is removed first to count the second run
  // alone. Three calls again mean that the first run added no model to the folder.
  ASSERT_EQ(testing::run_process(program, {"/b", "p2"}).exit_status, 0);
  const std::vector<std::string> calls = file_lines("stub_calls.txt");
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls_with_scratch_marked(calls)[0],
            "stackfit13|P2  |m2.pdb|1|m1.pdb|Y|<scratch>/temp.pdb| | |N");
}

// With the build's stackfit20: nine noisy copies of one body, each turned and shifted at
// random, and one flat body among them; the flat one alone is discarded.
TEST_F(ModelpickRun, TheModelOfAnotherShapeIsDiscarded) {
  use_real_programs();
  // The fixed seed gives the same bodies and noise in each run of the test, so a failure can be
  // repeated.
  std::mt19937 random(31);
  std::uniform_real_distribution<double> angle(-3.1, 3.1), shift(-15, 15);
  std::normal_distribution<double> jitter(0, 0.4);
  const std::vector<ModelPoint> body = testing::ellipsoid_body(70, 41, {24, 12, 8});
  const std::vector<ModelPoint> flat = testing::ellipsoid_body(70, 42, {16, 15, 4});
  for (int k = 1; k <= 10; ++k) {
    std::vector<ModelPoint> copy = testing::moved(k == 7 ? flat : body, angle(random),
                                                  angle(random) / 2, angle(random),
                                                  {shift(random), shift(random), shift(random)});
    for (ModelPoint& p : copy)
      for (double& x : p) x += jitter(random);
    testing::write_pdb("m" + std::to_string(k) + ".pdb", copy);
  }
  const testing::ProcessRun run = testing::run_process(program, {"/b"});
  ASSERT_EQ(run.exit_status, 0) << run.output << run.errors;
  const std::vector<std::string> log = file_lines("modelpick.log");
  ASSERT_EQ(log.size(), 33u);
  int discarded = 0;
  for (std::size_t i = 23; i < 33; ++i) {
    const bool flat_model = log[i].substr(0, 20) == "              m7.pdb";
    EXPECT_EQ(log[i].substr(20, 15), flat_model ? "  --- Discard  " : i == 23 ? "  --- Reference"
                                                                              : "  --- Include  ")
        << log[i];
    discarded += log[i].find("Discard") != std::string::npos;
  }
  // The loop alone would pass a ranking that lacks m7 and discards nothing; the count rules that
  // out.
  EXPECT_EQ(discarded, 1);
}

TEST_F(ModelpickRun, DialogueWithAListFileAndUpperCaseNames) {
  make_models({"m1.PDB", "m2.pdb"});
  write_text("two.txt", "m1.PDB\nm2.pdb\n");
  // The first input line answers the question for the list file; the empty second line is the
  // carriage return that starts the run.
  const testing::ProcessRun run = testing::run_process(program, {}, {"two.txt\n\n"});
  ASSERT_EQ(run.exit_status, 0) << run.output;
  EXPECT_NE(run.output.find(" Number of files read: "), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("  ---  Type CR to start (may take long time)  --- "),
            std::string::npos);
  EXPECT_EQ(file_lines("stub_calls.txt").size(), 1u) << "two models: one run";
  const std::vector<std::string> log = file_lines("modelpick.log");
  ASSERT_EQ(log.size(), 17u);
  EXPECT_EQ(log[2].substr(log[2].size() - 7), "two.txt");
  // With two models both averages are the one NSD between them, so the tie is settled in favour of
  // the first in the list. Its name, m1.PDB in the list, appears here in lower case.
  EXPECT_EQ(log[15].substr(0, 20), "              m1.pdb");
}

TEST_F(ModelpickRun, FailuresStopWithExitOneAndNoLog) {
  struct Case {
    std::vector<std::string> words;
    std::string setup_nsd;
    std::vector<std::string> models;
    std::string message;
  };
  // The cases stop at different stages: the stub ends with code 3, the stub reports no distance,
  // too few models are found, the list is absent, or the list names an absent model. The name of
  // an absent list is printed padded with blanks, that of an absent model is not.
  const std::vector<Case> cases = {
      {{"/b"}, "m2.pdb m1.pdb fail\n", {"m1.pdb", "m2.pdb"},
       " S_RUNQQ --E- Error code: {3}\n"
       " --E- Fatal error: superposition failed for the pair m2.pdb and m1.pdb\n"},
      {{"/b"}, "m3.pdb m2.pdb none\n", {"m1.pdb", "m2.pdb", "m3.pdb"},
       " --E- Fatal error: no Final distance for the pair m3.pdb and m2.pdb\n"},
      {{"/b"}, "", {"m1.pdb"}, " --E- Fatal error: at least two models are needed, found 1\n"},
      {{"absent.txt"}, "", {}, " --E- Fatal error: nonexistent file absent.txt                    \n"},
      {{"list.txt"}, "", {"m1.pdb"}, " --E- Fatal error: nonexistent file gone.pdb\n"},
  };
  for (const Case& c : cases) {
    // All cases share one working directory. Without this clearing, the models of the case before
    // would still match *.pdb and the one-model case would find enough to run. The stubs folder
    // stays because the program is found there.
    for (const fs::directory_entry& entry : fs::directory_iterator("."))
      if (entry.path().filename() != "stubs") fs::remove(entry.path());
    make_models(c.models);
    write_text("stub_nsd.txt", c.setup_nsd);
    write_text("list.txt", "m1.pdb\ngone.pdb\n");
    // An earlier log is planted in the batch cases, so the check below proves that a failed run
    // also removes the old one, which could otherwise be taken for its result.
    if (c.words[0] == "/b") write_text("modelpick.log", "an earlier run's log\n");
    const testing::ProcessRun run = testing::run_process(program, c.words);
    EXPECT_EQ(run.exit_status, 1) << run.output;
    // Just the end of the output is compared, because progress lines may come before the message;
    // nothing may follow it.
    EXPECT_TRUE(run.output.ends_with(c.message)) << run.output;
    EXPECT_FALSE(fs::exists("modelpick.log")) << c.message;
  }
}

TEST_F(ModelpickRun, HelpText) {
  const testing::ProcessRun run = testing::run_process(program, {"/help"});
  ASSERT_EQ(run.exit_status, 0);
  std::istringstream text(run.output);
  std::vector<std::string> lines;
  for (std::string line; std::getline(text, line);) lines.push_back(line);
  // Eight lines come first, then a box of 36: a dashed line at index 8, 34 lines of text and a
  // dashed line at 43. The text lines are padded to the 50 characters of the frame, so edited help
  // text has to keep that width.
  ASSERT_EQ(lines.size(), 8u + 36u);
  EXPECT_EQ(lines[8], std::string(50, '-'));
  EXPECT_EQ(lines[43], std::string(50, '-'));
  for (std::size_t i = 9; i < 43; ++i) EXPECT_EQ(lines[i].size(), 50u) << i;
  EXPECT_EQ(lines[19], " During superposition, enanthiomorphs are allowed ");
  // No recorded call means that /help ends the program before any superposition starts.
  EXPECT_FALSE(fs::exists("stub_calls.txt"));
}

}  // namespace
}  // namespace pelmo::modelpick
