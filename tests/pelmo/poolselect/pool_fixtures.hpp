// Pools and curves for the poolselect tests: the analytic form factor of a homogeneous sphere,
// pool files and measured-curve files written from given curves, and deterministic Gaussian
// noise (Box-Muller on the standard's fully specified mt19937_64).
#pragma once

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "pool_file.hpp"   // for pool_s_header, pool_curve_header, pool_value_field
#include "sys/format.hpp"  // for format_text
#include "text_files.hpp"  // for write_text

namespace pelmo::poolselect::testing {

// The sphere's form factor normalised to 1 at s = 0: [3 (sin x - x cos x) / x³]², x = s R.
inline double sphere_form_factor(double s, double radius) {
  const double x = s * radius;
  if (x < 1e-6) return 1.0;
  const double f = 3.0 * (std::sin(x) - x * std::cos(x)) / (x * x * x);
  return f * f;
}

// n points evenly from first to last.
inline std::vector<double> even_grid(double first, double last, int n) {
  std::vector<double> grid;
  for (int i = 0; i < n; ++i) grid.push_back(first + (last - first) * i / (n - 1));
  return grid;
}

// A pool file of the curves on the grid, in the layout chainpool and curvejoin write.
inline void write_pool(const std::string& name, const std::vector<double>& s,
                       const std::vector<std::vector<double>>& curves) {
  std::string text = pool::pool_s_header(static_cast<int>(s.size())) + "\n";
  for (const double v : s) text += pool::pool_value_field(v) + "\n";
  for (std::size_t c = 0; c < curves.size(); ++c) {
    text += pool::pool_curve_header(static_cast<int>(c + 1)) + "\n";
    for (const double v : curves[c]) text += pool::pool_value_field(v) + "\n";
  }
  pelmo::testing::write_text(name, text);
}

// A pool of spheres of radius first, first + step, ... on n points from 0 to s = 0.3.
inline void write_sphere_pool(const std::string& name, int count, double first, double step,
                              int n) {
  const std::vector<double> s = even_grid(0.0, 0.3, n);
  std::vector<std::vector<double>> curves;
  for (int c = 0; c < count; ++c) {
    std::vector<double> curve;
    for (const double x : s) curve.push_back(sphere_form_factor(x, first + step * c));
    curves.push_back(curve);
  }
  write_pool(name, s, curves);
}

// A measured curve file: a title, then s, I and σ per line.
inline void write_curve(const std::string& name, const std::vector<double>& s,
                        const std::vector<double>& intensity, const std::vector<double>& sigma) {
  std::string text = " test curve\n";
  for (std::size_t k = 0; k < s.size(); ++k) {
    text += format_text("(3E16.8)", {s[k], intensity[k], sigma[k]}) + "\n";
  }
  pelmo::testing::write_text(name, text);
}

// Standard normal deviates from a fixed seed.
class Noise {
 public:
  explicit Noise(unsigned long long seed) : engine_(seed) {}
  double next() {
    const double u1 = (static_cast<double>(engine_() >> 11) + 0.5) / 9007199254740992.0;
    const double u2 = (static_cast<double>(engine_() >> 11) + 0.5) / 9007199254740992.0;
    return std::sqrt(-2.0 * std::log(u1)) * std::cos(6.283185307179586 * u2);
  }

 private:
  std::mt19937_64 engine_;
};

}  // namespace pelmo::poolselect::testing
