// hullgen's tables and radii: the sphere of one l = 0 coefficient, the spread of the points at
// L = 0, the pole direction read from the last table interval, and the names it makes.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include "hullgen.hpp"
#include "sasdata/multipole_tables.hpp"  // for cfact, indxlm

namespace pelmo::hullgen {
namespace {

constexpr double pi = 3.141592653589793;

TEST(Hullrad, SphereOfTheFirstCoefficient) {
  cfact(MaxOrder::order20);
  const HullTables t = hulltab(0, grid_order);
  ASSERT_EQ(t.cos_theta.size(), 611u);
  std::vector<std::complex<double>> f(231);
  std::vector<int> active(231, 0);
  f[0] = {7.5, 0.0};
  active[0] = 1;
  const std::vector<double> radii = hullrad(t, f, 1.0, active);
  ASSERT_EQ(radii.size(), 611u);
  for (double r : radii) EXPECT_NEAR(r, 7.5 / std::sqrt(4 * pi), 1e-6);  // c·N0, P00 = 1
  // The scale multiplies; an inactive coefficient adds nothing.
  active[0] = 0;
  for (double r : hullrad(t, f, 2.0, active)) EXPECT_EQ(r, 0.0);
  // L = 0 still spreads the points over the sphere, at the table azimuths.
  active[0] = 1;
  const auto points = hullxyz(t, hullrad(t, f, 1.0, active));
  double mean_x = 0, mean_y = 0, mean_z = 0;
  for (std::size_t j = 0; j < points.size(); ++j) {
    const auto& p = points[j];
    EXPECT_NEAR(std::hypot(p[0], p[1], p[2]), 7.5 / std::sqrt(4 * pi), 1e-6);
    const double phi = (azimuth_row(t.phi[j]) - 1) * azimuth_step;
    if (std::hypot(p[0], p[1]) > 1e-9) {
      EXPECT_NEAR(std::atan2(p[1], p[0]), std::remainder(phi, 2 * pi), 1e-9);
    }
    mean_x += p[0];
    mean_y += p[1];
    mean_z += p[2];
  }
  EXPECT_NEAR(mean_x / 611, 0.0, 0.01);
  EXPECT_NEAR(mean_y / 611, 0.0, 0.01);
  EXPECT_NEAR(mean_z / 611, 0.0, 0.01);
}

// cos θ = 1 reads the interval of nodes 999 and 1000 with a fraction slightly above 1: with the
// one coefficient (1, 0) = 1 the radius is N1·P10(1) = √(3/4π).
TEST(Hullrad, PoleUsesTheLastInterval) {
  cfact(MaxOrder::order20);
  HullTables t = hulltab(1, grid_order);
  t.cos_theta = {1.0, -1.0, 0.0};
  t.phi = {0.0, 0.0, 0.0};
  std::vector<std::complex<double>> f(231);
  std::vector<int> active(231, 0);
  f[indxlm(1, 0) - 1] = {1.0, 0.0};
  active[indxlm(1, 0) - 1] = 1;
  const std::vector<double> r = hullrad(t, f, 1.0, active);
  EXPECT_NEAR(r[0], std::sqrt(3 / (4 * pi)), 1e-8);
  EXPECT_NEAR(r[1], -std::sqrt(3 / (4 * pi)), 1e-8);  // a negative radius, as computed
  EXPECT_NEAR(r[2], 0.0, 1e-8);
  EXPECT_EQ(azimuth_row(0.0), 1);
  EXPECT_EQ(azimuth_row(2 * pi - 1e-9), 2001);
}

TEST(HullgenNames, OutputAndCompanion) {
  struct Row {
    const char *input, *output;
  } rows[] = {{"C:\\data\\shape.flm", "shape.sld"},
              {"data/sub/shape.flm", "shape.sld"},
              {"shape", "shape.sld"},
              {"my.body.flm", "my.body.sld"}};
  for (const Row& row : rows) EXPECT_EQ(output_name(row.input), row.output) << row.input;
  EXPECT_EQ(companion_path("C:\\suite\\", 14), "C:\\suite\\fib14.ph");
  EXPECT_EQ(companion_path("", 14), "fib14.ph");
  EXPECT_EQ(companion_path("/opt/pelmo/", 5), "/opt/pelmo/fib05.ph");
  EXPECT_EQ(companion_path("/opt/pelmo", 14), "/opt/pelmo/fib14.ph");
}

}  // namespace
}  // namespace pelmo::hullgen
