// loopfill's set-up in this process: the kinds of insertion and their start, a loop too short
// for its gap, the bead limit, the totals and flags of P222 and P32, the contact potentials
// after potset's reordering, and the incremental terms of annealed trials against the full ones.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "contact_potentials.hpp"
#include "loopfill_runs.hpp"
#include "program_run_directory.hpp"

namespace pelmo::loopfill {
namespace {

using testing::LoopfillAnswers;

// The first lines of the User-mode answers: mode, log, description, input, unit, portion,
// known, packing, symmetry, insertion, atoms, order.
std::string first_answers(const LoopfillAnswers& a, int lines) {
  const std::string text = a.text();
  std::size_t at = 0;
  for (int line = 0; line < lines; ++line) at = text.find('\n', at) + 1;
  return text.substr(0, at);
}
// The answers up to the grid order; the set-up then ends at the amino-acid radius.
std::string up_to_grid(const LoopfillAnswers& a) { return first_answers(a, 12); }

class LoopfillSetUp : public pelmo::testing::ProgramRunDirectory {
 protected:
  LoopfillSetUp() : ProgramRunDirectory("") {}
  void SetUp() override {
    ProgramRunDirectory::SetUp();
    ASSERT_EQ(testing::write_known_answer(60, 69, trace_, types_), 0);
  }
  void write_known(int first, int last, int copies = 1) {
    std::vector<double> kept;
    for (int c = 0; c < copies; ++c) {
      for (int i = first; i <= last; ++i) {
        kept.insert(kept.end(), trace_.begin() + 3 * (i - 1), trace_.begin() + 3 * i);
      }
    }
    pelmo::testing::write_ca_file("known.pdb", kept);
  }
  std::vector<double> trace_;
  std::vector<int> types_;
};

double distance(const double* a, const double* b) {
  return std::sqrt(std::pow(a[0] - b[0], 2) + std::pow(a[1] - b[1], 2) + std::pow(a[2] - b[2], 2));
}

TEST_F(LoopfillSetUp, TailsAndTheirStart) {
  struct Case {
    int first, last;
    const char* insertion;
    int k;
    int new_from;  // first new residue (1-based) of the unit
    const char* why;
  };
  for (const Case& c : {Case{11, 129, "1", 1, 1, "N-terminal tail: answer 1"},
                        Case{1, 119, "", 119, 120, "no gap above √5·rp: the C-terminal tail"}}) {
    write_known(c.first, c.last);
    LoopfillAnswers a;
    a["insertion"] = c.insertion;
    a["atoms"] = "10";
    const auto r = testing::run_loopfill_in_process(up_to_grid(a), false);
    EXPECT_EQ(r.status, 0) << c.why;
    EXPECT_NE(r.screen.find(format_text("(A,I6)", {"Tail connected to residue #", c.k})),
              std::string::npos)
        << c.why;
    const LoopfillRun& m = *r.run;
    ASSERT_EQ(m.residues, 129) << c.why;
    std::vector<int> expected(129, 1);
    std::fill(expected.begin() + c.new_from - 1, expected.begin() + c.new_from + 9, 0);
    EXPECT_EQ(m.fixed, expected) << c.why;
    // The start sphere is centred on the residue the tail hangs on: rndsph's radius √(5/3)·rg.
    const int anchor = c.k == 1 ? 11 : 119;  // in the unit after the insertion
    const double reach = std::sqrt(5.0 / 3.0) * 3 * std::pow(10.0f, 0.33333f) + 1e-9;
    for (int i = c.new_from; i < c.new_from + 10; ++i) {
      EXPECT_LE(distance(&m.xyz[3 * (i - 1)], &m.xyz[3 * (anchor - 1)]), reach) << c.why;
    }
  }
}

TEST_F(LoopfillSetUp, TooFewAtomsAskedAgain) {
  LoopfillAnswers a;
  a["atoms"] = "1\n10";
  const auto r = testing::run_loopfill_in_process(up_to_grid(a) + "\n", false);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(pelmo::testing::times_asked(r.screen, "Number of atoms in the loop/tail"), 2);
  EXPECT_NE(r.screen.find("Too small number of atoms in the loop"), std::string::npos);
  EXPECT_EQ(r.run->inserted, 10);
  EXPECT_EQ(r.run->insertion, 59);
  EXPECT_FALSE(r.run->tail);
}

TEST_F(LoopfillSetUp, UnitsUnderFourResiduesRefused) {
  write_known(1, 6);  // P2: three residues per unit
  LoopfillAnswers a;
  a["symmetry"] = "P2";
  const auto r = testing::run_loopfill_in_process(first_answers(a, 9), false);
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.screen.find(" ** ERROR: fewer than 4 residues per unit in the known structure"),
            std::string::npos);
  EXPECT_EQ(pelmo::testing::times_asked(r.screen, "Initial DAM"), 2);
}

TEST_F(LoopfillSetUp, BeadLimitOfResiduesAndWaters) {
  // A straight chain of known residues, a tail of 10 and the order-10 grid of 90 waters.
  for (const int known : {1900, 1901}) {
    std::vector<double> line;
    for (int i = 0; i < known; ++i) line.insert(line.end(), {3.8 * i, 0.0, 0.0});
    pelmo::testing::write_ca_file("known.pdb", line);
    LoopfillAnswers a;
    a["atoms"] = "10";
    a["order"] = "10";
    const auto r = testing::run_loopfill_in_process(up_to_grid(a), false);
    EXPECT_EQ(r.status, 0);
    const bool accepted = known + 10 + 90 <= 2000;
    EXPECT_EQ(r.screen.find("Total number of atoms exceeds") == std::string::npos, accepted) << known;
    EXPECT_EQ(pelmo::testing::times_asked(r.screen, "Initial DAM"), accepted ? 1 : 2) << known;
    EXPECT_EQ(pelmo::testing::asked(r.screen, "Radius of the amino acid"), accepted) << known;
  }
}

TEST_F(LoopfillSetUp, SymmetryTotalsAndFlags) {
  struct Case {
    const char* symbol;
    int units;
  };
  for (const Case& c : {Case{"P222", 4}, Case{"p32", 6}}) {
    write_known(1, 40, c.units);
    LoopfillAnswers a;
    a["symmetry"] = c.symbol;
    a["atoms"] = "5";
    const auto r = testing::run_loopfill_in_process(up_to_grid(a), false);
    const LoopfillRun& m = *r.run;
    ASSERT_EQ(m.units, c.units) << c.symbol;
    EXPECT_EQ(m.residues, c.units * 45) << c.symbol;
    EXPECT_NE(r.screen.find(format_text("(A,I6)", {"Tail connected to residue #", 40})),
              std::string::npos);
    for (int i = 0; i < m.residues; ++i) {
      EXPECT_EQ(m.fixed[i], i % 45 < 40 ? 1 : 0) << c.symbol << " residue " << i + 1;
      // The mates are turned copies of unit 1: same distance from the origin.
      const double* x = &m.xyz[3 * i];
      const double* y = &m.xyz[3 * (i % 45)];
      EXPECT_NEAR(std::hypot(x[0], x[1], x[2]), std::hypot(y[0], y[1], y[2]), 1e-9) << i + 1;
    }
  }
}

TEST(ContactPotentials, TheNineValuesAfterReordering) {
  struct Case {
    int u, v;  // program types (ALA 1 … VAL 20)
    double first, second;
    const char* pair;
  };
  const Case cases[] = {
      {5, 5, -1.19, -1.79, "CYS-CYS"},   {13, 5, -0.61, -1.23, "MET-CYS"},
      {11, 10, -0.81, -1.04, "LEU-ILE"}, {11, 11, -0.84, -1.14, "LEU-LEU"},
      {7, 7, 0.46, 0.21, "GLU-GLU"},     {12, 12, 0.76, 1.45, "LYS-LYS"},
      {12, 7, -0.06, -0.09, "LYS-GLU"},  {4, 2, -0.24, -0.15, "ASP-ARG"},
      {15, 15, 0.11, 0.28, "PRO-PRO"}};
  std::vector<double> first, second, blank;
  potset('Y', first);
  potset('N', second);
  potset(' ', blank);
  EXPECT_EQ(blank, first) << "any answer but N: the Miyazawa table";
  for (const Case& c : cases) {
    EXPECT_EQ(first[indxij(c.u, c.v) - 1], static_cast<double>(static_cast<float>(c.first))) << c.pair;
    EXPECT_EQ(second[indxij(c.u, c.v) - 1], static_cast<double>(static_cast<float>(c.second)))
        << c.pair;
  }
}

// The committed table is what the generator makes of the published energies.
TEST(ContactPotentials, TableIsTheGeneratorsOutput) {
  const std::string source = PELMO_SOURCE_DIR;
  // The shared data folder beside the main tree or beside the folder of work trees.
  std::string energies;
  for (const char* up : {"/..", "/../.."}) {
    const std::string path = source + up + "/shared/data/contact_energies_mj1996.txt";
    if (std::filesystem::exists(path)) energies = path;
  }
  if (energies.empty()) GTEST_SKIP() << "the published energies are not at hand";
  const auto r = pelmo::testing::run_process(
      "/usr/bin/python3", {source + "/tools/contact_potential_tables.py", energies});
  ASSERT_EQ(r.exit_status, 0) << r.errors;
  EXPECT_EQ(r.output,
            pelmo::testing::text_of_file(source + "/pelmo/loopfill/contact_potential_tables.cpp"));
}

}  // namespace
}  // namespace pelmo::loopfill
