// Synthetic curves of a triaxial ellipsoid and of its dimer (two parallel copies along Z) by
// direct quadrature of the orientational average, independent of the program's routines, with
// 1 % Gaussian noise from a fixed seed (mt19937 and Box–Muller, both fully specified).
#pragma once

#include <cmath>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace pelmo::duoshape::testdata {

// ⟨V²Φ²(sR(Ω))·(1 + cos(s·d·cos θ))·k⟩ with k = 1 for the monomer (d = 0 gives 2·monomer/2):
// the monomer is returned for d < 0, the dimer 2V²⟨Φ²(1 + cos(s d cos θ))⟩ otherwise.
inline double ellipsoid_intensity(double a, double b, double c, double s, double d) {
  const double v = 4.0 / 3.0 * M_PI * a * b * c;
  const int nt = 200, np = 400;
  double sum = 0.0;
  for (int i = 0; i < nt; ++i) {
    const double u = (i + 0.5) / nt, sin2 = 1.0 - u * u;
    for (int j = 0; j < np; ++j) {
      const double phi = (j + 0.5) / np * M_PI / 2;
      const double cp = std::cos(phi), sp = std::sin(phi);
      const double x = s * std::sqrt((a * a * cp * cp + b * b * sp * sp) * sin2 + c * c * u * u);
      const double f = x < 1e-6 ? 1.0 : 3.0 * (std::sin(x) - x * std::cos(x)) / (x * x * x);
      sum += d < 0.0 ? f * f : 2.0 * f * f * (1.0 + std::cos(s * d * u));
    }
  }
  return v * v * sum / (nt * np);
}

// Writes a curve file of 100 points from s = 0.0025 to 0.25 Å⁻¹ with σ = 1 % of I and noise
// of that size from the seed.
inline void write_curve(const std::string& path, double a, double b, double c, double d,
                        unsigned seed) {
  std::mt19937 engine(seed);
  auto uniform = [&] { return (engine() + 0.5) / 4294967296.0; };
  std::ofstream out(path);
  out << "Synthetic ellipsoid " << a << " " << b << " " << c << (d < 0 ? "" : " dimer") << "\n";
  out.precision(10);
  for (int k = 1; k <= 100; ++k) {
    const double s = 0.0025 * k;
    const double i = ellipsoid_intensity(a, b, c, s, d);
    const double gauss = std::sqrt(-2.0 * std::log(uniform())) * std::cos(2.0 * M_PI * uniform());
    out << s << " " << i * (1.0 + 0.01 * gauss) << " " << 0.01 * i << "\n";
  }
}

}  // namespace pelmo::duoshape::testdata
