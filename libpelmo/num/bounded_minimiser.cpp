// The projected quasi-Newton iteration on function values and its finite-difference intervals.
// Method: Gill, Murray and Wright, "Practical Optimization" (1981): intervals 4.6 and 8.6,
// the bounded (active-set) quasi-Newton method 5.5.1, the BFGS update 4.5.2, the safeguarded
// step-length search 4.3.2.1 and the termination tests 8.2.3. Written from the book.
#include "num/bounded_minimiser.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "num/machine_constants.hpp"  // for x02rmdc

namespace pelmo {
namespace {

double machine_eps() {
  static const double eps = x02rmdc(precision_code);
  return eps;
}

// Raised inside the iteration when the evaluation limit stops it.
struct EvaluationLimit {};

// Counts the evaluations, keeps the lowest point seen and enforces the limit.
class Evaluator {
 public:
  Evaluator(const BoundedObjective& f, std::span<const double> lower, std::span<const double> upper,
            int limit)
      : f_(f), lower_(lower), upper_(upper), limit_(limit) {}

  double operator()(std::span<const double> x) {
    if (count_ >= limit_) throw EvaluationLimit{};
    for (std::size_t j = 0; j < x.size(); ++j) assert(x[j] >= lower_[j] && x[j] <= upper_[j]);
    ++count_;
    const double value = f_(x);
    if (best_x_.empty() || value < best_f_) {
      best_f_ = value;
      best_x_.assign(x.begin(), x.end());
    }
    return value;
  }
  int count() const { return count_; }
  int limit() const { return limit_; }
  void set_limit(int limit) { limit_ = limit; }
  bool has_best() const { return !best_x_.empty(); }
  double best_f() const { return best_f_; }
  const std::vector<double>& best_x() const { return best_x_; }

 private:
  const BoundedObjective& f_;
  std::span<const double> lower_, upper_;
  int limit_;
  int count_ = 0;
  double best_f_ = 0;
  std::vector<double> best_x_;
};

bool fixed(std::span<const double> lower, std::span<const double> upper, std::size_t j) {
  return lower[j] >= upper[j];
}

// One variable's probe: a trial step of eps^(1/4)·(1 + |x|) (cut to a quarter of the box),
// central where both sides fit, else two steps to one side.
struct Probe {
  double interval = 0, gradient = 0, curvature = 0;
};

Probe probe_variable(Evaluator& eval, std::vector<double>& x, std::size_t j, double f, double lower,
                     double upper) {
  const double eps = machine_eps();
  const double xj = x[j];
  double h = std::pow(eps, 0.25) * (1 + std::abs(xj));
  h = std::min(h, 0.25 * (upper - lower));
  Probe probe;
  double f1 = 0, f2 = 0;
  if (xj + h <= upper && xj - h >= lower) {
    x[j] = xj + h;
    f1 = eval(x);
    x[j] = xj - h;
    f2 = eval(x);
    probe.gradient = (f1 - f2) / (2 * h);
    probe.curvature = (f1 - 2 * f + f2) / (h * h);
  } else {
    const double side = xj + 2 * h <= upper ? 1.0 : -1.0;
    x[j] = xj + side * h;
    f1 = eval(x);
    x[j] = xj + side * 2 * h;
    f2 = eval(x);
    probe.gradient = side * (-3 * f + 4 * f1 - f2) / (2 * h);
    probe.curvature = (f - 2 * f1 + f2) / (h * h);
  }
  x[j] = xj;
  // Forward-difference interval: 2·sqrt(eps_A/|f''|), eps_A the rounding error of f
  // (Practical Optimization 8.6.1), kept between √eps·(1 + |x|) and the trial step.
  const double rounding = eps * (1 + std::abs(f));
  const double floor = std::sqrt(eps) * (1 + std::abs(xj));
  double interval =
      std::abs(probe.curvature) > 0 ? 2 * std::sqrt(rounding / std::abs(probe.curvature)) : h;
  probe.interval = std::clamp(interval, floor, std::max(floor, h));
  probe.curvature = std::abs(probe.curvature);
  return probe;
}

// The quasi-Newton iteration proper.
class QuasiNewton {
 public:
  QuasiNewton(Evaluator& eval, std::span<const double> lower, std::span<const double> upper,
              std::span<double> x, const MinimiserStart& start,
              const BoundedMinimiserOptions& options)
      : eval_(eval),
        lower_(lower),
        upper_(upper),
        n_(x.size()),
        x_(x.begin(), x.end()),
        f_(start.f),
        g_(start.gradient),
        h_(start.intervals),
        options_(options),
        states_(n_, variable_free) {
    const double eps = machine_eps();
    xtol_ = std::abs(options.xtol) < eps ? 10 * std::sqrt(eps) : options.xtol;
    hessian_from_factors(start.hessian_lower, start.hessian_diagonal);
  }

