// The triangle kernel of the model distance distribution (hand-computed rows) and its update
// from the changed pairs of a move against the distribution computed afresh.
#include "distance_distribution.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <random>

namespace pelmo::beadchain {
namespace {

TEST(DistanceKernel, HandComputedRows) {
  struct Row {
    double d;
    int first;                   // 0-based point of the first value
    std::vector<double> values;  // in units of W
    const char* where;
  } rows[] = {
      {0.0, 0, {5.0 / 18, 1.0 / 6, 1.0 / 18, 0.0}, "half below r = 0 is lost"},
      {10.0, 7, {1.0 / 18, 1.0 / 6, 5.0 / 18, 5.0 / 18, 1.0 / 6, 1.0 / 18, 0.0}, "u = 0"},
  };
  for (const Row& row : rows) {
    std::vector<double> p(distribution_points, 0.0);
    add_pair_kernel(p, 2.0, row.d, 1.0);
    for (std::size_t k = 0; k < row.values.size(); ++k) {
      EXPECT_NEAR(p[row.first + k], 2.0 * row.values[k], 1e-15) << row.where << " point " << k;
    }
  }
  // Away from the ends the seven pieces add up to the weight, for any fraction u.
  for (double d : {5.25, 17.9, 100.01}) {
    std::vector<double> p(distribution_points, 0.0);
    add_pair_kernel(p, 3.0, d, 1.0);
    EXPECT_NEAR(std::accumulate(p.begin(), p.end(), 0.0), 3.0, 1e-13) << d;
    add_pair_kernel(p, 3.0, d, -1.0);
    for (double v : p) EXPECT_NEAR(v, 0.0, 1e-15);
  }
}

TEST(Drmprupd, EqualsTheDistributionOfTheMovedModel) {
  std::mt19937 random(4);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  ResiduePoints points;
  for (int i = 0; i < 40; ++i) {
    const bool water = i >= 30;
    std::array<double, 3> x = {u(random) * 10, u(random) * 10, u(random) * 10};
    points.xyz.push_back(x);
    points.radius.push_back(std::sqrt(x[0] * x[0] + x[1] * x[1] + x[2] * x[2]));
    points.type.push_back(water ? water_type : residue_type);
  }
  std::vector<double> s = {0.0, 0.1, 0.2}, f = {12.785, 12.0, 11.0}, fw = {0.04, 0.04, 0.04};
  DebyeTables tables = sinctab(2 * (5 + 20.0) * s.back(), 3, s, fw, f);
  PairBins bins;
  std::vector<double> intensity(max_knots);
  drmint(points, tables, bins, intensity);
  const ZeroAngleAmplitudes a{0.04, 12.785};
  std::vector<double> current(distribution_points);
  drmprhist(points, bins, tables, a, current);
  // Two residues and one water (its shell radius changed) move.
  const std::vector<int> moved = {2, 7, 33};
  std::vector<std::array<double, 3>> xyz = {{1, 2, 3}, {-4, 0, 2}, {}};
  const double r = points.radius[33] + 2;
  for (int c = 0; c < 3; ++c) xyz[2][c] = points.xyz[33][c] * r / points.radius[33];
  std::vector<double> trial_radius = points.radius;
  trial_radius[33] = r;
  std::vector<ChangedPair> changed;
  drmpairbins(points, tables, moved, xyz, changed);
  EXPECT_EQ(changed.size(), static_cast<std::size_t>(3 * 39 - 3));
  std::vector<double> trial = current;
  drmprupd(points, points.radius, trial_radius, bins, changed, tables, a, trial);
  ResiduePoints after = points;
  after.radius = trial_radius;
  drmput(after, bins, moved, xyz, changed);
  PairBins fresh;
  drmint(after, tables, fresh, intensity);
  EXPECT_EQ(fresh, bins);
  std::vector<double> expected(distribution_points);
  drmprhist(after, fresh, tables, a, expected);
  for (int k = 0; k < distribution_points; ++k) {
    EXPECT_NEAR(trial[k], expected[k], 1e-9 * (1 + std::fabs(expected[k]))) << "point " << k;
  }
}

}  // namespace
}  // namespace pelmo::beadchain
