// The set-up rules and the goal function of the reconstruction on hand-made grids: the default
// water order, the weighting schemes, non-positive targets, the least-squares scale and R².
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "reconstruction.hpp"
#include "sasdata/geometry.hpp"  // for default_water_order, agrid

namespace pelmo::reconstruction {
namespace {

TEST(ReconstructionSetUp, DefaultWaterOrder) {
  struct Case {
    int residues, order, waters;
    const char* why;
  };
  const Case cases[] = {
      {300, 12, 234, "F_12 = 233 < 300 ≤ F_13 = 377"},
      {258, 12, 234, "the lysozyme dimer"},
      {233, 11, 145, "F_12 = 233 is not below 233"},
      {100000, 18, 4182, "at most order 18: Fib(19) + 1 directions"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(default_water_order(c.residues), c.order) << c.why;
    agrid(0, c.order);
    EXPECT_EQ(angular_tables().count, c.waters) << c.why;
  }
}

// A grid of 60 points with I = 1/(1 + (s/s0)^4): s²·I peaks at s0, the 40th point.
std::unique_ptr<Run> grid_run() {
  auto run = std::make_unique<Run>();
  run->eps = 2.220446049250313e-16;
  run->knots = 60;
  const double step = 0.005, s0 = 39 * step;
  for (int k = 0; k < run->knots; ++k) {
    const double s = k * step;
    run->grid_s.push_back(s);
    run->target.push_back(1.0 / (1.0 + std::pow(s / s0, 4)));
  }
  return run;
}

TEST(ReconstructionGoal, WeightingSchemes) {
  auto run = grid_run();
  ASSERT_TRUE(knot_weights(*run, 0));
  for (int k = 0; k < run->knots; ++k) EXPECT_DOUBLE_EQ(run->weight[k], std::pow(run->grid_s[k], 2));
  ASSERT_TRUE(knot_weights(*run, 3));
  for (int k = 0; k < run->knots; ++k) EXPECT_DOUBLE_EQ(run->weight[k], run->grid_s[k]);
  // Scheme 1: the weighted intensity is the peak of s²·I up to the 40th point, s² after it.
  ASSERT_TRUE(knot_weights(*run, 1));
  const double peak = std::pow(run->grid_s[39], 2) * run->target[39];
  for (int k = 0; k <= 39; ++k) EXPECT_NEAR(run->weight[k] * run->target[k], peak, 1e-15) << k;
  for (int k = 40; k < run->knots; ++k) EXPECT_DOUBLE_EQ(run->weight[k], std::pow(run->grid_s[k], 2));
  // Scheme 2: the mean of the two up to the peak.
  ASSERT_TRUE(knot_weights(*run, 2));
  EXPECT_NEAR(run->weight[10], (peak / run->target[10] + std::pow(run->grid_s[10], 2)) / 2, 1e-15);
  EXPECT_FALSE(run->log_mode);
  ASSERT_TRUE(knot_weights(*run, 6));
  EXPECT_TRUE(run->log_mode);
  for (int scheme : {-1, 7}) EXPECT_FALSE(knot_weights(*run, scheme)) << scheme;
}

// Targets at or below 0 count as eps where schemes divide by them or take their logarithm.
TEST(ReconstructionGoal, NonPositiveTargetsClipped) {
  auto run = grid_run();
  run->target[3] = 0.0;
  run->target[5] = -1.0;
  for (int scheme : {1, 2, 4, 5, 6}) {
    ASSERT_TRUE(knot_weights(*run, scheme));
    for (int k = 0; k < run->knots; ++k) EXPECT_TRUE(std::isfinite(run->weight[k])) << scheme;
    EXPECT_TRUE(std::isfinite(run->sw)) << scheme;
  }
  EXPECT_DOUBLE_EQ(run->log_target[3], std::log(run->eps));
}

// The least-squares scale of a model proportional to the target is exact and R² is 0 there.
TEST(ReconstructionGoal, ScaleAndRSquared) {
  auto run = grid_run();
  ASSERT_TRUE(knot_weights(*run, 2));
  std::vector<double> model(run->target);
  for (double& v : model) v /= 4.0;
  const double scale = least_squares_scale(*run, model);
  EXPECT_NEAR(scale, 4.0, 1e-12);
  EXPECT_NEAR(r_squared(*run, scale, model), 0.0, 1e-24);
  EXPECT_NEAR(r_squared(*run, 2 * scale, model), 1.0, 1e-12) << "twice the target: R² = 1";
  ASSERT_TRUE(knot_weights(*run, 6));
  EXPECT_NEAR(r_squared(*run, scale, model), 0.0, 1e-20);
}

}  // namespace
}  // namespace pelmo::reconstruction