  // Runs to the end; returns the code.
  int run(int& iterations);
  const std::vector<double>& x() const { return x_; }
  double f() const { return f_; }
  const std::vector<double>& gradient() const { return g_; }
  const std::vector<double>& intervals() const { return h_; }
  const std::vector<int>& states() const { return states_; }
  double xtol() const { return xtol_; }
  // L·D·Lᵀ of the current approximation (the diagonal when it is not positive definite).
  void factors(std::vector<double>& lower, std::vector<double>& diagonal) const;

 private:
  double& b(std::size_t i, std::size_t j) { return hessian_[i * n_ + j]; }
  double b(std::size_t i, std::size_t j) const { return hessian_[i * n_ + j]; }
  void hessian_from_factors(const std::vector<double>& lower, const std::vector<double>& diagonal);
  void reset_hessian();
  void update_states();
  std::vector<std::size_t> free_variables() const;
  bool solve_direction(const std::vector<std::size_t>& free, std::vector<double>& p) const;
  double line_search(const std::vector<double>& p, double d0, double alpha0, double alpha_max,
                     double& f_new);
  void compute_gradient(std::vector<double>& g);
  void bfgs_update(const std::vector<double>& s, const std::vector<double>& y);
  bool converged(double f_previous, const std::vector<double>& s) const;
  bool small_gradient() const;
  bool local_search_finds_lower();
  double free_gradient_norm() const;

