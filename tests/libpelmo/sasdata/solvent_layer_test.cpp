// Border-layer amplitudes of a constant envelope: a spherical shell, whose intensity is
// (4π ∫ r² j_0(s r) dr)² = (4π/s³ [sin x − x cos x] from s·R_in to s·R_out)², higher orders ~0.
#include "sasdata/solvent_layer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "sasdata/geometry.hpp"
#include "sasdata/multipole_intensity.hpp"
#include "sys/units.hpp"

namespace pelmo {
namespace {

constexpr double pi = 3.141592653589793;

TEST(SolBor, SphericalShell) {
  cfact(MaxOrder::order50);
  agrid(6, 12);
  const AngularTables& t = angular_tables();
  const double e = 9.0, delta = 3.0;  // shell from 10 Å to 13 Å
  std::vector<double> envelope(t.count, e), s;
  for (int k = 0; k < 12; ++k) s.push_back(0.02 * k);  // includes s = 0
  const int ns = static_cast<int>(s.size());
  AmplitudeSet a(6, ns);
  std::istringstream in;
  std::ostringstream out;
  {
    ConsoleRedirect redirect(in, out);
    solbor(envelope, e, 6, s, ns, a, delta);
  }
  // 234 directions: one mark after every 234/40 = 5 of them, 46 marks, then the line end.
  EXPECT_EQ(out.str(), " Processing envelope: " + std::string(46, '>') + "\n");
  std::vector<double> intensity(ns);
  intsum(a, 0, 6, ns, intensity);
  auto primitive = [](double x) { return std::sin(x) - x * std::cos(x); };
  for (int k = 0; k < ns; ++k) {
    const double r_in = 1 + e, r_out = r_in + delta;
    const double amplitude =
        s[k] == 0 ? 4 * pi * (std::pow(r_out, 3) - std::pow(r_in, 3)) / 3
                  : 4 * pi / std::pow(s[k], 3) * (primitive(s[k] * r_out) - primitive(s[k] * r_in));
    EXPECT_NEAR(intensity[k], amplitude * amplitude, 2e-3 * intensity[0]) << s[k];
    // The spherical shell has no l > 0 amplitudes beyond the quadrature's resolution.
    EXPECT_LT(std::abs(a.lm(2, 1, k + 1)), 1e-2 * std::abs(a(1, 1)));
  }
}

}  // namespace
}  // namespace pelmo
