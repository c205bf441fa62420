// Error estimation of the data and of the solution.
#include "error_estimation.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "sasdata/curve_conditioning.hpp"  // for smoerr
#include "sys/format.hpp"                  // for format_text, read_formatted, write_formatted
#include "sys/units.hpp"                   // for console_output_unit

namespace pelmo::pdis {

namespace {

// Supplies uncertainties at two stages: sigmas for data points that lack them, and errors of p, Rg
// and I(0) for a finished solution. For the latter, monte_carlo_errors takes a seed from the
// clock; in each trial random perturbs the intensities, the system solves them again at the same
// alpha, and rgyri0 reduces the result to Rg and I(0). Squared differences from the final values
// add up to root-mean-square errors. The noise depends on the order of draws, because one
// NoiseGenerator carries both the state and a spare deviate.
constexpr int monte_carlo_trials = 100;
// The base of the smoothed logarithm, as the suite writes it.
constexpr double e_as_written = 2.71828;
const double kernel_at_zero_0 = static_cast<double>(12.5664f);
const double kernel_at_zero_1 = static_cast<double>(4.1888f);
const double kernel_at_zero_3 = static_cast<double>(3.1416f);
const double kernel_at_zero_4 = static_cast<double>(6.2832f);
const double kernel_at_zero_6 = static_cast<double>(1.3963f);

// Ratio of Rg² to the mean of r² weighted by p·r^power, such as 0.6 for solid spheres of radius r.
double rg_factor(int job_type) {
  switch (job_type) {
    case job_spheres:
      return 0.6;
    case job_cylinders:
      return 1.0 / 12;
    case job_shells:
      return 1.0;
    default:
      return 0.5;
  }
}

double forward_factor(int job_type, int power) {
  switch (job_type) {
    case job_monodisperse:
      return kernel_at_zero_0;
    case job_spheres:
      return kernel_at_zero_1;
    case job_flat:
      return kernel_at_zero_3;
    case job_rods:
      return kernel_at_zero_4;
    case job_shells:
      return power == 2 ? kernel_at_zero_0 : kernel_at_zero_6;
    default:
      return 1.0;
  }
}

}  // namespace

// The upper bound is applied last and wins for small n: n = 100 gives (10, 5), but n = 5 gives k =
// min(2, 1) = 1 with k2 = 2.
std::pair<int, int> esterr_neighbours(int n) {
  int k = static_cast<int>(std::sqrt(static_cast<double>(n)));
  k = std::min(std::max(k, 2), std::min(n / 2 - 1, 51));
  return {k, std::max(k / 2, 2)};
}

void esterr(int n, std::span<const double> s, std::span<const double> intensity,
            std::span<double> sigma, double deviat) {
  if (deviat > 0) {
    for (int i = 0; i < n; ++i) {
      // Sigmas already positive are kept. With deviat 5 an intensity of 200 gets 10; the 1e-20
      // keeps sigma above zero where the intensity is zero.
      if (sigma[i] <= 0) sigma[i] = std::fabs(0.01 * deviat * intensity[i]) + 1e-20;
    }
    return;
  }
  const auto [k, k2] = esterr_neighbours(n);
  std::vector<double> y(n), unit(n, 1.0), s1(n), e1(n), s2(n), e2(n), d(n), s3(n), e3(n);
  for (int i = 0; i < n; ++i) y[i] = std::log(std::fabs(intensity[i]) + 1e-20);
  smoerr(n, k, s, y, unit, s1, e1);
  // The second pass smooths the first curve, with e1 taking the place of the unit errors.
  smoerr(n, k2, s, s1, e1, s2, e2);
  // Back on the intensity scale, one point's distance from the curve may be small by chance, so
  // the distances are smoothed over neighbours before they serve as sigma.
  for (int i = 0; i < n; ++i) d[i] = std::fabs(std::pow(e_as_written, s2[i]) - intensity[i]);
  smoerr(n, k2, s, d, unit, s3, e3);
  for (int i = 0; i < n; ++i) {
    if (sigma[i] <= 0) sigma[i] = std::fabs(s3[i]) + 1e-20;
  }
}

void rgyri0(int job_type, int power, int nreal, std::span<const double> r,
            std::span<const double> p, double& rg, double& i0) {
  if (job_type == job_arbitrary_polydisperse) return;
  double f = 0, moment = 0;
  if (power == 0) {
    // Trapezoid weight of the first knot; leaving its r² term out of moment is exact when the grid
    // starts at r = 0.
    f = p[0] / 2;
    for (int i = 1; i < nreal; ++i) {
      f += p[i];
      moment += r[i] * r[i] * p[i];
    }
  } else {
    for (int i = 1; i < nreal; ++i) {
      const double weighted = std::pow(r[i], power) * p[i];
      f += weighted;
      moment += weighted * r[i] * r[i];
    }
  }
  // The knot spacing cancels in this ratio, so only I(0) is multiplied by it, which needs equally
  // spaced knots. The 1e-20 makes an all-zero p give Rg = 0 instead of 0/0.
  rg = std::sqrt(std::fabs(rg_factor(job_type) * moment / (std::fabs(f) + 1e-20)));
  i0 = f * (r[1] - r[0]) * forward_factor(job_type, power);
}

// The result lies in [0, 1) and is also the next state: from 0.5284163, 987·x = 521.5468881 leaves
// 0.5468881.
double unif(NoiseGenerator& generator) {
  const double next = 987 * generator.x;
  generator.x = next - std::floor(next);
  return generator.x;
}

// Each accepted pair yields two deviates: a is used now, while b and r wait for the next call,
// which draws nothing and applies its own mean and sd.
double gauss(NoiseGenerator& generator, double mean, double sd) {
  if (generator.cached) {
    generator.cached = false;
    const double r = generator.cached_r;
    return mean + sd * generator.cached_b * std::sqrt(-2 * std::log(r) / r);
  }
  double a = 0, b = 0, r = 0;
  // r = 0 has no logarithm: such a pair is drawn again, as one outside the circle is.
  do {
    a = 2 * unif(generator) - 1;
    b = 2 * unif(generator) - 1;
    r = a * a + b * b;
  } while (r > 1 || r == 0);
  generator.cached = true;
  generator.cached_b = b;
  generator.cached_r = r;
  return mean + sd * a * std::sqrt(-2 * std::log(r) / r);
}

namespace {

// The trials' seeds skip fewer than 6000 steps; the states of a fresh generator after each
// number of steps are computed once, so a trial starts where the steps one by one would take it.
constexpr int tabulated_steps = 6000;

// Entry k is the state after k calls of unif, entry 0 the default state. The table is built on
// first use, and random must start from the same default for its two paths to agree.
const std::vector<double>& states_after_steps() {
  static const std::vector<double> states = [] {
    std::vector<double> table(tabulated_steps + 1);
    NoiseGenerator generator;
    for (int k = 0; k <= tabulated_steps; ++k) {
      table[k] = generator.x;
      unif(generator);
    }
    return table;
  }();
  return states;
}

}  // namespace

void random(int n, std::span<const double> x, std::span<double> y, std::span<const double> sigma,
            int iseed) {
  NoiseGenerator generator;
  const int steps = std::abs(iseed);
  if (steps <= tabulated_steps) {
    generator.x = states_after_steps()[steps];
  } else {
    for (int k = 0; k < steps; ++k) unif(generator);
  }
  for (int i = 0; i < n; ++i) {
    if (iseed < 0) {
      y[i] = x[i] + gauss(generator, 0, sigma[i]);
    } else if (sigma[0] < 0) {
      y[i] = x[i] + gauss(generator, 0, std::sqrt(std::fabs(x[i])));
    } else {
      y[i] = x[i] * (1 + gauss(generator, 0, sigma[0]));
    }
  }
}

int monte_carlo_seed(std::string_view stamp) {
  std::string stamp24(stamp.substr(0, std::min<std::size_t>(stamp.size(), 24)));
  // Padding keeps both substr calls in range for a short stamp.
  stamp24.resize(24, ' ');
  // A stamp of 2024 gives " 2" and "24", read as 224, so runs in the same year share a seed.
  const std::string digits = stamp24.substr(19, 2) + stamp24.substr(22, 2);
  int seed = 0;
  if (read_formatted(digits, "(I4)", {&seed}) != io_success) seed = 0;
  return seed;
}

SolutionErrors monte_carlo_errors(WeightedSystem& system, double alpha, std::span<const double> p,
                                  int job_type, int power, double scale, double shell_factor,
                                  const RealSpaceParameters& final_values,
                                  const LocalClock& clock) {
  write_formatted(console_output_unit, "(A)", {monte_carlo_text});
  const int n = system.points(), nreal = system.grid.nreal;
  std::vector<double> r(nreal);
  for (int k = 0; k < nreal; ++k) r[k] = system.grid.knot(k + 1);
  int seed = monte_carlo_seed(weekday_stamp_text(clock));
  std::vector<double> noisy(n), u(n), trial;
  std::vector<double> sum_p(nreal, 0.0);
  double sum_rg = 0, sum_i0 = 0;
  for (int trial_number = 0; trial_number < monte_carlo_trials; ++trial_number) {
    // From a non-negative start seed stays in 0..6074, so iseed lies in -5999..0, inside the
    // tabulated states. A start of 224 gives seed 727 and iseed -718.
    seed = (106 * seed + 1283) % 6075;
    const int iseed = -(6000 * seed) / 6075;
    random(n, system.intensity, noisy, system.sigma, iseed);
    for (int i = 0; i < n; ++i) u[i] = system.weights[i] * noisy[i];
    system.solve_data(alpha, u, trial);
    const std::vector<double> trial_all = system.grid.on_all_knots(trial);
    for (int k = 0; k < nreal; ++k) sum_p[k] += (p[k] - trial_all[k]) * (p[k] - trial_all[k]);
    // Starting from the final Rg makes job type 2, which rgyri0 leaves unchanged, add nothing to
    // sum_rg.
    double rg = final_values.rg, i0 = 0;
    rgyri0(job_type, power, nreal, r, trial_all, rg, i0);
    i0 *= shell_factor;
    sum_rg += (final_values.rg - rg) * (final_values.rg - rg);
    sum_i0 += (final_values.i0 - scale * i0) * (final_values.i0 - scale * i0);
  }
  SolutionErrors errors;
  errors.p.resize(nreal);
  // The 0.01 is 1/monte_carlo_trials and must change with it. Scale enters here for p, whereas the
  // I(0) differences were scaled inside the loop.
  for (int k = 0; k < nreal; ++k) errors.p[k] = scale * std::sqrt(0.01 * sum_p[k]);
  errors.rg = std::sqrt(0.01 * sum_rg);
  errors.i0 = std::sqrt(0.01 * sum_i0);
  return errors;
}

std::string real_space_line(double rg, double rg_error, double i0, double i0_error) {
  return format_text("(5X,'Real space: Rg = ',F7.2,' +-',F6.3,'  I(0) = ',E12.4,' +-',E12.4)",
                     {rg, rg_error, i0, i0_error});
}

}  // namespace pelmo::pdis
