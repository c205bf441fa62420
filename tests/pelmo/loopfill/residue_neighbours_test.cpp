// loopfill's neighbour terms: the switching ramps at their edges, the histogram bins of chain
// neighbours and of 10 Å, and the updates equal to the full terms after random moves of a
// folded chain (lysozyme's CA trace).
#include "residue_neighbours.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "loopfill_test_chains.hpp"
#include "residue_table.hpp"
#include "sasdata/multipole_tables.hpp"  // for indxpr

namespace pelmo::loopfill {
namespace {

using testing::lysozyme_trace;
using testing::pair_table;

TEST(ResidueNeighbours, Ramps) {
  struct Case {
    double d, a, w, weight;
    const char* where;
  };
  const Case cases[] = {
      {6.3, 7.3, 1.0, 1.0, "contact: full"}, {7.3, 7.3, 1.0, 0.5, "contact: half"},
      {8.3, 7.3, 1.0, 0.0, "contact: none"}, {6.0, 7.5, 1.5, 1.0, "potential: full"},
      {7.5, 7.5, 1.5, 0.5, "potential: half"}, {9.0, 7.5, 1.5, 0.0, "potential: none"},
      {-0.1, 7.3, 1.0, 0.0, "negative distance"},
  };
  for (const Case& c : cases) EXPECT_NEAR(rampw(c.d, c.a, c.w), c.weight, 1e-12) << c.where;
}

TEST(ResidueNeighbours, HistogramBinsAndNeighbours) {
  // Five residues on a line: 1–2 at 3 Å (chain neighbours), 1–3 at 6 Å, 1–4 at exactly 10 Å,
  // 1–5 far away; the others far from residue 1 and from each other.
  const std::vector<double> xyz = {0, 0, 0, 3, 0, 0, 0, 6, 0, 0, 0, 10, 50, 50, 50};
  NeighbourState state;
  const std::vector<int> burial(5, 1);
  nbrpen(5, pair_table(5, xyz), burial, state);
  EXPECT_EQ(state.histogram[4], 0);  // the 3-Å chain bond is never counted
  EXPECT_EQ(state.histogram[7], 2);  // 1–3 at 6 Å, once from each residue
  EXPECT_EQ(state.histogram[11], 2);  // 1–4 at 10 Å: bin 11
  // 2–3 at 6.7 Å are chain neighbours, 2–4 at 10.4 Å too far: nothing else is counted.
  int total = 0;
  for (int b : state.histogram) total += b;
  EXPECT_EQ(total, 4);
  EXPECT_EQ(state.neighbours, (std::vector<int>{1, 0, 0, 1, 0}));  // 1–3 is two apart
  // By hand: sqrt((2·20² + 3·21²)/3²/5), and bins 5..10 against their targets (h7/N = 0.4).
  EXPECT_NEAR(state.burial, 6.868608139774592, 1e-12);
  EXPECT_NEAR(state.distances, 5.527101965320218, 1e-5);
}


TEST(ResidueNeighbours, UpdatesEqualFullTermsAfterRandomMoves) {
  std::vector<double> xyz;
  std::vector<int> classes;
  lysozyme_trace(xyz, classes);
  for (int& c : classes) c = residue_class(c);
  const int n = static_cast<int>(classes.size());
  ASSERT_EQ(n, 129);
  const std::vector<int> burial(n, 1);
  std::vector<double> d = pair_table(n, xyz);
  NeighbourState state;
  nbrpen(n, d, burial, state);
  HydrophobicReference reference;
  HydrophobicTerms terms = hydpen(n, d, classes, reference);
  ASSERT_GT(reference.hydrophobic, 0);
  EXPECT_NE(terms.contacts, 0.0);
  EXPECT_GT(terms.burial, 0.0);
  std::mt19937 random(115);
  std::uniform_int_distribution<int> residue(1, n);
  std::normal_distribution<double> step(0.0, 1.5);
  for (int move = 0; move < 500; ++move) {
    const int moved = residue(random);
    for (int c = 0; c < 3; ++c) xyz[3 * (moved - 1) + c] += step(random);
    const std::vector<double> moved_d = pair_table(n, xyz);
    testing::MovedPairs pairs = testing::pairs_of(moved, n, moved_d);
    std::vector<int>& index = pairs.index;
    std::vector<double>& new_distance = pairs.distance;
    // Pairs beyond the residues (waters) are skipped.
    index.push_back(n * (n - 1) / 2 + 1);
    new_distance.push_back(1.0);
    const int changed = static_cast<int>(index.size());
    nbrupd(n, d, new_distance, index, changed, burial, state);
    hydupd(n, d, changed, index, new_distance, classes, reference, terms);
    d = moved_d;
  }
  NeighbourState full;
  nbrpen(n, d, burial, full);
  EXPECT_EQ(state.histogram, full.histogram);
  EXPECT_EQ(state.neighbours, full.neighbours);
  EXPECT_NEAR(state.burial, full.burial, 1e-10 * full.burial);
  EXPECT_NEAR(state.distances, full.distances, 1e-10 * full.distances);
  const HydrophobicTerms recomputed = hydpen(n, d, classes, reference);
  EXPECT_NEAR(terms.contacts, recomputed.contacts, 1e-10 * std::abs(recomputed.contacts));
  EXPECT_NEAR(terms.burial, recomputed.burial, 1e-10 * recomputed.burial);
}

TEST(ResidueNeighbours, NoHydrophobicResidueGivesZero) {
  const std::vector<double> xyz = {0, 0, 0, 3.8, 0, 0, 3.8, 3.8, 0, 0, 3.8, 0};
  HydrophobicReference reference;
  const HydrophobicTerms terms =
      hydpen(4, pair_table(4, xyz), std::vector<int>{-1, 0, -1, -1}, reference);
  EXPECT_EQ(reference.hydrophobic, 0);
  EXPECT_EQ(terms.contacts, 0.0);
  EXPECT_EQ(terms.burial, 0.0);
}

}  // namespace
}  // namespace pelmo::loopfill
