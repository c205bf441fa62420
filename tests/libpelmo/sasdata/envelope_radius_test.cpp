// flmrad: envelope radii on the directions of agrid from shape coefficients, against envelopes
// known in closed form, the coefficients flmshape makes of a smooth envelope, the usage flags,
// the scale and the negative fraction.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

#include "sasdata/amplitude_files.hpp"
#include "sasdata/geometry.hpp"
#include "sasdata/multipole_tables.hpp"

namespace pelmo {
namespace {

constexpr double pi = std::numbers::pi;

struct ClosedForm {
  const char* name;
  std::vector<std::array<double, 4>> coefficients;  // l, m, Re f, Im f
  std::function<double(double, double, double)> radius;  // of the unit vector
};

TEST(EnvelopeRadius, ClosedFormEnvelopes) {
  cfact(MaxOrder::order20);
  agrid(4, 11);
  const AngularTables& t = angular_tables();
  // Y_11 of the library's Legendre functions carries the Condon-Shortley sign: P_11 = −sin θ,
  // so 2·Re(f_11·√(3/8π)·P_11·e^{iφ}) = x needs f_11 = −1/(2√(3/8π)); sin θ sin φ = y takes
  // the imaginary part.
  const double n11 = std::sqrt(3 / (8 * pi));
  const double n22 = std::sqrt(5 / (4 * pi) / 24);  // P_22 = 3 sin²θ
  const ClosedForm cases[] = {
      {"sphere", {{0, 0, 2 * std::sqrt(4 * pi), 0}}, [](double, double, double) { return 2.0; }},
      {"along z", {{0, 0, 5 * std::sqrt(4 * pi), 0}, {1, 0, std::sqrt(4 * pi / 3), 0}},
       [](double, double, double z) { return 5 + z; }},
      {"along x and y", {{1, 1, -1 / (2 * n11), 1 / (2 * n11)}},
       [](double x, double y, double) { return x + y; }},
      {"x² − y²", {{2, 2, 1 / (6 * n22), 0}}, [](double x, double y, double) { return x * x - y * y; }},
  };
  for (const ClosedForm& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Complex> f(packed_count(4));
    std::vector<int> flags(packed_count(4), 0);
    for (const auto& v : c.coefficients) {
      const int j = indxlm(static_cast<int>(v[0]), static_cast<int>(v[1])) - 1;
      f[j] = Complex(v[2], v[3]);
      flags[j] = 1;
    }
    std::vector<double> r(t.count);
    flmrad(f, 4, 1.5, flags, r);
    for (int k = 0; k < t.count; ++k) {
      const double x = t.sin_theta[k] * t.cos_phi[k], y = t.sin_theta[k] * t.sin_phi[k];
      ASSERT_NEAR(r[k], 1.5 * c.radius(x, y, t.cos_theta[k]), 2e-3) << k;
    }
  }
}

TEST(EnvelopeRadius, FlagsAndNegativeFraction) {
  cfact(MaxOrder::order20);
  agrid(2, 9);
  const AngularTables& t = angular_tables();
  std::vector<Complex> f(packed_count(2));
  std::vector<int> flags(packed_count(2), 1);
  f[0] = Complex(2 * std::sqrt(4 * pi), 0);
  f[1] = Complex(3 * std::sqrt(4 * pi / 3), 0);  // e = 2 + 3 cos θ
  std::vector<double> r(t.count);
  double negative = 0, all = 0;
  for (int k = 0; k < t.count; ++k) {
    const double e = 2 + 3 * t.cos_theta[k];
    all += e * e;
    if (e < 0) negative += e * e;
  }
  EXPECT_NEAR(flmrad(f, 2, 1.0, flags, r), std::sqrt(negative / all), 1e-6);
  // A flag of 0 leaves its term out; flags above 1 count.
  flags[1] = 0;
  EXPECT_EQ(flmrad(f, 2, 1.0, flags, r), 0.0);
  for (int k = 0; k < t.count; ++k) EXPECT_NEAR(r[k], 2.0, 1e-12);
  flags[1] = 2;
  flmrad(f, 2, 1.0, flags, r);
  EXPECT_NEAR(r[0], 2 + 3 * t.cos_theta[0], 1e-6);
  // All below zero: the fraction is 1; all zero: 0, not a division by zero.
  std::vector<Complex> minus(packed_count(2)), zero(packed_count(2));
  minus[0] = -f[0];
  EXPECT_NEAR(flmrad(minus, 2, 1.0, flags, r), 1.0, 1e-12);
  EXPECT_EQ(flmrad(zero, 2, 1.0, flags, r), 0.0);
}

TEST(EnvelopeRadius, RadiiOfTheCoefficientsOfAnEllipsoid) {
  cfact(MaxOrder::order20);
  agrid(8, 13);
  const AngularTables& t = angular_tables();
  // The ellipsoid of semi-axes 20, 18, 16 Å: r = 1/√(x²/a² + y²/b² + z²/c²) per unit vector.
  std::vector<double> envelope(t.count);
  for (int k = 0; k < t.count; ++k) {
    const double x = t.sin_theta[k] * t.cos_phi[k], y = t.sin_theta[k] * t.sin_phi[k];
    const double z = t.cos_theta[k];
    envelope[k] = 1 / std::sqrt(x * x / 400 + y * y / 324 + z * z / 256);
  }
  ShapeCoefficients c;
  c.r0 = 10.0;
  flmshape(envelope, 8, c);
  std::vector<double> r(t.count);
  EXPECT_EQ(flmrad(c.f, 8, c.r0, c.active, r), 0.0);
  // The quadrature of flmshape on the Fibonacci directions is weakest at the poles (about 1.7 Å
  // there at this order); over the sphere the radii agree to 0.15 Å, while a flipped sign of the
  // azimuthal terms (the x² − y² part is ±0.6 Å) would leave them about 0.5 Å apart.
  double mean = 0;
  for (int k = 0; k < t.count; ++k) mean += std::fabs(r[k] - envelope[k]) / t.count;
  EXPECT_LT(mean, 0.25);
}

}  // namespace
}  // namespace pelmo
