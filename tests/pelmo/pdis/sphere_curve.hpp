// The noisy curve of a uniform sphere (R = 30 Å) that the pdis tests solve: 400 points up to
// sR = 15, Gaussian noise of 1 % of the curve's envelope V²/(1 + (sR)⁴/9) with a fixed seed, σ
// given; and the matching weighted system on 101 knots with Dmax = 2R and both zero conditions.
#pragma once

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "console_capture.hpp"
#include "design_matrix.hpp"
#include "grid_questions.hpp"
#include "kernel_table.hpp"
#include "weighted_system.hpp"

namespace pelmo::pdis::testing {

inline constexpr double sphere_radius = 30;
inline const double sphere_volume = 4 * std::numbers::pi * std::pow(sphere_radius, 3) / 3;

inline double sphere_intensity(double s) {
  const double x = s * sphere_radius;
  const double phi = x < 1e-6 ? 1.0 : 3 * (std::sin(x) - x * std::cos(x)) / (x * x * x);
  return sphere_volume * sphere_volume * phi * phi;
}

inline double sphere_distribution(double r) {
  if (r >= 2 * sphere_radius) return 0;
  const double x = r / sphere_radius;
  return sphere_volume * r * r * (1 - 0.75 * x + x * x * x / 16);
}

struct Curve {
  std::vector<double> s, intensity, sigma;
};

inline Curve noisy_sphere_curve(int points = 400, unsigned seed = 20240611) {
  Curve curve;
  std::mt19937 random(seed);
  std::normal_distribution<double> noise(0, 1);
  for (int i = 1; i <= points; ++i) {
    const double s = 15.0 / sphere_radius * i / points;
    const double x = s * sphere_radius;
    const double sigma = 0.01 * sphere_volume * sphere_volume / (1 + x * x * x * x / 9);
    curve.s.push_back(s);
    curve.sigma.push_back(sigma);
    curve.intensity.push_back(sphere_intensity(s) + sigma * noise(random));
  }
  return curve;
}

struct SphereJob {
  KernelTable table;
  WeightedSystem system;
};

// The job on a curve: kernel table, unsmeared matrix and weighted system (not yet transformed).
inline SphereJob sphere_job(const Curve& curve, int nreal = 101, int job_type = job_monodisperse,
                            double rmax = 2 * sphere_radius) {
  SphereJob job;
  const RealSpaceGrid grid = make_grid(nreal, 0, rmax, end_fixed, end_fixed);
  fill_kernel_table(job.table, job_type, 0, kernel_range(curve.s.back(), rmax, 0));
  const int n = static_cast<int>(curve.s.size()), nu = grid.unknowns();
  std::vector<double> a(static_cast<std::size_t>(n) * nu);
  const std::vector<double> r = grid.unknown_knots();
  pelmo::testing::console_text_of(
      [&] { pticrk(a, r, curve.s, nu, n, job.table.power, n, 1, job.table, grid); });
  job.system = make_weighted_system(grid, n, curve.s, curve.intensity, curve.sigma, std::move(a));
  return job;
}

}  // namespace pelmo::pdis::testing
