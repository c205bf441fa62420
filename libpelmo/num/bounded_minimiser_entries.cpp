// The argument lists through which the programs call the bounded minimiser: the eleven of the
// superposition tools and the nineteen of the driver with its inner controls, with the checks,
// the workspace partition, the grading of doubtful ends and the error exit.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "num/bounded_minimiser.hpp"
#include "num/machine_constants.hpp"  // for x02rmdc
#include "sys/failure.hpp"            // for fail
#include "sys/format.hpp"             // for format_text, write_formatted
#include "sys/units.hpp"              // for console_output_unit

namespace pelmo {
namespace {

// A variable of this magnitude counts as unbounded.
constexpr double unbounded_magnitude = 999990.0;
constexpr double no_bound = 1000000.0;

int packed_lower_length(int n) { return std::max(n * (n - 1) / 2, 1); }

// Bounds by ibound into bl and bu (1: none, 2: non-negative, 3: the first pair for all).
void fill_bounds(int n, int ibound, std::span<double> bl, std::span<double> bu) {
  for (int j = 0; j < n; ++j) {
    if (ibound == 1) {
      bl[j] = -no_bound;
      bu[j] = no_bound;
    } else if (ibound == 2) {
      bl[j] = 0;
      bu[j] = no_bound;
    } else if (ibound == 3) {
      bl[j] = bl[0];
      bu[j] = bu[0];
    }
  }
}

bool bounds_in_order(int n, std::span<const double> bl, std::span<const double> bu) {
  for (int j = 0; j < n; ++j) {
    if (bu[j] < bl[j]) return false;
  }
  return true;
}

BoundedObjective objective_of(const Funct1& funct1, int n) {
  return [&funct1, n](std::span<const double> x) {
    double fc = 0;
    funct1(n, x, fc);
    return fc;
  };
}

// Codes above 2 other than 4 become 5..8 when the squared free gradient is within 1, 10, 100 or
// 1000 times eps^0.66666·(1 + |F|)²; a code 5 that fits none becomes 3.
int graded_code(int code, double f, std::span<const double> g, std::span<const int> states) {
  if (code <= 2 || code == 4) return code;
  const double c = std::pow(x02rmdc(precision_code), 0.66666);
  const double t = c * (1 + std::abs(f)) * (1 + std::abs(f));
  double s = 0;
  for (std::size_t j = 0; j < g.size(); ++j) {
    if (states[j] >= 1) s += g[j] * g[j];
  }
  const int base = code == 5 ? 3 : code;
  if (s <= t) return 5;
  if (s <= 10 * t) return 6;
  if (s <= 100 * t) return 7;
  if (s <= 1000 * t) return 8;
  return base;
}

bool reached_unbounded(int n, std::span<const double> x) {
  for (int j = 0; j < n; ++j) {
    if (x[j] >= unbounded_magnitude || x[j] <= -unbounded_magnitude) return true;
  }
  return false;
}

// W's partition: DELTA at 9n, HESL at 10n, HESD at 10n + lh, G at 11n + lh (0-based).
void store_workspace(int n, const MinimiserStart& end, std::span<double> w) {
  const int lh = packed_lower_length(n);
  for (int j = 0; j < n; ++j) {
    w[9 * n + j] = end.intervals[j];
    w[10 * n + lh + j] = end.hessian_diagonal[j];
    w[11 * n + lh + j] = end.gradient[j];
  }
  for (std::size_t k = 0; k < end.hessian_lower.size() && static_cast<int>(k) < lh; ++k) {
    w[10 * n + k] = end.hessian_lower[k];
  }
}

void store_states(int n, std::span<const int> states, std::span<int> iw) {
  for (int j = 0; j < n; ++j) iw[j + 2] = states[j];
}

void write_progress(const MinimiserProgress& progress) {
  write_formatted(console_output_unit,
                  "(1X,'Iteration',I6,'   evaluations',I7,'   objective',1PE16.8)",
                  {progress.iteration, progress.evaluations, progress.f});
}

}  // namespace

void e04cgy(const Funct1& funct1, int iflag, int n, std::span<double> xc, double& fc,
            std::span<double> h) {
  if (iflag != 3) {
    funct1(n, std::span<const double>(xc.data(), n), fc);
    return;
  }
  for (int j = 0; j < n; ++j) {
    const double saved = xc[j];
    xc[j] = saved + h[j];
    funct1(n, std::span<const double>(xc.data(), n), h[j]);
    xc[j] = saved;
  }
}

int p01aaf(int ifail, int code, std::string_view word) {
  if (code == 0) return 0;
  const bool soft = ifail % 10 == 1;
  std::string field(word.substr(0, 6));
  field.resize(6, ' ');  // the word left-justified in six characters
  const std::string line = format_text(
      soft ? "(1X,A,' -E- Soft error no.',I5)" : "(1X,A,' -E- Fatal error no.',I5)", {field, code});
  if (!soft) fail(line);
  if ((ifail / 10) % 10 != 0) write_formatted(console_output_unit, "(A)", {line});
  return code;
}

double e4evn1(std::span<const double> x, int n, double& sq, std::span<const bool> active_mask) {
  double largest = 0;
  for (int j = 0; j < n && j < static_cast<int>(active_mask.size()); ++j) {
    if (active_mask[j]) largest = std::max(largest, std::abs(x[j]));
  }
  sq = 0;
  if (largest == 0) return 0;
  double sum = 0;
  for (int j = 0; j < n && j < static_cast<int>(active_mask.size()); ++j) {
    if (active_mask[j]) sum += (x[j] / largest) * (x[j] / largest);
  }
  sq = largest * (largest * sum);  // a·(a·s): the free-variable norm of quarn squares it so
  return largest * std::sqrt(sum);
}

void e04jaf(const Funct1& funct1, int n, int ibound, std::span<double> bl, std::span<double> bu,
            std::span<double> x, double& f, std::span<int> iw, int liw, std::span<double> w, int lw,
            int& ifail) {
  const bool soft = ifail == 1;
  int code = minimiser_bad_argument;
  if (ibound <= 3 && n >= 1 && ibound >= 0 && lw >= packed_lower_length(n) + 12 * n &&
      liw >= n + 2) {
    fill_bounds(n, ibound, bl, bu);
    if (bounds_in_order(n, bl, bu)) {
      BoundedMinimiserOptions options;
      options.max_evaluations = (n / 3 + n + 15) * 20 * n;
      options.eta = n == 1 ? 0.0 : 0.5;
      options.xtol = 10 * std::sqrt(x02rmdc(precision_code));
      options.step_bound = 100000.0;
      options.relative_stall = 1e-4;
      const BoundedObjective objective = objective_of(funct1, n);
      int evaluations = 0;
      std::span<double> xs = x.first(n);
      MinimiserStart start =
          estimate_intervals(objective, bl.first(n), bu.first(n), xs, evaluations);
      accept_start_hessian(start);
      options.max_evaluations -= evaluations;
      const BoundedMinimiserResult result =
          run_quasi_newton(objective, bl.first(n), bu.first(n), xs, start, options);
      f = result.f;
      store_states(n, result.states, iw);
      store_workspace(n, result.end, w);
      code = graded_code(result.code, f, result.end.gradient, result.states);
      if (reached_unbounded(n, x)) code = minimiser_unbounded;
    }
  }
  ifail = code;
  if (code == 0) return;
  const std::string exit_line = format_text("(A,I6)", {e04jaf_abnormal_exit, code});
  if (!soft) fail(exit_line);
  write_formatted(console_output_unit, "(A)", {exit_line});
  write_formatted(console_output_unit, "(A)", {e04jaf_soft_failure});
}

void e04jaf(const Funct1& funct1, int n, int ibound, std::span<double> bl, std::span<double> bu,
            std::span<double> x, double& f, std::span<int> iw, int liw, std::span<double> w, int lw,
            int& ifail, int iprint, int& maxcal, int& nf, int& niter, double& eta, double xtol,
            double& stepmx, double& fest, int iteration_cap, double relative_stall,
            std::span<const bool> active_mask) {
  if (ifail != 0 && ifail != 1) ifail = 0;
  int code = minimiser_bad_argument;
  nf = 0;
  const bool arguments_fit =
      ibound <= 3 && n >= 1 && ibound >= 0 && lw >= packed_lower_length(n) + 12 * n && liw >= n + 2;
  if (arguments_fit) {
    if (n == 1) eta = 0;
    double sq = 0;
    stepmx = 1 + e4evn1(x, n, sq, active_mask);
    fill_bounds(n, ibound, bl, bu);
    const BoundedObjective objective = objective_of(funct1, n);
    std::span<const double> lower = bl.first(n), upper = bu.first(n);
    std::span<double> xs = x.first(n);
    MinimiserStart start;
    // The interval probe runs inside the bounds; with bounds out of order it cannot, and the
    // inner checks below refuse the run anyway.
    if (bounds_in_order(n, bl, bu)) {
      start = estimate_intervals(objective, lower, upper, xs, nf);
      f = start.f;
      accept_start_hessian(start);
      const double eps = x02rmdc(precision_code);
      const double s = std::sqrt(eps);
      if (std::abs(f) <= s) {
        fest = -1;
      } else if (f < -s) {
        fest = 10 * f;
      }
    }
    // The checks of the inner iteration.
    const double eps = x02rmdc(precision_code);
    const double xtol_used = std::abs(xtol) < eps ? 10 * std::sqrt(eps) : xtol;
    bool inner_ok = maxcal >= 1 && eta >= 0 && eta < 1 && xtol_used >= 0 && stepmx >= xtol_used &&
                    bounds_in_order(n, bl, bu);
    for (int j = 0; inner_ok && j < n; ++j) {
      if (!(xs[j] + start.intervals[j] > xs[j])) inner_ok = false;
    }
    if (inner_ok) {
      BoundedMinimiserOptions options;
      options.print_interval = iprint;
      options.monitor = write_progress;
      options.max_evaluations = maxcal;
      options.iteration_cap = iteration_cap;
      options.eta = eta;
      options.xtol = xtol_used;
      options.step_bound = stepmx;
      options.estimated_minimum = fest;
      options.relative_stall = relative_stall;
      // The inner iteration counts on from the caller's niter, so that the cap applies to it.
      BoundedMinimiserOptions capped = options;
      if (iteration_cap >= 0) capped.iteration_cap = iteration_cap - niter;
      const BoundedMinimiserResult result =
          run_quasi_newton(objective, lower, upper, xs, start, capped);
      niter += result.iterations;
      nf += result.evaluations;
      if (iteration_cap >= 0 && result.max_evaluations < maxcal) maxcal = result.max_evaluations;
      f = result.f;
      store_states(n, result.states, iw);
      store_workspace(n, result.end, w);
      code = graded_code(result.code, f, result.end.gradient, result.states);
      if (reached_unbounded(n, x)) code = minimiser_unbounded;
    } else if (bounds_in_order(n, bl, bu)) {
      store_workspace(n, start, w);
    }
  }
  ifail = code == 0 ? 0 : p01aaf(ifail, code, "E");
}

}  // namespace pelmo
