// unitrecon's move and start generators on hand-made models: residues placed 3.8 Å from a free
// anchor inside the search sphere and outside the boxes of fixed residues, start points off the
// known residues, and the bounded draws that end when no valid place exists.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "num/random.hpp"  // for start_random_sequence
#include "unitrecon.hpp"

namespace pelmo::unitrecon {
namespace {

using RunState = reconstruction::Run;

// Residues on the X axis 3.8 Å apart; the first `fixed` of them fixed.
std::unique_ptr<RunState> line_model(int residues, int fixed, double offset,
                                     double search_radius) {
  auto owned = std::make_unique<RunState>();
  RunState& run = *owned;
  run.residues = residues;
  run.nsym = 1;
  run.moves = chain_directions();
  run.flags.resize(residues);
  for (int i = 0; i < residues; ++i) {
    run.xyz.insert(run.xyz.end(), {offset + 3.8 * i, 0.0, 0.0});
    run.flags.core[i] = i < fixed ? 1 : 0;
  }
  run.rsv = search_radius;
  run.schedule.moved = 2;
  start_random_sequence(134507, run.random_state);
  return owned;
}

double distance(const double* a, const double* b) {
  return std::sqrt(std::pow(a[0] - b[0], 2) + std::pow(a[1] - b[1], 2) + std::pow(a[2] - b[2], 2));
}

TEST(UnitreconMoves, MovesStayInsideTheSphereAndOffFixedResidues) {
  auto model = line_model(8, 3, -12.0, 20.0);
  RunState& run = *model;
  reconstruction::Trial t;
  for (int trial = 0; trial < 200; ++trial) {
    ASSERT_TRUE(drmmove(run, t));
    ASSERT_EQ(t.chosen, 2);
    ASSERT_NE(t.moved[0], t.moved[1]);
    for (int q = 0; q < 2; ++q) {
      EXPECT_EQ(run.flags.core[t.moved[q]], 0);
      const double* x = &t.xyz[3 * q];
      EXPECT_LE(std::sqrt(x[0] * x[0] + x[1] * x[1] + x[2] * x[2]), 20.0);
      bool next_to_free = false;
      // The anchor of the q-th move is free and none of the residues chosen up to it.
      for (int a = 3; a < 8; ++a) {
        if (a != t.moved[0] && (q == 0 || a != t.moved[1])) {
          next_to_free |= std::abs(distance(x, &run.xyz[3 * a]) - 3.8) < 1e-9;
        }
      }
      EXPECT_TRUE(next_to_free) << "3.8 Å from a free anchor";
      for (int f = 0; f < 3; ++f) {
        const double* y = &run.xyz[3 * f];
        EXPECT_FALSE(std::abs(x[0] - y[0]) < 2 && std::abs(x[1] - y[1]) < 2 &&
                     std::abs(x[2] - y[2]) < 2);
      }
    }
  }
}

// No anchor within 3.8 Å of the search sphere: the draws end instead of looping for ever.
TEST(UnitreconMoves, BoundedDrawsEndTheMove) {
  auto far = line_model(6, 2, 100.0, 10.0);
  reconstruction::Trial t;
  EXPECT_FALSE(drmmove(*far, t));
  // Start points: a box of known residues around every place within the radius leaves none.
  std::vector<double> known;
  for (int i = -2; i <= 2; ++i)
    for (int j = -2; j <= 2; ++j)
      for (int k = -2; k <= 2; ++k) known.insert(known.end(), {4.0 * i, 4.0 * j, 4.0 * k});
  std::vector<double> start;
  std::int32_t state = 0;
  start_random_sequence(134507, state);
  EXPECT_FALSE(drmstart(3, start, known, 8.0, chain_directions(), state));
  ASSERT_TRUE(drmstart(3, start, known, 30.0, chain_directions(), state));
  for (int p = 0; p < 3; ++p) {
    for (std::size_t k = 0; k < known.size() / 3; ++k) {
      const double* y = &known[3 * k];
      EXPECT_FALSE(std::abs(start[3 * p] - y[0]) < 2.5 && std::abs(start[3 * p + 1] - y[1]) < 2.5 &&
                   std::abs(start[3 * p + 2] - y[2]) < 2.5);
    }
    EXPECT_LE(std::sqrt(start[3 * p] * start[3 * p] + start[3 * p + 1] * start[3 * p + 1] +
                        start[3 * p + 2] * start[3 * p + 2]),
              30.0 + 1e-9);
  }
}

}  // namespace
}  // namespace pelmo::unitrecon
