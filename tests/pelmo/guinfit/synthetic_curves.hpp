// Synthetic curves for the guinfit tests: Guinier curves, the uniform sphere and mixtures with
// a few large particles, with Gaussian noise from a fixed seed, and a writer of .dat files.
#pragma once

#include <cmath>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace pelmo::guinfit::testing {

// A curve as three columns.
struct Curve {
  std::vector<double> s, intensity, sigma;
};

// s from s_first to s_last in `count` equal steps.
inline std::vector<double> uniform_grid(double s_first, double s_last, int count) {
  std::vector<double> s(count);
  for (int k = 0; k < count; ++k) s[k] = s_first + (s_last - s_first) * k / (count - 1);
  return s;
}

// I0·exp(−s²Rg²/3), the Guinier law.
inline double guinier_intensity(double s, double i0, double rg) {
  return i0 * std::exp(-s * s * rg * rg / 3);
}

// The form factor of a uniform sphere of radius R: [3(sin x − x cos x)/x³]², x = sR.
inline double sphere_intensity(double s, double radius) {
  const double x = s * radius;
  if (x < 1e-4) return 1 - x * x / 5;
  const double amplitude = 3 * (std::sin(x) - x * std::cos(x)) / (x * x * x);
  return amplitude * amplitude;
}

// Adds Gaussian noise of the given relative size to every intensity and sets σ to it.
inline void add_relative_noise(Curve& curve, double relative, unsigned seed) {
  std::mt19937 generator(seed);
  std::normal_distribution<double> normal(0.0, 1.0);
  curve.sigma.resize(curve.s.size());
  for (std::size_t k = 0; k < curve.s.size(); ++k) {
    const double sigma = relative * curve.intensity[k];
    curve.sigma[k] = sigma;
    curve.intensity[k] += sigma * normal(generator);
  }
}

// A curve from an intensity function on a grid, with relative noise from a fixed seed.
template <class Intensity>
Curve noisy_curve(const std::vector<double>& s, Intensity intensity, double relative,
                  unsigned seed) {
  Curve curve;
  curve.s = s;
  for (double value : s) curve.intensity.push_back(intensity(value));
  add_relative_noise(curve, relative, seed);
  return curve;
}

// Writes a .dat file: a title line, a column line, then s, I, σ per line.
inline void write_dat(const std::string& path, const Curve& curve) {
  std::ofstream out(path);
  out << "Synthetic curve\n  s  I  sigma\n";
  out.precision(10);
  for (std::size_t k = 0; k < curve.s.size(); ++k) {
    out << curve.s[k] << ' ' << curve.intensity[k] << ' ' << curve.sigma[k] << '\n';
  }
}

}  // namespace pelmo::guinfit::testing
