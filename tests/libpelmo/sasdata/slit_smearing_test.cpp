// Slit smearing against the closed form of a Gaussian curve, e^(−a s²) smeared along the slit:
// (4/smax)·e^(−a s0²)·√π/(2√a)·erf(√a·B), B = √(smax² − s0²); and the interpolation's edges.
#include "sasdata/slit_smearing.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace pelmo {
namespace {

TEST(SlitSmearing, GaussianCurveMatchesItsClosedForm) {
  const int n = 2048;
  const double a = 100, smax = 0.5;
  std::vector<double> s(n), curve(n);
  for (int k = 0; k < n; ++k) {
    s[k] = smax * k / (n - 1);
    curve[k] = std::exp(-a * s[k] * s[k]);
  }
  const std::vector<double> s0 = {0.0, 0.02, 0.05, 0.1, 0.2, 0.3, 0.45, smax};
  std::vector<double> smeared(s0.size());
  kratky(n, s, curve, static_cast<int>(s0.size()), s0, smeared);
  for (std::size_t j = 0; j + 1 < s0.size(); ++j) {
    const double b = std::sqrt(smax * smax - s0[j] * s0[j]);
    const double exact = 4 / smax * std::exp(-a * s0[j] * s0[j]) * std::sqrt(std::numbers::pi) /
                         (2 * std::sqrt(a)) * std::erf(std::sqrt(a) * b);
    EXPECT_NEAR(smeared[j], exact, 5e-5 * exact) << s0[j];
  }
  EXPECT_EQ(smeared.back(), 0.0);  // s0 = smax: the interval is empty

  // A constant curve smeared at s0 = 0 gives the factor 4/smax times smax; the output points
  // may be the curve's own s array.
  std::vector<double> grid = {0.0, 0.1, 0.2}, ones = {1, 1, 1}, out(3);
  kratky(3, grid, ones, 1, grid, out);
  EXPECT_NEAR(out[0], 4.0, 1e-13);
  kratky(3, grid, ones, 3, grid, grid);
  EXPECT_NEAR(grid[0], 4.0, 1e-13);
  EXPECT_NEAR(grid[1], 4 / 0.2 * std::sqrt(0.04 - 0.01), 1e-13);
}

TEST(SlitSmearing, InterpolationEdges) {
  const std::vector<double> x = {1, 2, 4}, y = {10, 20, 0};
  struct Row {
    double v, expected;
  };
  for (Row r : {Row{0.5, 0}, {1.0, 0}, {1.5, 15}, {2.0, 20}, {3.0, 10}, {4.0, 0}, {4.5, 0}}) {
    EXPECT_DOUBLE_EQ(linterp(3, x, y, r.v), r.expected) << r.v;
  }
  const std::vector<double> up = {0, 7};
  EXPECT_DOUBLE_EQ(linterp(2, x, up, 2.0), 7.0);  // exactly the last abscissa: y(N)
}

}  // namespace
}  // namespace pelmo
