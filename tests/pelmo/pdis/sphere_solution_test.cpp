// pdis's engine end to end on a uniform sphere (R = 30 Å): 400 points up to sR = 15 with 1 %
// Gaussian noise of known σ, solved with Dmax = 2R, both zero conditions and 101 knots at the
// ALPHA of the highest total estimate on the grid 1000·AMAX·0.2^k. The solution is held to the
// analytic p(r), its Rg to √(3/5)R and its forward scattering to V².
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "console_capture.hpp"
#include "criteria.hpp"
#include "design_matrix.hpp"
#include "grid_questions.hpp"
#include "kernel_table.hpp"
#include "num/interpolation.hpp"
#include "regularised_solver.hpp"
#include "sys/units.hpp"

namespace {

using namespace pelmo::pdis;
constexpr double pi = std::numbers::pi;
constexpr double radius = 30;
const double volume = 4 * pi * radius * radius * radius / 3;

double sphere_intensity(double s) {
  const double x = s * radius;
  const double phi = x < 1e-6 ? 1.0 : 3 * (std::sin(x) - x * std::cos(x)) / (x * x * x);
  return volume * volume * phi * phi;
}

double sphere_p(double r) {
  if (r >= 2 * radius) return 0;
  const double x = r / radius;
  return volume * r * r * (1 - 0.75 * x + x * x * x / 16);
}

struct Job {
  int m = 400;
  RealSpaceGrid grid = make_grid(101, 0, 2 * radius, end_fixed, end_fixed);
  std::vector<double> s, intensity, sigma, a, aw, u;
  double span = 0, c = 0, amax = 0;
  PtimrWork work;
};

// The noisy curve: σ is 1 % of the curve's envelope V²/(1 + (sR)⁴/9), which follows the
// maxima of the oscillations, so no point near a minimum gets an absurd weight.
Job make_job() {
  Job job;
  std::mt19937 random(20240611);
  std::normal_distribution<double> noise(0, 1);
  for (int i = 1; i <= job.m; ++i) {
    const double s = 15.0 / radius * i / job.m;
    const double x = s * radius;
    const double sigma = 0.01 * volume * volume / (1 + x * x * x * x / 9);
    job.s.push_back(s);
    job.sigma.push_back(sigma);
    job.intensity.push_back(sphere_intensity(s) + sigma * noise(random));
  }
  const int nu = job.grid.unknowns();
  KernelTable table;
  fill_kernel_table(table, job_monodisperse, 0, kernel_range(job.s.back(), job.grid.rmax, 0));
  job.a.resize(static_cast<std::size_t>(job.m) * nu);
  const std::vector<double> r = job.grid.unknown_knots();
  pelmo::testing::console_text_of(
      [&] { pticrk(job.a, r, job.s, nu, job.m, 0, job.m, 1, table, job.grid); });
  const std::vector<double> w = data_weights(job.s, job.sigma, job.m, job.m);
  job.aw.resize(job.a.size());
  job.u.resize(job.m);
  ptic10(job.a, job.intensity, w, job.m, nu, job.aw, job.u);
  job.span = data_span(job.s, job.m, job.m);
  job.c = stabiliser_weight(job.grid.rmax);
  pelmo::testing::console_text_of([&] {
    job.amax = highest_alpha(job.aw, job.m, nu, job.grid.dr, job.c, pelmo::console_output_unit);
  });
  return job;
}

struct Trial {
  double alpha = 0, total = 0;
  std::vector<double> p;  // on all knots
};

Trial solve_at(Job& job, double alpha, int mode) {
  const int nu = job.grid.unknowns();
  const std::vector<double> r = job.grid.unknown_knots();
  std::vector<double> p(nu), p_prime(nu);
  double rho = 0, mu = 0, rho_prime = 0;
  const double x1 = r.front(), xn = job.grid.rmax;
  const double y1 = job.s.front(), ym = y1 + job.span;
  ptimr(job.aw, job.u, x1, xn, y1, ym, nu, job.m, job.grid.fmin, job.grid.fmax, p, rho, alpha,
        job.work, mode, job.c, mu);
  ptimr(job.aw, job.u, x1, xn, y1, ym, nu, job.m, job.grid.fmin, job.grid.fmax, p_prime,
        rho_prime, 1.01 * alpha, job.work, ptimr_new_alpha, job.c, mu);
  std::vector<double> fit(job.m);
  pticr3(job.a, job.m, nu, p, fit);
  Criteria criteria = default_criteria();
  criteria.rows[discrp].value = std::sqrt(std::fabs(rho / job.span));
  const std::vector<double> all = job.grid.on_all_knots(p);
  expest(criteria, job.grid.nreal, all, job.grid.on_all_knots(p_prime), job.grid.rmin,
         job.grid.rmax, job.m, job.intensity, fit);
  return {alpha, total_estimate(criteria), all};
}

TEST(SphereSolution, BestAlphaOnTheGridRecoversTheAnalyticDistribution) {
  Job job = make_job();
  Trial best = solve_at(job, 1000 * job.amax, ptimr_full);
  for (int k = 1; k <= 40; ++k) {
    Trial trial = solve_at(job, 1000 * job.amax * std::pow(0.2, k), ptimr_new_alpha);
    if (trial.total >= best.total) best = trial;
  }
  EXPECT_GT(best.total, 0.5) << "alpha " << best.alpha;
  std::vector<double> r(job.grid.nreal), r2p(job.grid.nreal);
  double p_max = 0;
  for (int k = 0; k < job.grid.nreal; ++k) {
    r[k] = job.grid.knot(k + 1);
    p_max = std::max(p_max, sphere_p(r[k]));
  }
  for (int k = 0; k < job.grid.nreal; ++k) {
    EXPECT_NEAR(best.p[k], sphere_p(r[k]), 0.03 * p_max) << "r = " << r[k];
    r2p[k] = r[k] * r[k] * best.p[k];
  }
  const double integral = pelmo::trap(job.grid.nreal, r, best.p);
  const double rg = std::sqrt(pelmo::trap(job.grid.nreal, r, r2p) / (2 * integral));
  EXPECT_NEAR(rg, std::sqrt(0.6) * radius, 0.01 * std::sqrt(0.6) * radius);
  EXPECT_NEAR(static_cast<double>(12.5664f) * integral, volume * volume, 0.01 * volume * volume);
}

}  // namespace
