// The triaxial ellipsoid intensity against an independent fine quadrature of the orientational
// average ⟨V²Φ²(s·R(Ω))⟩, against the sphere's closed form, at s = 0, and the table's lifetime.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "console_capture.hpp"
#include "ellipsoid_scattering.hpp"

namespace pelmo::duoshape {
namespace {

double sphere_amplitude(double x) {
  return x < 1e-6 ? 1.0 : 3.0 * (std::sin(x) - x * std::cos(x)) / (x * x * x);
}

// ⟨V²Φ²(sR(Ω))⟩ by the midpoint rule: 400 nodes in cos θ ∈ [0, 1] and 1600 in φ ∈ [0, π/2]
// (the octant holds the whole average by symmetry).
double reference_intensity(double a, double b, double c, double s) {
  const double v = 4.0 / 3.0 * M_PI * a * b * c;
  const int nt = 400, np = 1600;
  double sum = 0.0;
  for (int i = 0; i < nt; ++i) {
    const double u = (i + 0.5) / nt, sin2 = 1.0 - u * u;
    for (int j = 0; j < np; ++j) {
      const double phi = (j + 0.5) / np * M_PI / 2;
      const double cp = std::cos(phi), sp = std::sin(phi);
      const double r = std::sqrt((a * a * cp * cp + b * b * sp * sp) * sin2 + c * c * u * u);
      const double f = sphere_amplitude(s * r);
      sum += f * f;
    }
  }
  return v * v * sum / (nt * np);
}

TEST(Ellint, AgainstFineQuadrature) {
  struct Case {
    double a, b, c;
  };
  const Case cases[] = {{30, 20, 15}, {40, 15, 15}, {25, 25, 10}};
  std::vector<double> s;
  for (int i = 0; i <= 30; ++i) s.push_back(0.01 * i);
  for (const Case& k : cases) {
    EllipsoidTable table;
    std::vector<double> intensity(s.size());
    const std::string printed = pelmo::testing::console_text_of([&] {
      ellint(table, k.a, k.b, k.c, static_cast<int>(s.size()), s, -1.0, intensity);
    });
    EXPECT_EQ(printed, "");
    const double i0 = std::pow(4.0 / 3.0 * M_PI * k.a * k.b * k.c, 2);
    for (std::size_t i = 0; i < s.size(); ++i)
      EXPECT_NEAR(intensity[i], reference_intensity(k.a, k.b, k.c, s[i]), 1e-5 * i0)
          << k.a << " " << k.b << " " << k.c << " s=" << s[i];
    // Signs and the exchange of the first two axes do not matter.
    std::vector<double> swapped(s.size());
    ellint(table, -k.b, k.a, -k.c, static_cast<int>(s.size()), s, -1.0, swapped);
    for (std::size_t i = 0; i < s.size(); ++i) EXPECT_NEAR(swapped[i], intensity[i], 1e-6 * i0);
  }
}

TEST(Ellint, SphereZeroAngleAndTableLifetime) {
  EllipsoidTable table;
  const double rho = 20.0, v2 = std::pow(4.0 / 3.0 * M_PI * rho * rho * rho, 2);
  std::vector<double> s = {0.0, 0.05, 0.1, 0.2, 0.3, 0.4};
  std::vector<double> intensity(s.size());
  ellint(table, rho, rho, rho, 6, s, -1.0, intensity);
  // Σ w_k = 1/2 per axis to seven digits, so s = 0 gives V² within 1e-7.
  EXPECT_NEAR(intensity[0] / v2, 1.0, 1e-6);
  for (std::size_t i = 1; i < s.size(); ++i) {
    const double phi = sphere_amplitude(s[i] * rho);
    EXPECT_NEAR(intensity[i], v2 * phi * phi, 1e-6 * v2) << s[i];
  }
  const double extent = table.x_max;
  EXPECT_NEAR(extent, std::sqrt(3.0) * rho * 0.4, 1e-12);
  // Smaller axes keep the table; a larger body extends it.
  ellint(table, 10, 5, 5, 6, s, -1.0, intensity);
  EXPECT_EQ(table.x_max, extent);
  ellint(table, 40, 40, 40, 6, s, -1.0, intensity);
  EXPECT_GT(table.x_max, extent);
}

TEST(Sphform, SeriesAndClosedFormMeet) {
  for (double x : {0.0, 0.05, 0.0999, 0.1, 1.0, 4.4934}) {
    EXPECT_NEAR(sphform(x), sphere_amplitude(x), 1e-10) << x;
  }
}

}  // namespace
}  // namespace pelmo::duoshape
