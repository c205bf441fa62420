// unitrecon's dialogue and its input checks, run in the test's own process on answer texts:
// the User-mode questions, the identificators, the distance-distribution file (appended runs,
// units, knots, too few rows, no markers), the symmetry answers, the known structure (empty,
// too large, waters that cannot fit), and the stops the program adds (description at the end of
// the input, outputs over inputs, too few free residues).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "program_run_directory.hpp"
#include "reconstruction_runs.hpp"
#include "sys/batch_keys.hpp"  // for project_prefix
#include "unitrecon.hpp"

namespace pelmo::unitrecon {
namespace {

using pelmo::testing::asked;
using pelmo::testing::ExpertAnswers;
using pelmo::testing::times_asked;
using pelmo::testing::UserAnswers;

class UnitreconDialogue : public pelmo::testing::ReconstructionRunDirectory {
 protected:
  pelmo::testing::ConsoleRun run(const std::string& answers) {
    return pelmo::testing::run_reconstruction_with(unitrecon_program(), answers);
  }
};

TEST(UnitreconNames, IdentificatorsFromLogNames) {
  struct Case {
    const char* log;
    const char* id;
    const char* why;
  };
  const Case cases[] = {
      {"model1.log", "model1", "the name less its extension"},
      {"longname.log", "longna", "at most 6 characters"},
      {"a.log", "a", "a short name"},
      {"abcd", "", "four characters or fewer: empty, the files are .pdb, .fit, .fir"},
      {"run1.log", "run1", "the files run1.pdb, run1.fit, run1.fir"},
  };
  for (const Case& c : cases) EXPECT_EQ(project_prefix(c.log), c.id) << c.why;
}

TEST(UnitreconNames, SymmetryAnswers) {
  struct Case {
    const char* answer;
    int positions;  // 0: asked again
    const char* why;
  };
  const Case cases[] = {
      {"P1", 1, "the default"},   {"p32", 6, "upper-cased, 3-fold with 2-folds"},
      {"P2", 2, "one 2-fold"},    {"P62", 12, "the largest group"},
      {"P7", 0, "n above 6"},     {"P13", 0, "m above 2"},
      {"P23", 0, "m above n"},    {"Q2", 0, "not a P"},
      {"P11", 0, "refused: the mate generator would read an 11-fold axis"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(reconstruction::equivalent_positions_of(c.answer), c.positions) << c.why;
  }
}

// In User mode the dialogue is questions 1 to 6, 8, 10, 11, 12 and 18; the end of the input at
// question 18 ends the run with status 0.
TEST_F(UnitreconDialogue, UserModeQuestions) {
  UserAnswers a;
  std::string text = a.text();
  text.resize(text.size() - 1);  // no answer to question 18
  const auto r = run(text);
  EXPECT_EQ(r.status, 0) << r.screen;
  const char* user_questions[] = {"Computation mode (User or Expert)", "Log file name",
                                  "Input data, PDIS output file name",
                                  "4*pi*sin(theta)/lambda [1/nm      ] (2)",
                                  "Portion of the curve to be fitted", "Initial DAM",
                                  "Symmetry Pn (n=1...6) or Pnm (m=1,2)",
                                  "Number of residues in one loop", "Fibonacci grid order",
                                  "Desired Rg of the loop"};
  std::size_t last = 0;
  for (const char* q : user_questions) {
    EXPECT_TRUE(asked(r.screen, q)) << q << "\n" << r.screen;
    const std::size_t at = r.screen.find(q);
    EXPECT_GE(at, last) << q;
    last = at;
  }
  EXPECT_NE(r.screen.find(" Enter project description .............. : "), std::string::npos);
  const char* expert_only[] = {"Number of knots in the curve to fit", "Shift to the origin",
                               "Radius of the search volume", "Distances histogram penalty weight",
                               "Contrast of the hydration layer"};
  for (const char* q : expert_only) EXPECT_FALSE(asked(r.screen, q)) << q;
  // ... shown as captions at the same place.
  EXPECT_NE(r.screen.find(" Radius of the search volume ............................ : 21.89"),
            std::string::npos)
      << r.screen;
  EXPECT_NE(r.screen.find(" Random sequence initialized from ....................... : 134507"),
            std::string::npos);
}

// The file's last run is read; the default unit follows Dmax; the knot count follows Ns.
TEST_F(UnitreconDialogue, DistanceDistributionFile) {
  test::PdisOutFixture f = pelmo::testing::lysozyme_curve();
  struct Case {
    double first_dmax, last_dmax;
    const char* dmax_text;
    const char* unit_default;
    const char* knots;
    const char* why;
  };
  // s_max is 0.3 1/Å: Ns = Dmax·0.3/π.
  const Case cases[] = {
      {45.0, 30.0, "30.00", "<            2 >", nullptr, "Dmax 30: 1/nm"},
      {45.0, 30.5, "30.50", "<            1 >", nullptr, "Dmax 30.5: 1/Å"},
      {30.0, 631.46, "631.5", "<            1 >", ": 256", "Ns 60.3: 302 knots cut to 256"},
      {30.0, 104.72, "104.7", "<            1 >", ": 50", "Ns 10.0: 50 knots"},
  };
  for (const Case& c : cases) {
    f.dmax = c.first_dmax;
    test::write_pdis_out("three.out", f);
    test::write_pdis_out("three.out", f, true);
    f.dmax = c.last_dmax;
    test::write_pdis_out("three.out", f, true);
    UserAnswers a;
    a.input = "three.out";
    a.unit = "1";
    const std::string text = a.text().substr(0, a.text().find("known.pdb"));  // up to Q8
    const auto r = run(text);
    EXPECT_EQ(r.status, 0) << c.why;
    EXPECT_NE(r.screen.find("(2)  " + std::string(c.unit_default)), std::string::npos)
        << c.why << "\n" << r.screen;
    EXPECT_NE(r.screen.find(" Maximum diameter of the particle ....................... : " +
                            std::string(c.dmax_text)),
              std::string::npos)
        << c.why << "\n" << r.screen;
    if (c.knots != nullptr) {
      EXPECT_NE(r.screen.find(" Number of knots in the curve to fit .................... " +
                              std::string(c.knots) + "\n"),
                std::string::npos)
          << c.why << "\n" << r.screen;
    }
  }
}

// Files that do not serve send the run back to the file question; a good file then asks the
// description again.
TEST_F(UnitreconDialogue, FilesThatDoNotServe) {
  std::ofstream("plain.out") << "no markers here\n1 2 3\n";
  test::PdisOutFixture few = pelmo::testing::lysozyme_curve();
  few.s.resize(9);
  few.intensity.resize(9);
  test::write_pdis_out("few.out", few);
  const std::string answers = "\nrun.log\nmissing.out\nplain.out\nzeroth\nfew.out\nfirst\n"
                              "curve.out\nsecond\n";
  const auto r = run(answers);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(times_asked(r.screen, "Input data, PDIS output file name"), 4) << r.screen;
  EXPECT_NE(r.screen.find(" ERROR: Number of data points too small\n"), std::string::npos);
  const std::string log = pelmo::testing::text_of_file("run.log");
  EXPECT_EQ(log.find("first"), std::string::npos) << "the log holds the second pass only";
  EXPECT_NE(log.find("second"), std::string::npos) << log;
}

// Questions that are asked again: symmetry answers, units other than 1 and 2, knots outside
// 2..256 in Expert mode.
TEST_F(UnitreconDialogue, AnswersAskedAgain) {
  UserAnswers a;
  a.unit = "3\n1";
  a.symmetry = "P7\nP13\nP23\nQ2\nP11\np32";
  a.loop = "2";
  std::string text = a.text();
  text.resize(text.size() - 1);
  auto r = run(text);
  EXPECT_EQ(times_asked(r.screen, "Symmetry Pn (n=1...6) or Pnm (m=1,2)"), 6);
  EXPECT_EQ(times_asked(r.screen, "4*pi*sin(theta)/lambda [1/nm      ] (2)"), 2);
  EXPECT_NE(r.screen.find(" Number of equivalent positions ......................... : 6"),
            std::string::npos);
  ExpertAnswers e;
  e[7] = "1\n257\n40";
  const std::string expert = e.text().substr(0, e.text().find("known.pdb"));
  r = run(expert);
  EXPECT_EQ(times_asked(r.screen, "Number of knots in the curve to fit"), 3) << r.screen;
}

TEST_F(UnitreconDialogue, KnownStructureChecks) {
  std::ofstream("empty.pdb") << "HEADER    NOTHING\nATOM      1  N   ALA A   1       0.000   0.000   0.000\n";
  UserAnswers a;
  a.known = "empty.pdb";
  auto r = run(a.text());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.screen.find(" LOADAM --E- : Wrong file, no atoms read \n"), std::string::npos)
      << r.screen;
  // 2900 residues (the reader keeps the limit) and a loop: refused, the question comes back.
  std::vector<double> big;
  for (int i = 0; i < 2950; ++i) big.insert(big.end(), {(i % 30) * 3.8, (i / 30 % 30) * 3.8, (i / 900) * 3.8});
  pelmo::testing::write_ca_file("big.pdb", big);
  a.known = "big.pdb";
  a.loop = "1\nknown.pdb";
  std::string text = a.text();
  text.resize(text.size() - std::string("\n\n").size());
  r = run(text);
  EXPECT_NE(r.screen.find(" LOADAM -W- : too many atoms, input truncated\n"), std::string::npos);
  EXPECT_NE(r.screen.find(" Total number of DRs must be less than 2900 !!\n"), std::string::npos)
      << r.screen;
  EXPECT_EQ(times_asked(r.screen, "Initial DAM"), 2);
  // 2898 residues and one loop residue leave no room for waters at any order.
  big.resize(3 * 2898);
  pelmo::testing::write_ca_file("big.pdb", big);
  a.known = "big.pdb";
  a.loop = "1";
  a.order = "\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n";
  r = run(a.text());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.screen.find(" Number of residues+waters exceeds 2900 !!\n"), std::string::npos);
  EXPECT_NE(r.screen.find(" Fatal error -- Unable to generate waters"), std::string::npos)
      << r.screen;
}

TEST_F(UnitreconDialogue, StopsTheProgramAdds) {
  // The end of the input at the project description, every answer before it taken, ends the
  // dialogue as at any question: status 0.
  auto r = run("\nrun.log\ncurve.out\n");
  EXPECT_EQ(r.status, 0) << r.screen;
  EXPECT_NE(r.screen.find(" Enter project description .............. : "), std::string::npos)
      << r.screen;
  // A model file that would replace the known structure: nothing is annealed, the input stays.
  std::filesystem::copy_file("known.pdb", "kn.pdb");
  const std::string before = pelmo::testing::text_of_file("kn.pdb");
  UserAnswers a;
  a.log = "kn.log";
  a.known = "kn.pdb";
  a.loop = "2";
  r = run(a.text());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.screen.find(" ** ERROR: output file would replace the input file kn.pdb"),
            std::string::npos)
      << r.screen;
  EXPECT_EQ(pelmo::testing::text_of_file("kn.pdb"), before);
  EXPECT_EQ(r.screen.find("Simulated annealing"), std::string::npos);
  // One loop residue cannot move with one anchor: refused before the annealing.
  UserAnswers one;
  one.loop = "1";
  r = run(one.text());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.screen.find(" ** ERROR: the moves need more free residues in one unit than 2"),
            std::string::npos)
      << r.screen;
}

}  // namespace
}  // namespace pelmo::unitrecon

