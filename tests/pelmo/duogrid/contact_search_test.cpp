// The contact search's pieces: the turn about Z as a phase, the counts of positions per mode,
// and the geometry of one position (A's centre on B's direction at the two radii and the
// offset, A's surface direction turned onto the line of centres).
#include "contact_search.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "amplitude_input.hpp"
#include "heterodimer_fixture.hpp"
#include "placing.hpp"
#include "sasdata/multipole_intensity.hpp"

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

// The curve of a data file written by write_noisy_curve, with its weights.
amptools::ExperimentalCurve curve_of(const std::string& file) {
  amptools::ExperimentalCurve curve;
  std::ifstream in(file);
  std::string title;
  std::getline(in, title);
  for (double s, i, sigma; in >> s >> i >> sigma;) {
    curve.s.push_back(s), curve.i.push_back(i), curve.w.push_back(1 / (sigma * sigma));
  }
  curve.count = static_cast<int>(curve.s.size());
  return curve;
}

TEST(ContactSearch, TwoCopiesTieWithTheInversePlacement) {
  // Lysozyme twice under two names: the truth (B's direction 20, A's 33, ψ = 60°) and its
  // inverse, the second copy where the first is (directions 33 and 20, the same ψ), give the
  // same dimer.
  const testing::Heterodimer& h = testing::heterodimer();
  SearchInput in = testing::geometry_input(9);
  in.moving_surface = in.fixed_surface;
  const double d = 3.0 + in.fixed_surface.radius[20] + in.fixed_surface.radius[33];
  const Placement truth = placement_of(in, 20, 33, pi / 3, d);
  const Placement inverse = placement_of(in, 33, 20, pi / 3, d);
  testing::write_dimer_curve("twin.dat", testing::placed_by(h.fixed.centred, truth), 13);
  amptools::AmplitudeInput b;
  ASSERT_EQ(amptools::read_amplitudes("lyso.alm", amptools::short_point_capacity, b), 0);
  const amptools::ExperimentalCurve curve = curve_of("twin.dat");
  in.fixed = in.moving = &b.a;
  in.order = 14;
  in.mask = amptools::full_mask();
  in.s.assign(b.s.begin(), b.s.begin() + b.points);
  in.fixed_self.resize(b.points);
  intsum(b.a, 0, b.order, b.points, in.fixed_self);
  in.moving_self = in.fixed_self;
  in.curve = &curve;
  in.increment = 30;
  BestPlacements list = empty_best_list();
  run_contact_search(in, list, {});
  auto distance = [](const Placement& p, const Placement& q) {
    double sum = 0;
    for (int c = 0; c < 3; ++c) sum += (p.centre[c] - q.centre[c]) * (p.centre[c] - q.centre[c]);
    return std::sqrt(sum);
  };
  const Placement& first = list[1].solution;
  const Placement& second = list[2].solution;
  const bool truth_first = distance(first, truth) < 1e-6;
  EXPECT_LT(distance(truth_first ? first : second, truth), 1e-6);
  EXPECT_LT(distance(truth_first ? second : first, inverse), 1e-6);
  EXPECT_NEAR(list.value(1), list.value(2), 1e-6);
  EXPECT_GT(distance(truth, inverse), 10.0);  // far apart: grouping keeps both
}

}  // namespace
}  // namespace pelmo::duogrid
