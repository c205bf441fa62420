// Shape terms of point sets whose inertia tensors are known: an isotropic set, a rod and a
// square cross, without and with the two-fold axis along z.
#include "anisometry.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace pelmo::beadchain {
namespace {

using Points = std::vector<std::array<double, 3>>;

TEST(Drmaxes, KnownTensors) {
  const double eps = 2.2e-16;
  struct Row {
    Points points;
    ShapeTerms expected;
    const char* where;
  } rows[] = {
      {{{2, 0, 0}, {-2, 0, 0}, {0, 2, 0}, {0, -2, 0}, {0, 0, 2}, {0, 0, -2}}, {0, 0, 0},
       "isotropic: equal eigenvalues"},
      {{{0, 0, -3}, {0, 0, -1}, {0, 0, 1}, {0, 0, 3}}, {1, 0, 1},
       "rod: λ = (I, I, 0), anisometry 1, g = I/2"},
      {{{2, 0, 0}, {-2, 0, 0}, {0, 2, 0}, {0, -2, 0}}, {1.0 / 3, 0.5, 0},
       "cross in xy: λ = (a², a²/2, a²/2), g = −a²/4"},
  };
  for (const Row& row : rows) {
    const ShapeTerms s = drmaxes(row.points, eps);
    EXPECT_NEAR(s.anisometry, row.expected.anisometry, 1e-12) << row.where;
    EXPECT_NEAR(s.non_prolate, row.expected.non_prolate, 1e-12) << row.where;
    EXPECT_NEAR(s.non_oblate, row.expected.non_oblate, 1e-12) << row.where;
  }
}

TEST(Drmaniso, RodAlongTheAxis) {
  // A rod along z: the 2×2 block is diag(Σz²/N, Σz²/N) = (5, 5), Izz = 0.
  const Points rod = {{0, 0, -3}, {0, 0, -1}, {0, 0, 1}, {0, 0, 3}};
  const ShapeTerms along = drmaniso(rod, 2.2e-16, "Along");
  EXPECT_NEAR(along.non_prolate, 3 * (0.5 - 5.0 / 5.0 < 0 ? 0 : 0.5 - 5.0 / 5.0), 1e-12);
  EXPECT_NEAR(along.non_oblate, 2 * (5.0 / 5.0 - 0.5), 1e-12);
  EXPECT_NEAR(along.anisometry, 1.0, 1e-12);
  const ShapeTerms across = drmaniso(rod, 2.2e-16, "Across");
  EXPECT_NEAR(across.non_prolate, 3 * 0.5, 1e-12);  // lo = Izz = 0
  EXPECT_NEAR(across.non_oblate, 2 * (5.0 / 5.0 - 0.5), 1e-12);
}

}  // namespace
}  // namespace pelmo::beadchain
