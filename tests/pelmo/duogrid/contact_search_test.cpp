// The contact search's pieces: the turn about Z as a phase, the counts of positions per mode,
// and the geometry of one position (A's centre on B's direction at the two radii and the
// offset, A's surface direction turned onto the line of centres).
#include "contact_search.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "heterodimer_fixture.hpp"

namespace pelmo::duogrid {
namespace {

constexpr double pi = std::numbers::pi;

TEST(ContactSearch, TurnAboutZIsThePhaseOfEachM) {
  cfact(MaxOrder::order20);
  pelmo::testing::PointAtoms atoms;
  atoms.xyz = {3, -2, 5, -4, 1, 2, 0.5, 6, -3};
  atoms.weight = {6, 7, 8};
  const std::vector<double> s = {0.05, 0.2};
  const AmplitudeSet a = pelmo::testing::direct_amplitudes(atoms, s, 10);
  std::vector<Complex> phase(11);
  for (double psi : {-pi, -1.3, 0.0, 0.5236, 2.9}) {
    AmplitudeSet turned(10, 2);
    almrot(a, 10, 2, psi, 0, 0, turned);
    turn_phases(psi, 10, phase);
    for (int k = 1; k <= 2; ++k) {
      for (int l = 0; l <= 10; ++l) {
        for (int m = 0; m <= l; ++m) {
          const Complex want = turned.lm(l, m, k), got = a.lm(l, m, k) * phase[m];
          ASSERT_NEAR(std::abs(want - got), 0.0, 1e-12 * (1 + std::abs(want)))
              << psi << " " << l << " " << m;
        }
      }
    }
  }
}

TEST(ContactSearch, PositionsPerMode) {
  struct Case {
    int grid_order, directions;
    double increment;
    bool same;
    long long positions;
  };
  const Case cases[] = {{9, 56, 30, false, 56LL * 56 * 13},
                        {11, 145, 15, false, 145LL * 145 * 25},
                        {13, 378, 10, false, 378LL * 378 * 37},
                        {11, 145, 15, true, 145LL * 25}};
  for (const Case& c : cases) {
    std::vector<double> theta(grid_capacity), phi(grid_capacity);
    int count = 0;
    fibgrd(c.grid_order, count, theta, phi, grid_capacity);
    EXPECT_EQ(count, c.directions);
    EXPECT_EQ(search_size(count, count, c.same, c.increment), c.positions);
  }
  EXPECT_EQ(turn_steps(7.0), 25);  // ψ from −175° to +175°
  EXPECT_EQ(turn_steps(-15.0), 12);
  EXPECT_EQ(turn_steps(30.0), 6);
}

TEST(ContactSearch, PlacementRollsAOverB) {
  const SearchInput in = testing::geometry_input(9);
  for (const auto& [k, j, psi] : {std::tuple{20, 33, pi / 3}, std::tuple{0, 55, -pi},
                                 std::tuple{41, 7, 0.0}}) {
    const double d = 3.0 + in.fixed_surface.radius[k] + in.moving_surface.radius[j];
    const Placement p = placement_of(in, k, j, psi, d);
    double uk[3], uj[3], turned[3];
    poldec(1.0, in.fixed_surface.theta[k], in.fixed_surface.phi[k], uk);
    poldec(1.0, in.moving_surface.theta[j], in.moving_surface.phi[j], uj);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(p.centre[c], in.fixed_centre[c] + d * uk[c], 1e-9);
    rotvec(uj, p.alpha, p.beta, p.gamma, turned);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(turned[c], -uk[c], 1e-9);
  }
}

}  // namespace
}  // namespace pelmo::duogrid