namespace pelmo::unitrecon {
namespace {

// The real executables, started in their own folder: the end of the input at a question is a
// normal end, a fatal stop exits 1 with its message.
class ReconstructionPrograms : public pelmo::testing::ProgramRunDirectory {
 protected:
  ReconstructionPrograms() : ProgramRunDirectory("") {}
  void SetUp() override {
    ProgramRunDirectory::SetUp();
    test::write_pdis_out("curve.out", pelmo::testing::lysozyme_curve());
    std::vector<double> trace = pelmo::testing::lysozyme_ca();
    trace.resize(3 * 40);
    pelmo::testing::write_ca_file("known.pdb", trace);
    std::ofstream("empty.pdb") << "HEADER    NO RESIDUES\n";
  }
  pelmo::testing::ProcessRun start(const std::string& program, const std::string& answers) {
    return pelmo::testing::run_process(std::string(PELMO_PROGRAM_DIR) + "/" + program, {},
                                       {answers});
  }
};

TEST_F(ReconstructionPrograms, ExitStatuses) {
  struct Case {
    const char* program;
    std::string answers;
    int status;
    const char* text;
  };
  UserAnswers up_to_rg;
  std::string partial = up_to_rg.text();
  partial.resize(partial.size() - 1);
  UserAnswers empty;
  empty.known = "empty.pdb";
  // tailgrow keeps its own log: a log of another program is not replaced.
  UserAnswers tail = up_to_rg;
  tail.log = "tail.log";
  tail.contacts = {"0"};
  std::string tail_partial = tail.text();
  tail_partial.resize(tail_partial.size() - 1);
  UserAnswers tail_empty = empty;
  tail_empty.log = "tail.log";
  const Case cases[] = {
      {"unitrecon", partial, 0, "  ====== UNITRECON06 started on "},
      {"unitrecon", empty.text(), 1, " LOADAM --E- : Wrong file, no atoms read "},
      {"unitrecon", "\nrun.log\ncurve.out\n", 0, " Enter project description .............. : "},
      {"tailgrow", tail_partial, 0, "  ====== TAILGROW01 started on "},
      {"tailgrow", tail_empty.text(), 1, " LOADAM --E- : Wrong file, no atoms read "},
      {"tailgrow", up_to_rg.text(), 1, "Error -- the file run.log exists and is not a log of this"},
  };
  for (const Case& c : cases) {
    const auto r = start(c.program, c.answers);
    EXPECT_EQ(r.exit_status, c.status) << c.program << "\n" << r.output;
    EXPECT_NE(r.output.find(c.text), std::string::npos) << c.program << "\n" << r.output;
  }
}

// The curve files that do not serve, for each of the three programs: a missing file, an empty
// one, a binary one and a lysozyme curve of 438 points with NaN in lines 301 to 303 of the file.
// Each is refused with its reason, naming the file (raw bytes as '?') and the row, before the
// file question comes again; no input file changes.
TEST_F(ReconstructionPrograms, CurveFilesThatDoNotServeSayWhy) {
  int nan_row = 0;  // the table row of line 301
  std::ofstream("empty.out").close();
  std::ofstream("binary.out", std::ios::binary) << std::string("\x7f" "ELF\x02\x01\x01\0\0\0\n\x03", 12);
  test::write_pdis_out("nan.out", test::cloud_fixture(pelmo::testing::lysozyme_ca(), 438, 0.581, 1000.0));
  {
    std::vector<std::string> lines;
    std::ifstream in("nan.out");
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    in.close();
    ASSERT_GT(lines.size(), 303u);
    for (std::size_t k = 0; k < lines.size(); ++k) {
      if (lines[k].rfind("      S          J EXP", 0) == 0) nan_row = 300 - static_cast<int>(k) - 1;
    }
    for (int k = 300; k < 303; ++k) {
      ASSERT_EQ(lines[k].size(), 60u) << "line " << k + 1 << " is a curve row";
      lines[k].replace(12, 12, "         NaN");
    }
    std::ofstream out("nan.out");
    for (const std::string& line : lines) out << line << '\n';
  }
  const auto md5 = [](const std::string& name) {
    return pelmo::testing::run_process("/usr/bin/md5sum", {name}, {}).output;
  };
  struct Case {
    std::string file, reason;
  };
  const std::vector<Case> cases = {
      {"missing\x01.out", " ** ERROR: cannot open file missing?.out: no such file"},
      {"empty.out", " ** ERROR: file empty.out is empty"},
      {"binary.out", " ** ERROR: file binary.out is not a text file"},
      {"nan.out", " ** ERROR: file nan.out, line 301 (row " + std::to_string(nan_row) +
                      " of the curve table): J EXP NaN is not a finite number"},
  };
  const std::vector<std::string> inputs = {"empty.out", "binary.out", "nan.out", "curve.out"};
  std::vector<std::string> before;
  for (const std::string& name : inputs) before.push_back(md5(name));
  for (const char* program : {"unitrecon", "tailgrow", "loopfill"}) {
    for (const Case& c : cases) {
      std::filesystem::remove("run.log");
      // unitrecon and tailgrow ask the description after the file, loopfill before it.
      const bool file_first = std::string(program) != "loopfill";
      const std::string answers = "\nrun.log\n" + (file_first ? c.file + "\nreconstruction test\n"
                                                               : "reconstruction test\n" + c.file + "\n");
      const auto r = start(program, answers);
      const std::string where = std::string(program) + " " + c.file + "\n" + r.output;
      // The input ends at the question asked again: the run fails with a refusal's reason.
      EXPECT_EQ(r.exit_status, 1) << where;
      const std::size_t reason = r.output.find(c.reason + "\n");
      ASSERT_NE(reason, std::string::npos) << where;
      EXPECT_NE(r.output.find("Input data, PDIS output file name", reason), std::string::npos)
          << "asked again after the reason: " << where;
    }
  }
  for (std::size_t i = 0; i < inputs.size(); ++i) EXPECT_EQ(md5(inputs[i]), before[i]) << inputs[i];
}

}  // namespace
}  // namespace pelmo::unitrecon
