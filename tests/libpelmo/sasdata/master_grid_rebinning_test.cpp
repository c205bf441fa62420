// rebin under the master-grid rule of formgen: the kernel shares on identical grids worked out
// by hand, the points the rule leaves out, the extension bins and their limit, and a sphere
// curve in 1/nm carried onto a model's grid against its closed form.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "sasdata/curve_rebinning.hpp"

namespace pelmo {
namespace {

struct Rebinned {
  std::vector<double> intensity, sigma;
  bool done = false;
};

Rebinned master_rebin(const std::vector<double>& s, const std::vector<double>& y,
                      const std::vector<double>& grid) {
  Rebinned out;
  out.intensity.assign(grid.size(), -1.0);
  out.sigma.assign(grid.size(), -1.0);
  const std::vector<double> zero(s.size(), 0.0);
  out.done = rebin(static_cast<int>(s.size()), s, y, zero, static_cast<int>(grid.size()), grid,
                   out.intensity, out.sigma, RebinRule::master_grid);
  return out;
}

std::vector<double> uniform(int n, double first, double step) {
  std::vector<double> x(n);
  for (int i = 0; i < n; ++i) x[i] = first + step * i;
  return x;
}

// Identical uniform grids: each point's triangle puts 1/8 into each neighbouring bin and 3/4
// into its own; the first point's triangle starts half a step below the first edge and is left
// out; the last point gives 1/8 to the extension bin.
TEST(MasterGridRebin, IdenticalGridsCaseTable) {
  const std::vector<double> x = uniform(8, 0.1, 0.05);
  const std::vector<double> y = {3.0, 5.0, 2.0, 7.0, 11.0, 13.0, 4.0, 9.0};
  const Rebinned out = master_rebin(x, y, x);
  ASSERT_TRUE(out.done);
  const int n = 8;
  struct Case {
    int k;
    double expected;
    const char* where;
  } cases[] = {
      {0, y[1], "first bin: only the 1/8 of point 2"},
      {1, (6 * y[1] + y[2]) / 7, "second bin: point 1 left out"},
      {2, (y[1] + 6 * y[2] + y[3]) / 8, "interior: (y(k-1) + 6y(k) + y(k+1))/8"},
      {4, (y[3] + 6 * y[4] + y[5]) / 8, "interior"},
      {6, (y[5] + 6 * y[6] + y[7]) / 8, "last interior"},
      {n - 1, (y[n - 2] + 6 * y[n - 1]) / 7, "last bin: 1/8 of the last point outside"},
  };
  for (const Case& c : cases) EXPECT_NEAR(out.intensity[c.k], c.expected, 1e-13) << c.where;
  // The library rule keeps point 1's share inside the first bin.
  std::vector<double> inner(n), sigma(n), zero(n, 0.0);
  rebin(n, x, y, zero, n, x, inner, sigma);
  EXPECT_NEAR(inner[0], (y[0] * 0.75 + y[1] * 0.125) / 0.875, 1e-13);
}

TEST(MasterGridRebin, PointsOutsideTheDataAndFarData) {
  // Output points below the first triangle's foot and above the last's get 0 and 0; here
  // every triangle lies inside the grid, from 0.19 to 0.31.
  const std::vector<double> x = uniform(11, 0.2, 0.01);  // 0.2 .. 0.3
  const std::vector<double> y(11, 2.5);
  const std::vector<double> grid = uniform(51, 0.0, 0.01);  // 0 .. 0.5
  const Rebinned out = master_rebin(x, y, grid);
  ASSERT_TRUE(out.done);
  for (int k = 0; k < 51; ++k) {
    const double u = grid[k];
    if (u < 0.185 || u > 0.315) {
      EXPECT_EQ(out.intensity[k], 0.0) << "u " << u;
      EXPECT_EQ(out.sigma[k], 0.0);
    } else {
      EXPECT_NEAR(out.intensity[k], 2.5, 1e-12) << "u " << u;
    }
  }
  // Data reaching far beyond the grid: their mass goes to the extension bins, the grid's own
  // bins see a flat curve.
  const std::vector<double> far = uniform(400, 0.0, 0.005);  // to 2 1/Å
  const std::vector<double> flat(400, 7.0);
  const std::vector<double> short_grid = uniform(21, 0.0, 0.025);  // to 0.5
  const Rebinned wide = master_rebin(far, flat, short_grid);
  ASSERT_TRUE(wide.done);
  for (int k = 0; k < 21; ++k) EXPECT_NEAR(wide.intensity[k], 7.0, 1e-12) << k;
}

TEST(MasterGridRebin, ExtensionLimitedTo2048Bins) {
  // Grid step 0.001 from 0: the data end 2s_n − s_{n−1} must lie below edge 2049, the upper
  // edge of bin 2048 at 2.0475.
  const std::vector<double> grid = uniform(201, 0.0, 0.001);
  const std::vector<double> fits = uniform(2, 2.04, 0.0024);  // end 2.0448
  const std::vector<double> too_far = uniform(2, 2.04, 0.004);  // end 2.048
  const std::vector<double> y = {1.0, 1.0};
  EXPECT_TRUE(master_rebin(fits, y, grid).done);
  const Rebinned refused = master_rebin(too_far, y, grid);
  EXPECT_FALSE(refused.done);
  EXPECT_EQ(refused.intensity[0], -1.0) << "outputs untouched";
  // A grid of more than 2048 points is refused whatever the data; the library rule has no
  // table.
  const std::vector<double> long_grid = uniform(2049, 0.0, 0.001);
  EXPECT_FALSE(master_rebin(fits, y, long_grid).done);
  std::vector<double> out(2049), sigma(2049), zero(2, 0.0);
  EXPECT_TRUE(rebin(2, too_far, y, zero, 2049, long_grid, out, sigma));
}

TEST(MasterGridRebin, SinglePointLeavesEveryBinEmpty) {
  const std::vector<double> x = {0.1}, y = {5.0}, grid = {0.05, 0.1, 0.15};
  const Rebinned out = master_rebin(x, y, grid);
  EXPECT_TRUE(out.done);
  for (double v : out.intensity) EXPECT_EQ(v, 0.0);
}

// The sphere of radius R (Å): I(q) = I0 (3 (sin qR − qR cos qR) / (qR)³)².
double sphere(double q, double radius, double i0) {
  const double x = q * radius;
  if (x < 1e-6) return i0;
  const double amplitude = 3 * (std::sin(x) - x * std::cos(x)) / (x * x * x);
  return i0 * amplitude * amplitude;
}

// A sphere curve of R = 20 Å on 400 points in 1/nm (0.0125 .. 5 nm⁻¹), scaled by the suite's
// single-precision 0.1 and carried onto a model's grid of 201 points from 0 to 0.5 1/Å.
TEST(MasterGridRebin, SphereCurveOntoModelGrid) {
  const double radius = 20.0, i0 = 1000.0;
  const double nm_to_angstrom = static_cast<double>(0.1f);
  std::vector<double> s(400), y(400);
  for (int i = 0; i < 400; ++i) {
    s[i] = 0.0125 * (i + 1) * nm_to_angstrom;
    y[i] = sphere(s[i], radius, i0);
  }
  const std::vector<double> grid = uniform(201, 0.0, 0.0025);
  const Rebinned out = master_rebin(s, y, grid);
  ASSERT_TRUE(out.done);
  double worst_relative = 0, worst_absolute = 0;
  for (int k = 0; k < 201; ++k) {
    const double u = grid[k];
    const double truth = sphere(u, radius, i0);
    if (u >= s[2] && u <= 0.15) {
      worst_relative = std::max(worst_relative, std::fabs(out.intensity[k] / truth - 1));
    } else {
      worst_absolute = std::max(worst_absolute, std::fabs(out.intensity[k] - truth) / i0);
    }
  }
  EXPECT_LT(worst_relative, 1e-3);
  EXPECT_LT(worst_absolute, 2e-3);
  RecordProperty("worst_relative", std::to_string(worst_relative));
  RecordProperty("worst_absolute", std::to_string(worst_absolute));
  std::printf("sphere regridding: worst relative %.3g, worst absolute %.3g of I(0)\n",
              worst_relative, worst_absolute);
}

}  // namespace
}  // namespace pelmo
