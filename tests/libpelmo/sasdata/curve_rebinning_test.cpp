// Angular units asked and applied, rebinning with its error propagation, and smearing.
#include "sasdata/curve_rebinning.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "sys/units.hpp"

namespace pelmo {
namespace {

std::string run_angscal(const std::string& answers, std::vector<double>& s, double& factor) {
  std::istringstream in(answers);
  std::ostringstream out;
  ConsoleRedirect redirect(in, out);
  angscal(static_cast<int>(s.size()), s, factor);
  return out.str();
}

TEST(Angscal, UnitsAndDefaults) {
  std::vector<double> s = {1.0, 2.0};
  double factor = 1.0;
  const std::string first = run_angscal("2\n", s, factor);
  EXPECT_EQ(factor, static_cast<double>(0.1f));
  EXPECT_EQ(s[1], 2.0 * static_cast<double>(0.1f));
  EXPECT_NE(first.find(" Angular units in the input file:"), std::string::npos);
  // After unit 2 the next call offers 2; an empty answer takes it.
  std::vector<double> t = {1.0};
  run_angscal("\n", t, factor);
  EXPECT_EQ(t[0], static_cast<double>(0.1f));
  // An answer outside 1..4 asks again, now with default 1.
  std::vector<double> u = {1.0};
  const std::string again = run_angscal("7\n\n", u, factor);
  EXPECT_EQ(factor, 1.0);
  EXPECT_EQ(u[0], 1.0);
  std::size_t count = 0;
  for (std::size_t at = again.find("Angular units"); at != std::string::npos;
       at = again.find("Angular units", at + 1)) {
    ++count;
  }
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(angular_unit_factor(3), 6.283185307179586);
  EXPECT_EQ(angular_unit_factor(9), 1.0);
}

TEST(Rebin, ConstantCurveAndEmptyBins) {
  std::vector<double> s(30), flat(30, 4.0), sigma(30, 0.5), t(10), out(10), err(10);
  for (int i = 0; i < 30; ++i) s[i] = 0.01 * (i + 1);
  for (int k = 0; k < 10; ++k) t[k] = 0.02 + 0.03 * k;
  rebin(30, s, flat, sigma, 10, t, out, err);
  for (int k = 0; k < 10; ++k) EXPECT_NEAR(out[k], 4.0, 1e-12) << "bin " << k;
  // Bins far above the data get nothing.
  std::vector<double> far = {1.0, 1.1}, o2(2), e2(2);
  rebin(30, s, flat, sigma, 2, far, o2, e2);
  EXPECT_EQ(o2[0], 0.0);
  EXPECT_EQ(e2[1], 0.0);
}

TEST(Rebin, WholeTrianglesGiveSigmaOverRootN) {
  // Bins four steps wide with their edges on input points: the points inside a bin give
  // their whole triangles, the two on its edges half of theirs (1/2, 1, 1, 1, 1/2).
  std::vector<double> s(41), intensity(41, 2.0), sigma(41, 1.0), t(10), out(10), err(10);
  for (int i = 0; i < 41; ++i) s[i] = i;
  for (int k = 0; k < 10; ++k) t[k] = 2 + 4 * k;
  rebin(41, s, intensity, sigma, 10, t, out, err);
  for (int k = 1; k < 9; ++k) {
    EXPECT_NEAR(out[k], 2.0, 1e-12);
    // Σ F σ² = 4 (shares 1/2 + 1 + 1 + 1 + 1/2), W = 4: σ_out = √4 / 4 = 1/√4.
    EXPECT_NEAR(err[k], 0.5, 1e-12);
  }
}

TEST(Smear, OneNodeWithUnitWeight) {
  std::vector<double> s = {0.0, 1.0, 2.0}, curve = {1.0, 3.0, 5.0};
  std::vector<double> nodes(2 * resolution_stride), weights(2 * resolution_stride), values(nodes.size());
  nodes[0] = 0.5;
  nodes[resolution_stride] = 1.5;
  weights[0] = weights[resolution_stride] = 1.0;
  aigrid(3, s, curve, nodes, 2, 1, values);
  std::vector<double> out(2);
  smear(2, 1, values, weights, out);
  EXPECT_DOUBLE_EQ(out[0], 2.0);
  EXPECT_DOUBLE_EQ(out[1], 4.0);
  smear(2, 0, values, weights, out);
  EXPECT_EQ(out[0], 0.0);
}

}  // namespace
}  // namespace pelmo
