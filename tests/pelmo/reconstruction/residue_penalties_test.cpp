// The chain penalties of the reconstruction on hand-made distance tables: a lone residue, the
// shell edges at 4 and 10 Å, a pair leaving the last shell, pairs with waters, the cap of the
// close-partner list, and the radius-of-gyration penalty in its three modes.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "residue_penalties.hpp"

namespace pelmo::reconstruction {
namespace {

// Σ W(k)·E(k)² over the ten weighted shells: the term of a residue without partners.
constexpr double lone_residue_term = 37.2306;

// A distance table of n beads with every pair far apart except the ones given.
std::vector<double> far_table(int n) { return std::vector<double>(pair_slot(n, 0), 50.0); }

TEST(ResiduePenalties, HistogramEdgeCases) {
  struct Case {
    double d;
    int shell;            // 0-based shell counting the partner, −1 none
    double bond;          // b of each residue
    const char* why;
  };
  const Case cases[] = {
      {3.8, 3, 0.0, "a bonded pair at 3.8 Å: shell 4, no deviation"},
      {3.5, 3, 0.09, "a close pair: (3.5 − 3.8)²"},
      {4.0, 4, 0.0, "exactly 4 Å falls into shell 5: no close contact"},
      {10.0, 10, 0.0, "exactly 10 Å goes into the eleventh, unweighted shell"},
      {10.0001, -1, 0.0, "beyond 10 Å nothing is counted"},
  };
  for (const Case& c : cases) {
    std::vector<double> table = {c.d};
    ChainState s;
    histpen(2, table, s);
    for (int i = 0; i < 2; ++i) {
      for (int k = 0; k < counted_shells; ++k) {
        EXPECT_EQ(s.shell_count[i][k], k == c.shell ? 1 : 0) << c.why << " shell " << k;
      }
      EXPECT_NEAR(s.bond[i], c.bond, 1e-12) << c.why;
      EXPECT_EQ(s.neighbours.count[i], c.shell >= 0 && c.shell < 4 ? 1 : 0) << c.why;
    }
    if (c.shell < 0 || c.shell == 10) {
      EXPECT_NEAR(s.his, lone_residue_term, 5e-5) << c.why;
    }
  }
  // A single residue.
  ChainState one;
  histpen(1, {}, one);
  EXPECT_NEAR(one.his, lone_residue_term, 5e-5);
  EXPECT_EQ(one.bnd, 0.0);
}

TEST(ResiduePenalties, UpdatesAtTheEdges) {
  struct Case {
    double before, after;
    const char* why;
  };
  const Case cases[] = {
      {11.0, 12.0, "both beyond 10 Å: nothing changes"},
      {9.5, 10.5, "leaving the last shell only removes its count"},
      {9.99, 10.0, "into the unweighted shell: h as without the partner"},
      {4.0, 3.9, "into the close shell: a neighbour and its bond term"},
      {3.9, 10.0001, "a bonded pair pulled apart"},
  };
  for (const Case& c : cases) {
    // Residues 0, 1 and a water (2): pairs (1,0), (2,0), (2,1).
    std::vector<double> table = {c.before, 5.0, 5.0};
    ChainState s;
    histpen(2, table, s);
    const std::vector<ChangedDistance> changed = {{0, c.after}, {1, 3.8}, {2, 3.8}};
    histupd(2, table, changed, s);
    ChainState full;
    const std::vector<double> after = {c.after};
    histpen(2, after, full);
    EXPECT_NEAR(s.his, full.his, 1e-12) << c.why;
    EXPECT_NEAR(s.bnd, full.bnd, 1e-12) << c.why;
    EXPECT_EQ(s.shell_count[0], full.shell_count[0]) << c.why;
    EXPECT_EQ(s.neighbours.count[1], full.neighbours.count[1]) << c.why;
  }
}

// The 21st close partner overwrites the 20th list entry, and its term still counts.
TEST(ResiduePenalties, TwentyFirstCloseContact) {
  const int n = 22;
  std::vector<double> table = far_table(n);
  for (int j = 1; j < n; ++j) table[pair_slot(j, 0)] = 3.0;
  ChainState s;
  histpen(n, table, s);
  EXPECT_EQ(s.neighbours.count[0], 20);
  EXPECT_EQ(s.neighbours.list[0][19], 22);
  EXPECT_NEAR(s.bond[0], 21 * 0.64, 1e-12);
}

TEST(ResiduePenalties, GyrationModes) {
  // A chain of 4 residues at ±1 Å on X and Y: Rg = 1.
  const std::vector<double> xyz = {9, 9, 9, 1, 0, 0, -1, 0, 0, 0, 1, 0, 0, -1, 0};
  ChainGyration g;
  double penalty = -1;
  cenupd(5, 4, xyz, cenupd_full, {}, {}, 1.0, g, penalty);
  EXPECT_NEAR(penalty, 0.0, 1e-15) << "Rg equal to Rg0";
  cenupd(5, 4, xyz, cenupd_full, {}, {}, 2.0, g, penalty);
  EXPECT_NEAR(penalty, 0.25, 1e-15) << "half of Rg0";
  // Random trials against the full computation of the moved chain; a rejected trial leaves
  // the committed state.
  std::mt19937 random(7);
  std::uniform_real_distribution<double> u(-2.0, 2.0);
  std::vector<double> current = xyz;
  for (int trial = 0; trial < 200; ++trial) {
    const std::vector<int> moved = {1 + trial % 4};
    const std::vector<double> to = {u(random), u(random), u(random)};
    double trial_penalty = 0;
    cenupd(5, 4, current, 1, moved, to, 2.0, g, trial_penalty);
    std::vector<double> after = current;
    for (int c = 0; c < 3; ++c) after[3 * moved[0] + c] = to[c];
    ChainGyration fresh;
    double full = 0;
    cenupd(5, 4, after, cenupd_full, {}, {}, 2.0, fresh, full);
    ASSERT_NEAR(trial_penalty, full, 1e-12) << trial;
    if (trial % 2 == 0) {
      cenupd(5, 4, current, cenupd_commit, {}, {}, 2.0, g, trial_penalty);
      current = after;
    }
  }
  std::vector<double> distances = {1.0, 2.0};
  std::vector<double> coordinates = current;
  setsel(coordinates, distances, {}, {}, {});
  EXPECT_EQ(coordinates, current);
  EXPECT_EQ(distances, (std::vector<double>{1.0, 2.0}));
}

}  // namespace
}  // namespace pelmo::reconstruction
