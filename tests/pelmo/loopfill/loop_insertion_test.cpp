// Where the missing stretch goes: the default attachment, tails at both ends, the size check of
// a loop against the unit's largest gap, and the unit built around the new residues.
#include "loop_insertion.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace pelmo::loopfill {
namespace {

// Residues on the x axis at the given positions.
std::vector<double> on_axis(const std::vector<double>& x) {
  std::vector<double> xyz;
  for (double v : x) xyz.insert(xyz.end(), {v, 0.0, 0.0});
  return xyz;
}

TEST(LoopInsertion, DefaultAttachment) {
  struct Case {
    std::vector<double> x;
    int residue;
    double gap;
    const char* where;
  };
  const Case cases[] = {
      {{0, 3.8, 7.6, 20.0, 23.8}, 3, 12.4, "the residue before the largest gap"},
      {{0, 10, 13.8, 23.8}, 1, 10.0, "the first of equal largest gaps"},
      {{0, 3.8, 7.6, 11.4}, 4, 3.8, "no gap: a C-terminal tail"},
      {{0, 4.24, 8.48}, 3, 4.24, "just below √5·1.9 = 4.2485: a tail"},
      {{0, 4.25, 8.49}, 1, 4.25, "just above √5·rp: a loop"},
  };
  for (const Case& c : cases) {
    const int u = static_cast<int>(c.x.size());
    const InsertionPoint p = default_insertion(on_axis(c.x), u, 1.9);
    EXPECT_EQ(p.residue, c.residue) << c.where;
    EXPECT_NEAR(p.gap, c.gap, 1e-12) << c.where;
  }
  EXPECT_TRUE(is_tail(1, 10));
  EXPECT_TRUE(is_tail(10, 10));
  EXPECT_FALSE(is_tail(5, 10));
}

TEST(LoopInsertion, TooFewAtomsForTheLargestGap) {
  // (2n + 2)·1.9 ≤ g: a gap of 12.4 Å needs n ≥ 3 (n = 2 spans 7.6 Å).
  EXPECT_TRUE(too_few_atoms(2, 1.9, 12.4));
  EXPECT_FALSE(too_few_atoms(3, 1.9, 12.4));
  EXPECT_TRUE(too_few_atoms(1, 1.9, 7.6));  // equal is refused
}

TEST(LoopInsertion, UnitAroundTheNewResidues) {
  const std::vector<double> known = on_axis({1, 2, 3, 4});
  const std::vector<double> start = on_axis({-1, -2});
  std::vector<double> xyz;
  std::vector<int> fixed;
  // A loop after residue 2: 1, 2, new, new, 3, 4.
  build_unit(known, 4, 2, 2, start, xyz, fixed);
  EXPECT_EQ(xyz, on_axis({1, 2, -1, -2, 3, 4}));
  EXPECT_EQ(fixed, (std::vector<int>{1, 1, 0, 0, 1, 1}));
  // An N-terminal tail: the new residues are 1..n, the known ones n+1..u+n.
  build_unit(known, 4, 1, 2, start, xyz, fixed);
  EXPECT_EQ(xyz, on_axis({-1, -2, 1, 2, 3, 4}));
  EXPECT_EQ(fixed, (std::vector<int>{0, 0, 1, 1, 1, 1}));
  // A C-terminal tail after the last residue.
  build_unit(known, 4, 4, 2, start, xyz, fixed);
  EXPECT_EQ(xyz, on_axis({1, 2, 3, 4, -1, -2}));
  EXPECT_EQ(fixed, (std::vector<int>{1, 1, 1, 1, 0, 0}));
}

}  // namespace
}  // namespace pelmo::loopfill
