// The loopfill executable on lysozyme's CA trace without residues 60–69: a short Expert run and
// its files byte for byte, the exit statuses, the outputs that would replace an input, and the
// faults of the sequence files.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "loopfill_runs.hpp"
#include "program_run_directory.hpp"
#include "num/random.hpp"      // for random_seed_label
#include "residue_table.hpp"   // for residue_name
#include "scoped_variable.hpp"  // for ScopedVariable
#include "sys/format.hpp"     // for format_text
#include "text_files.hpp"     // for file_lines

namespace pelmo::loopfill {
namespace {

using testing::LoopfillAnswers;
using pelmo::testing::file_lines;

class LoopfillProgram : public pelmo::testing::ProgramRunDirectory {
 protected:
  LoopfillProgram() : ProgramRunDirectory(std::string(PELMO_PROGRAM_DIR) + "/loopfill") {}
  void SetUp() override {
    ProgramRunDirectory::SetUp();
    ASSERT_EQ(testing::write_known_answer(60, 69, trace_, types_), 0);
  }
  // A short Expert run: two temperatures of 300 trials.
  static LoopfillAnswers short_run() {
    LoopfillAnswers a;
    a.expert = true;
    a["atoms"] = "10";
    a["iterations"] = "300";
    a["successes"] = "100";
    a["min_successes"] = "0";
    a["steps"] = "2";
    return a;
  }
  std::vector<double> trace_;
  std::vector<int> types_;
};

// A bead line in the start-model layout, from the values the line itself carries.
std::string bead_line(const std::string& line, char chain, int fixed, bool water) {
  const std::string name = line.substr(17, 3);
  std::vector<FormatValue> values = {std::stoi(line.substr(6, 5)), water ? "H " : "CA", name,
                                     std::stoi(line.substr(22, 4))};
  for (int c = 0; c < 3; ++c) values.emplace_back(std::stod(line.substr(30 + 8 * c, 8)));
  for (FormatValue v : {FormatValue(1.0), FormatValue(20.0), FormatValue(fixed),
                        FormatValue(water ? 1 : 2), FormatValue(2), FormatValue(0), FormatValue(1)}) {
    values.push_back(v);
  }
  const std::string format = std::string("('ATOM  ',I5,'  ', A2,'  ',A3,' ") + chain +
                             "',I4,4X,3F8.3,2F6.2, 2I2, 1X, 6I1 )";
  return format_text(format, values);
}

TEST_F(LoopfillProgram, ShortExpertRunAndItsFiles) {
  const auto r = run({}, short_run().text());
  ASSERT_EQ(r.exit_status, 0) << r.output.substr(r.output.size() > 3000 ? r.output.size() - 3000 : 0);
  EXPECT_NE(r.output.find("Loop inserted between residues #    59    60"), std::string::npos);
  EXPECT_NE(r.output.find(" Full number of atoms"), std::string::npos);
  EXPECT_NE(r.output.find("    ===== LOOPFILL01 finished at "), std::string::npos);
  const int n = 129, waters = 90;
  // Start model: every bead, chain L, fixed flags 1 for the known residues.
  const std::vector<std::string> start = file_lines("run0.pdb");
  ASSERT_EQ(static_cast<int>(start.size()), n + waters);
  for (int i = 0; i < n + waters; ++i) {
    const bool water = i >= n, mobile = i >= 59 && i < 69;
    ASSERT_EQ(start[i], bead_line(start[i], 'L', water || mobile ? 0 : 1, water)) << i + 1;
    ASSERT_EQ(start[i].substr(17, 3), water ? "WAT" : std::string(residue_name(types_[i])));
  }
  // Model: description, two status lines, the known lines with new coordinates, the loop in
  // chain L, the waters in chain W.
  const std::vector<std::string> model = file_lines("run.pdb");
  ASSERT_EQ(static_cast<int>(model.size()), 3 + n + waters);
  std::string description = " Project description:   loopfill test";
  description.resize(74, ' ');
  EXPECT_EQ(model[0], description);
  EXPECT_EQ(model[1].substr(0, 13), " jAnn:   2  T");
  EXPECT_EQ(model[2].substr(0, 7), "  fVal:");
  const std::vector<std::string> known = file_lines("known.pdb");
  for (int i = 0; i < n; ++i) {
    const std::string& line = model[3 + i];
    if (i >= 59 && i < 69) {
      EXPECT_EQ(line, bead_line(line, 'L', 0, false)) << i + 1;
      continue;
    }
    std::string expected = known[i < 59 ? i : i - 10];
    expected.resize(78, ' ');
    expected.replace(30, 24, line.substr(30, 24));
    EXPECT_EQ(line, expected) << i + 1;
  }
  for (int j = 0; j < waters; ++j) {
    const std::string& line = model[3 + n + j];
    EXPECT_EQ(line, bead_line(line, 'W', 0, true)) << j;
  }
  // Fit on the grid and against the raw points.
  const std::vector<std::string> fit = file_lines("run.fit");
  ASSERT_GT(fit.size(), 10u);
  EXPECT_EQ(fit[0].substr(0, 4), " T= ");
  const std::vector<std::string> raw = file_lines("run.fir");
  ASSERT_GT(raw.size(), 10u);
  const std::string head = " sExp iExp Err iExp-Const iFit // ChiExp=";
  ASSERT_EQ(raw[0].substr(0, head.size()), head);
  const std::string chi = raw[0].substr(head.size(), 6);
  EXPECT_EQ(raw[0], head + chi + "   Chi(Exp-Const)=" + chi);
  for (std::size_t i = 1; i < raw.size(); ++i) {
    EXPECT_EQ(raw[i].substr(8, 15), raw[i].substr(38, 15)) << "iExp-Const repeats iExp";
  }
  EXPECT_NE(r.output.find("Final Chi against raw data-Const"), std::string::npos);
}

// Runs started together, as a script or a cluster starts them, take their seeds from the
// clock and must not share them: each pair of short runs started at the same moment, in one
// folder under two log names, logs two seeds.
TEST_F(LoopfillProgram, RunsStartedTogetherTakeDifferentSeeds) {
  pelmo::testing::ScopedVariable fixed_seed("PELMO_SEED");
  fixed_seed.unset();
  LoopfillAnswers first = short_run(), second = short_run();
  first["log"] = "first.log";
  second["log"] = "second.log";
  for (int pair = 0; pair < 3; ++pair) {
    pelmo::testing::ProcessRun runs[2];
    {
      std::jthread other([&] { runs[1] = run({}, second.text()); });
      runs[0] = run({}, first.text());
    }
    double seeds[2];
    for (int k = 0; k < 2; ++k) {
      ASSERT_EQ(runs[k].exit_status, 0) << runs[k].output;
      const std::string log = pelmo::testing::file_contents(k == 0 ? "first.log" : "second.log");
      seeds[k] = pelmo::testing::caption_value(log, random_seed_label);
      EXPECT_GE(seeds[k], 0);
      EXPECT_EQ(pelmo::testing::caption_value(runs[k].output, random_seed_label), seeds[k]);
    }
    EXPECT_NE(seeds[0], seeds[1]) << "pair " << pair;
  }
}

TEST_F(LoopfillProgram, EndOfInputAtAQuestionExitsZero) {
  LoopfillAnswers a;
  a["atoms"] = "10";
  std::string text = a.text();
  text.resize(text.find("known.pdb") + 10);
  const auto r = run({}, text);
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_NE(r.output.find("Enter the packing radius"), std::string::npos);
}

TEST_F(LoopfillProgram, OutputsThatWouldReplaceAnInputStop) {
  struct Case {
    const char* log;
    const char* sequence;
    const char* replaced;
  };
  { std::ofstream("seqs.fit") << std::ifstream("trace.seq").rdbuf(); }
  for (const Case& c : {Case{"known.log", "trace.seq", "known.pdb"},
                        Case{"seqs.log", "seqs.fit", "seqs.fit"},
                        Case{"trace0.log", "trace.seq", "trace0.pdb"}}) {
    LoopfillAnswers a;
    a["atoms"] = "10";
    a["log"] = c.log;
    a["sequence"] = c.sequence;
    if (std::string(c.replaced) == "trace0.pdb") a["known"] = "trace0.pdb";
    if (std::string(c.replaced) == "trace0.pdb") {
      std::ofstream("trace0.pdb") << std::ifstream("known.pdb").rdbuf();
    }
    const auto r = run({}, a.text());
    EXPECT_EQ(r.exit_status, 1) << c.log;
    EXPECT_NE(r.output.find(std::string(" ** ERROR: output file would replace the input file ") +
                            c.replaced),
              std::string::npos)
        << c.log << "\n" << r.output.substr(r.output.size() > 600 ? r.output.size() - 600 : 0);
    EXPECT_EQ(r.output.find("Initial H"), std::string::npos) << c.log;
  }
}

TEST_F(LoopfillProgram, SequenceFileFaults) {
  std::string letters;
  for (int t : types_) letters += residue_letters[t - 1];
  { std::ofstream("lower.seq") << "kvfgr" << letters.substr(5) << '\n'; }
  { std::ofstream("short.seq") << letters.substr(0, 128) << '\n'; }
  {
    std::ofstream pdb("header.pdb");
    pdb << "HEADER    LYSOZYME\n";
    for (int t : types_) pdb << "ATOM      1  CA  " << residue_name(t) << " A   1\n";
  }
  struct Case {
    const char* file;
    int status;
    const char* shown;
  };
  for (const Case& c :
       {Case{"lower.seq", 1, " INVSEQ --E- Unknown residue encountered"},
        Case{"header.pdb", 1, " Unknown residue, string no."},
        Case{"short.seq", 0, " INVSEQ --E- Error opening/reading file short.seq"}}) {
    LoopfillAnswers a;
    a["atoms"] = "10";
    a["sequence"] = c.file;
    std::string text = a.text();
    text.resize(text.find(c.file) + std::string(c.file).size() + 1);  // the input ends there
    const auto r = run({}, text);
    EXPECT_EQ(r.exit_status, c.status) << c.file;
    EXPECT_NE(r.output.find(c.shown), std::string::npos) << c.file << "\n"
                                                         << r.output.substr(r.output.size() - 400);
  }
}

}  // namespace
}  // namespace pelmo::loopfill