  Evaluator& eval_;
  std::span<const double> lower_, upper_;
  std::size_t n_;
  std::vector<double> x_;
  double f_;
  std::vector<double> g_, h_;
  const BoundedMinimiserOptions& options_;
  std::vector<int> states_;
  std::vector<double> hessian_;
  double xtol_ = 0;
  bool central_ = false;
};

void QuasiNewton::hessian_from_factors(const std::vector<double>& lower,
                                       const std::vector<double>& diagonal) {
  // B = L·D·Lᵀ, L unit lower-triangular with its strict part packed by rows.
  hessian_.assign(n_ * n_, 0.0);
  std::vector<double> l(n_ * n_, 0.0);
  std::size_t k = 0;
  for (std::size_t i = 0; i < n_; ++i) {
    l[i * n_ + i] = 1;
    for (std::size_t j = 0; j < i; ++j, ++k) l[i * n_ + j] = k < lower.size() ? lower[k] : 0.0;
  }
  for (std::size_t i = 0; i < n_; ++i) {
    for (std::size_t j = 0; j < n_; ++j) {
      double sum = 0;
      for (std::size_t m = 0; m <= std::min(i, j); ++m) {
        sum += l[i * n_ + m] * (m < diagonal.size() ? diagonal[m] : 1.0) * l[j * n_ + m];
      }
      b(i, j) = sum;
    }
  }
}

void QuasiNewton::reset_hessian() {
  hessian_.assign(n_ * n_, 0.0);
  for (std::size_t i = 0; i < n_; ++i) b(i, i) = 1;
}

void QuasiNewton::factors(std::vector<double>& lower, std::vector<double>& diagonal) const {
  std::vector<double> l(n_ * n_, 0.0);
  diagonal.assign(n_, 0.0);
  bool positive = true;
  for (std::size_t j = 0; j < n_ && positive; ++j) {
    double d = b(j, j);
    for (std::size_t m = 0; m < j; ++m) d -= l[j * n_ + m] * l[j * n_ + m] * diagonal[m];
    if (!(d > 0)) positive = false;
    diagonal[j] = d;
    for (std::size_t i = j + 1; i < n_ && positive; ++i) {
      double v = b(i, j);
      for (std::size_t m = 0; m < j; ++m) v -= l[i * n_ + m] * l[j * n_ + m] * diagonal[m];
      l[i * n_ + j] = v / d;
    }
  }
  lower.assign(n_ > 1 ? n_ * (n_ - 1) / 2 : 0, 0.0);
  if (!positive) {
    for (std::size_t j = 0; j < n_; ++j) diagonal[j] = std::max(std::abs(b(j, j)), machine_eps());
    return;
  }
  std::size_t k = 0;
  for (std::size_t i = 0; i < n_; ++i) {
    for (std::size_t j = 0; j < i; ++j) lower[k++] = l[i * n_ + j];
  }
}

void QuasiNewton::update_states() {
  for (std::size_t j = 0; j < n_; ++j) {
    if (fixed(lower_, upper_, j)) {
      states_[j] = variable_fixed;
    } else if (x_[j] <= lower_[j] && g_[j] >= 0) {
      states_[j] = variable_at_lower;  // the gradient pushes it out of the box
    } else if (x_[j] >= upper_[j] && g_[j] <= 0) {
      states_[j] = variable_at_upper;
    } else {
      states_[j] = variable_free;  // inside, or released by the gradient's sign
    }
  }
}

std::vector<std::size_t> QuasiNewton::free_variables() const {
  std::vector<std::size_t> free;
  for (std::size_t j = 0; j < n_; ++j) {
    if (states_[j] == variable_free) free.push_back(j);
  }
  return free;
}

double QuasiNewton::free_gradient_norm() const {
  double sum = 0;
  for (std::size_t j = 0; j < n_; ++j) {
    if (states_[j] == variable_free) sum += g_[j] * g_[j];
  }
  return std::sqrt(sum);
}

// Solves B_FF p_F = −g_F by Cholesky; false when B_FF is not positive definite.
bool QuasiNewton::solve_direction(const std::vector<std::size_t>& free,
                                  std::vector<double>& p) const {
  const std::size_t m = free.size();
  std::vector<double> c(m * m, 0.0);
  for (std::size_t i = 0; i < m; ++i) {
    for (std::size_t j = 0; j <= i; ++j) {
      double sum = b(free[i], free[j]);
      for (std::size_t k = 0; k < j; ++k) sum -= c[i * m + k] * c[j * m + k];
      if (i == j) {
        if (!(sum > 0)) return false;
        c[i * m + i] = std::sqrt(sum);
      } else {
        c[i * m + j] = sum / c[j * m + j];
      }
    }
  }
  std::vector<double> y(m);
  for (std::size_t i = 0; i < m; ++i) {
    double sum = -g_[free[i]];
    for (std::size_t k = 0; k < i; ++k) sum -= c[i * m + k] * y[k];
    y[i] = sum / c[i * m + i];
  }
  p.assign(n_, 0.0);
  for (std::size_t ii = m; ii-- > 0;) {
    double sum = y[ii];
    for (std::size_t k = ii + 1; k < m; ++k) sum -= c[k * m + ii] * p[free[k]];
    p[free[ii]] = sum / c[ii * m + ii];
  }
  return true;
}

// Step-length search on φ(α) = f(x + αp) from function values: each trial is judged by the
// quadratic through φ(0), φ'(0) and φ(α); a trial with sufficient decrease whose estimated
// slope is within eta of the initial one ends the search, a trial still going down is
// extended (up to alpha_max), an overshoot or too little decrease is cut back by the
// quadratic's minimum (safeguarded to [0.1α, 0.5α] or [0.1α, 0.9α]). Returns the best α
// found (0 when no trial was lower) and its value.
double QuasiNewton::line_search(const std::vector<double>& p, double d0, double alpha0,
                                double alpha_max, double& f_new) {
  const double f0 = f_;
  double p_norm = 0;
  for (double v : p) p_norm += v * v;
  p_norm = std::sqrt(p_norm);
  double x_norm = 0;
  for (double v : x_) x_norm += v * v;
  const double shortest = xtol_ * (1 + std::sqrt(x_norm)) / std::max(p_norm, 1e-300);
  double best_alpha = 0, best_f = f0;
  double alpha = std::min(alpha0, alpha_max);
  std::vector<double> trial(n_);
  const int most_trials = 30;
  for (int k = 0; k < most_trials && alpha > 0; ++k) {
    for (std::size_t j = 0; j < n_; ++j) {
      trial[j] = std::clamp(x_[j] + alpha * p[j], lower_[j], upper_[j]);
    }
    const double fa = eval_(trial);
    if (fa < best_f) {
      best_f = fa;
      best_alpha = alpha;
    }
    const double c = (fa - f0 - d0 * alpha) / (alpha * alpha);
    double next = 0;
    if (fa <= f0 + 1e-4 * alpha * d0) {
      const double slope = d0 + 2 * c * alpha;
      if (std::abs(slope) <= -options_.eta * d0 && options_.eta > 0) break;
      if (slope < 0) {
        if (alpha >= alpha_max * (1 - 1e-12)) break;  // stopped at a bound or the step bound
        if (best_alpha != alpha) break;               // going further did not help
        next = c > 0 ? std::min(-d0 / (2 * c), 4 * alpha) : 4 * alpha;
        next = std::min(std::max(next, 1.5 * alpha), alpha_max);
      } else {
        if (best_alpha != alpha && best_alpha > 0) break;
        next = std::clamp(-d0 / (2 * c), 0.1 * alpha, 0.9 * alpha);
      }
    } else {
      if (best_alpha > 0) break;  // an earlier, shorter trial was good
      next = c > 0 ? std::clamp(-d0 / (2 * c), 0.1 * alpha, 0.5 * alpha) : 0.5 * alpha;
    }
    if (std::abs(next - alpha) < shortest || next < shortest) break;
    alpha = next;
  }
  f_new = best_f;
  return best_alpha;
}

void QuasiNewton::compute_gradient(std::vector<double>& g) {
  const double eps = machine_eps();
  std::vector<double> xc = x_;
  g.assign(n_, 0.0);
  for (std::size_t j = 0; j < n_; ++j) {
    if (fixed(lower_, upper_, j)) continue;
    const double xj = x_[j];
    if (!central_) {
      double h = h_[j];
      if (xj + h > upper_[j]) h = -h;  // backward at the upper bound
      xc[j] = std::clamp(xj + h, lower_[j], upper_[j]);
      const double step = xc[j] - xj;
      const double f1 = eval_(xc);
      g[j] = step != 0 ? (f1 - f_) / step : 0.0;
    } else {
      // Central interval: the forward one scaled by eps^(−1/6), the balance for a truncation
      // error of order h² (Practical Optimization 8.6.2).
      double h = std::min(h_[j] * std::pow(eps, -1.0 / 6.0), 0.25 * (upper_[j] - lower_[j]));
      if (xj + h <= upper_[j] && xj - h >= lower_[j]) {
        xc[j] = xj + h;
        const double f1 = eval_(xc);
        xc[j] = xj - h;
        const double f2 = eval_(xc);
        g[j] = (f1 - f2) / (2 * h);
      } else {
        const double side = xj + 2 * h <= upper_[j] ? 1.0 : -1.0;
        xc[j] = xj + side * h;
        const double f1 = eval_(xc);
        xc[j] = xj + side * 2 * h;
        const double f2 = eval_(xc);
        g[j] = side * (-3 * f_ + 4 * f1 - f2) / (2 * h);
      }
    }
    xc[j] = xj;
  }
}

void QuasiNewton::bfgs_update(const std::vector<double>& s, const std::vector<double>& y) {
  double sy = 0, ss = 0, yy = 0;
  std::vector<double> bs(n_, 0.0);
  for (std::size_t i = 0; i < n_; ++i) {
    sy += s[i] * y[i];
    ss += s[i] * s[i];
    yy += y[i] * y[i];
    for (std::size_t j = 0; j < n_; ++j) bs[i] += b(i, j) * s[j];
  }
  double sbs = 0;
  for (std::size_t i = 0; i < n_; ++i) sbs += s[i] * bs[i];
  // The update keeps B positive definite only when yᵀs > 0; a step along which the gradient
  // estimate hardly changed is skipped.
  if (!(sy > std::sqrt(machine_eps()) * std::sqrt(ss * yy)) || !(sbs > 0)) return;
  for (std::size_t i = 0; i < n_; ++i) {
    for (std::size_t j = 0; j < n_; ++j) b(i, j) += y[i] * y[j] / sy - bs[i] * bs[j] / sbs;
  }
}

// Termination tests U1–U3 of Practical Optimization 8.2.3 with τ_F = xtol², on the free
// variables.
bool QuasiNewton::converged(double f_previous, const std::vector<double>& s) const {
  const double tau = std::max(xtol_ * xtol_, machine_eps());
  double s_norm = 0, x_norm = 0;
  for (std::size_t j = 0; j < n_; ++j) {
    s_norm += s[j] * s[j];
    x_norm += x_[j] * x_[j];
  }
  const double g_norm = free_gradient_norm();
  const bool small_change = f_previous - f_ <= tau * (1 + std::abs(f_));
  const bool small_step = std::sqrt(s_norm) <= std::sqrt(tau) * (1 + std::sqrt(x_norm));
  const bool stalled =
      options_.relative_stall > 0 && f_previous - f_ <= options_.relative_stall * std::abs(f_);
  return (small_change && small_step && small_gradient()) ||
         g_norm < machine_eps() * (1 + std::abs(f_)) || stalled;
}

bool QuasiNewton::small_gradient() const {
  const double tau = std::max(xtol_ * xtol_, machine_eps());
  return free_gradient_norm() <= std::cbrt(tau) * (1 + std::abs(f_));
}

// Probes x_j ± δ along every free variable (δ = 10·interval, at least √xtol·(1 + |x_j|)); on
// a lower value (by more than the stall fraction) moves there and returns true.
bool QuasiNewton::local_search_finds_lower() {
  std::vector<double> trial = x_;
  // With a stall fraction, a point has to be lower by more than it to count.
  double best_f = f_ - options_.relative_stall * std::abs(f_);
  std::vector<double> best_x;
  for (std::size_t j = 0; j < n_; ++j) {
    if (fixed(lower_, upper_, j)) continue;
    const double delta = std::max(10 * h_[j], std::sqrt(xtol_) * (1 + std::abs(x_[j])));
    for (double side : {1.0, -1.0}) {
      const double xj = std::clamp(x_[j] + side * delta, lower_[j], upper_[j]);
      if (xj == x_[j]) continue;
      trial[j] = xj;
      const double value = eval_(trial);
      if (value < best_f) {
        best_f = value;
        best_x = trial;
      }
      trial[j] = x_[j];
    }
  }
  if (best_x.empty()) return false;
  x_ = best_x;
  f_ = best_f;
  return true;
}

int QuasiNewton::run(int& iterations) {
  int confirmations = 0;
  bool first = true;
  for (;;) {
    // The iteration cap: past it the evaluation limit is lowered so that its test ends the run.
    if (options_.iteration_cap >= 0 && iterations > options_.iteration_cap) {
      eval_.set_limit(eval_.count() - 1);
    }
    if (eval_.count() > eval_.limit()) return minimiser_evaluation_limit;
    update_states();
    if (options_.print_interval > 0 && options_.monitor &&
        iterations % options_.print_interval == 0) {
      options_.monitor({iterations, eval_.count(), f_, x_, g_});
    }
    std::vector<std::size_t> free = free_variables();
    if (free.empty()) return minimiser_converged;
    if (free_gradient_norm() < machine_eps() * (1 + std::abs(f_))) {
      if (options_.local_search && confirmations < 5 && local_search_finds_lower()) {
        ++confirmations;
        compute_gradient(g_);
        continue;
      }
      return minimiser_converged;
    }
    std::vector<double> p;
    if (!solve_direction(free, p)) {
      reset_hessian();
      solve_direction(free, p);
    }
    // A variable released at its bound whose step still points out of the box stays held.
    for (bool pruned = true; pruned && free.size() > 1;) {
      pruned = false;
      for (std::size_t k = 0; k < free.size(); ++k) {
        const std::size_t j = free[k];
        if ((x_[j] >= upper_[j] && p[j] > 0) || (x_[j] <= lower_[j] && p[j] < 0)) {
          states_[j] = x_[j] >= upper_[j] ? variable_at_upper : variable_at_lower;
          free.erase(free.begin() + static_cast<std::ptrdiff_t>(k));
          pruned = true;
          break;
        }
      }
      if (pruned && !solve_direction(free, p)) {
        reset_hessian();
        solve_direction(free, p);
      }
    }
    double d0 = 0;
    for (std::size_t j : free) d0 += g_[j] * p[j];
    if (!(d0 < 0)) {
      reset_hessian();
      solve_direction(free, p);
      d0 = 0;
      for (std::size_t j : free) d0 += g_[j] * p[j];
    }
    // Longest step: the nearest bound along p and the step bound.
    double p_norm = 0;
    for (double v : p) p_norm += v * v;
    p_norm = std::sqrt(p_norm);
    double alpha_max = options_.step_bound / p_norm;
    for (std::size_t j : free) {
      if (p[j] > 0) alpha_max = std::min(alpha_max, (upper_[j] - x_[j]) / p[j]);
      if (p[j] < 0) alpha_max = std::min(alpha_max, (lower_[j] - x_[j]) / p[j]);
    }
    double alpha0 = 1;
    if (first && !std::isnan(options_.estimated_minimum) && options_.estimated_minimum < f_) {
      alpha0 = std::min(1.0, -2 * (f_ - options_.estimated_minimum) / d0);
    }
    first = false;
    double f_new = f_;
    ++iterations;
    const double alpha = alpha_max > 0 ? line_search(p, d0, alpha0, alpha_max, f_new) : 0.0;
    if (alpha <= 0) {
      if (!central_) {  // the forward-difference gradient may be too rough: refine it
        central_ = true;
        compute_gradient(g_);
        continue;
      }
      if (options_.local_search && confirmations < 5 && local_search_finds_lower()) {
        ++confirmations;
        compute_gradient(g_);
        continue;
      }
      // No lower point along the direction and none nearby: a minimum when the gradient is
      // within the accuracy the differences can give.
      if (small_gradient()) return minimiser_converged;
      return minimiser_ended_short;
    }
    std::vector<double> s(n_), x_old = x_;
    for (std::size_t j = 0; j < n_; ++j) {
      x_[j] = std::clamp(x_old[j] + alpha * p[j], lower_[j], upper_[j]);
      // A step cut at a bound lands on it exactly, so that the variable is held next time.
      const double near = 1e-12 * (1 + std::abs(x_[j]));
      if (p[j] > 0 && upper_[j] - x_[j] <= near) x_[j] = upper_[j];
      if (p[j] < 0 && x_[j] - lower_[j] <= near) x_[j] = lower_[j];
      s[j] = x_[j] - x_old[j];
    }
    const double f_previous = f_;
    f_ = f_new;
    std::vector<double> g_new;
    compute_gradient(g_new);
    std::vector<double> y(n_);
    for (std::size_t j = 0; j < n_; ++j) y[j] = g_new[j] - g_[j];
    g_ = g_new;
    bfgs_update(s, y);
    update_states();
    if (!central_ && free_gradient_norm() <= 10 *
                                                 std::cbrt(std::max(xtol_ * xtol_, machine_eps())) *
                                                 (1 + std::abs(f_))) {
      central_ = true;  // near the end forward differences are no longer accurate enough
      compute_gradient(g_);
      update_states();
    }
    if (converged(f_previous, s)) {
      if (options_.local_search && confirmations < 5 && local_search_finds_lower()) {
        ++confirmations;
        compute_gradient(g_);
        continue;
      }
      return minimiser_converged;
    }
  }
}

}  // namespace

MinimiserStart estimate_intervals(const BoundedObjective& objective, std::span<const double> lower,
                                  std::span<const double> upper, std::span<double> x,
                                  int& evaluations) {
  const std::size_t n = x.size();
  for (std::size_t j = 0; j < n; ++j) x[j] = std::clamp(x[j], lower[j], upper[j]);
  Evaluator eval(objective, lower, upper, std::numeric_limits<int>::max());
  std::vector<double> point(x.begin(), x.end());
  MinimiserStart start;
  start.f = eval(point);
  start.intervals.assign(n, 0.0);
  start.gradient.assign(n, 0.0);
  start.hessian_diagonal.assign(n, 1.0);
  start.hessian_lower.assign(n > 1 ? n * (n - 1) / 2 : 0, 0.0);
  for (std::size_t j = 0; j < n; ++j) {
    if (fixed(lower, upper, j)) {
      start.intervals[j] = std::sqrt(machine_eps()) * (1 + std::abs(x[j]));
      continue;
    }
    const Probe probe = probe_variable(eval, point, j, start.f, lower[j], upper[j]);
    start.intervals[j] = probe.interval;
    start.gradient[j] = probe.gradient;
    start.hessian_diagonal[j] = probe.curvature;
  }
  evaluations += eval.count();
  return start;
}

void accept_start_hessian(MinimiserStart& start) {
  const double eps = machine_eps();
  const std::size_t n = start.hessian_diagonal.size();
  const double bound = 0.01 / (std::sqrt(static_cast<double>(n)) * eps);
  bool acceptable = n > 0;
  double dmin = 0, dmax = 0;
  for (std::size_t j = 0; j < n; ++j) {
    const double d = start.hessian_diagonal[j];
    if (!(d >= eps)) acceptable = false;
    dmin = j == 0 ? d : std::min(dmin, d);
    dmax = j == 0 ? d : std::max(dmax, d);
  }
  if (!(acceptable && (dmin > 1 || dmax <= dmin * bound))) {
    std::fill(start.hessian_diagonal.begin(), start.hessian_diagonal.end(), 1.0);
  }
  std::fill(start.hessian_lower.begin(), start.hessian_lower.end(), 0.0);
}

BoundedMinimiserResult run_quasi_newton(const BoundedObjective& objective,
                                        std::span<const double> lower,
                                        std::span<const double> upper, std::span<double> x,
                                        const MinimiserStart& start,
                                        const BoundedMinimiserOptions& options) {
  Evaluator eval(objective, lower, upper, options.max_evaluations);
  BoundedMinimiserResult result;
  QuasiNewton iteration(eval, lower, upper, x, start, options);
  try {
    result.code = iteration.run(result.iterations);
  } catch (const EvaluationLimit&) {
    result.code = minimiser_evaluation_limit;
  }
  // The lowest point seen (also one of a line search or a gradient probe that the iteration
  // did not move to).
  std::vector<double> best = iteration.x();
  result.f = iteration.f();
  if (eval.has_best() && eval.best_f() < result.f) {
    best = eval.best_x();
    result.f = eval.best_f();
  }
  std::copy(best.begin(), best.end(), x.begin());
  result.evaluations = eval.count();
  result.max_evaluations = eval.limit();
  result.states = iteration.states();
  result.end.f = result.f;
  result.end.intervals = iteration.intervals();
  result.end.gradient = iteration.gradient();
  iteration.factors(result.end.hessian_lower, result.end.hessian_diagonal);
  return result;
}

BoundedMinimiserResult minimise_bounded(const BoundedObjective& objective,
                                        std::span<const double> lower,
                                        std::span<const double> upper, std::span<double> x,
                                        const BoundedMinimiserOptions& options) {
  int evaluations = 0;
  MinimiserStart start = estimate_intervals(objective, lower, upper, x, evaluations);
  accept_start_hessian(start);
  BoundedMinimiserOptions inner = options;
  inner.max_evaluations = std::max(0, options.max_evaluations - evaluations);
  BoundedMinimiserResult result = run_quasi_newton(objective, lower, upper, x, start, inner);
  if (start.f < result.f) {  // only when the iteration could not evaluate at all
    result.f = start.f;
  }
  result.evaluations += evaluations;
  result.max_evaluations += evaluations;
  return result;
}

}  // namespace pelmo
