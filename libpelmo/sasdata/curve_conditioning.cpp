// Curve conditioning: sorting and merging, linear and spline resampling (end slopes of the
// spline from the quadratics through the three end points), joining of successive points, the
// χ comparison of two curves, and the error estimate of a curve without errors (moving-window
// cubic fits of ln I, Wald-Wolfowitz runs test of the residuals, 3 % errors otherwise).
#include "sasdata/curve_conditioning.hpp"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <string>
#include <vector>

#include "num/dense.hpp"              // for f01norm2
#include "num/incomplete_gamma.hpp"   // for gammq
#include "num/interpolation.hpp"      // for spline, splint, max_spline_knots
#include "num/machine_constants.hpp"  // for x02rmdc
#include "num/polynomial_fit.hpp"     // for seriescoef, polyval, dispers, polcoe
#include "num/sorting.hpp"            // for sort2, sort3, hunt
#include "num/statistical_tests.hpp"  // for g02wald1
#include "sys/failure.hpp"            // for fail
#include "sys/format.hpp"             // for write_formatted
#include "sys/messages.hpp"           // for i05mes
#include "sys/units.hpp"              // for console_output_unit, write_line

namespace pelmo {

namespace {

// The machine precision, asked for once (the merge threshold's floor).
double machine_precision() {
  static const double eps = x02rmdc(precision_code);
  return eps;
}

// The mean of a run whose sum is given. Values near the largest double make the sum overflow;
// the mean is then taken again from the values divided by the count, which cannot.
double run_mean(std::span<const double> run, double sum) {
  const double m = static_cast<double>(run.size());
  if (std::isfinite(sum)) return sum / m;
  double scaled = 0;
  for (const double v : run) scaled += v / m;
  return scaled;
}

// sqrt(Σσ²)/m of a run whose Σσ² is given. Above about 1e154 the squares overflow; the error
// is then the norm, scaled against overflow, of σ/m (which stays below the largest σ).
double run_error(std::span<const double> sigma, double sum_var) {
  const double m = static_cast<double>(sigma.size());
  if (std::isfinite(sum_var)) return std::sqrt(sum_var) / m;
  std::vector<double> shares(sigma.begin(), sigma.end());
  for (double& e : shares) e /= m;
  return f01norm2(shares, static_cast<int>(shares.size()));
}

// One point standing for a run of points: the means of s and I, and σ = sqrt(Σσ²)/m.
struct JoinedPoint {
  double s = 0, intensity = 0, sigma = 0;
};

// The points first..first + m − 1 joined into one (σ left 0 without errors), the sums taken
// point by point.
JoinedPoint join_run(std::span<const double> s, std::span<const double> intensity,
                     std::span<const double> sigma, int first, int m, bool with_errors) {
  const auto run = [first, m](std::span<const double> v) {
    return v.subspan(static_cast<std::size_t>(first), static_cast<std::size_t>(m));
  };
  double sum_s = 0, sum_i = 0, sum_var = 0;
  for (int k = first; k < first + m; ++k) {
    sum_s += s[k];
    sum_i += intensity[k];
    if (with_errors) sum_var += sigma[k] * sigma[k];
  }
  JoinedPoint joined{run_mean(run(s), sum_s), run_mean(run(intensity), sum_i), 0};
  if (with_errors) joined.sigma = run_error(run(sigma), sum_var);
  return joined;
}

// Merges runs of points closer than the threshold into their means, in place; the arrays are
// sorted by s. Returns the new count.
int merge_close_points(std::span<double> s, std::span<double> intensity, std::span<double> sigma,
                       int n, bool with_errors, double threshold) {
  int out = 0;  // index of the point being written
  int i = 0;
  while (i < n) {
    const double group_start = s[i];
    int j = i + 1;
    while (j < n && s[j] < group_start + threshold) ++j;
    const int m = j - i;
    if (m == 1) {
      s[out] = s[i];
      intensity[out] = intensity[i];
      if (with_errors) sigma[out] = sigma[i];
    } else {
      const JoinedPoint joined = join_run(s, intensity, sigma, i, m, with_errors);
      s[out] = joined.s;
      intensity[out] = joined.intensity;
      if (with_errors) sigma[out] = joined.sigma;
    }
    ++out;
    i = j;
  }
  return out;
}

// The cubic of one smoothing window: x_j normalised as t_j = (x_j − x_c)/(x_last − x_first),
// fitted with weights 1/σ² over the window of half-width k centred at the 0-based point c.
struct WindowFit {
  std::vector<double> t;
  std::array<double, 4> coef{};
  std::array<double, 16> cov{};

  WindowFit(int k) : t(static_cast<std::size_t>(2 * k + 1)) {}
  void fit(int k, int c, std::span<const double> x, std::span<const double> y,
           std::span<const double> sigma_y) {
    const double width = x[c + k] - x[c - k];
    for (int j = -k; j <= k; ++j) t[static_cast<std::size_t>(j + k)] = (x[c + j] - x[c]) / width;
    seriescoef(k, c, t, y, sigma_y, coef, cov);
  }
  // Value and deviation of the cubic at the window's j-th point (0-based).
  void put(int j, int point, std::span<double> ys, std::span<double> es) const {
    const double tj = t[static_cast<std::size_t>(j)];
    ys[point] = polyval(tj, coef);
    es[point] = dispers(tj, cov);
  }
};

// The accepted abscissa range: the table's span widened by 1 % on both sides.
struct Range {
  double low = 0, high = 0;
  bool contains(double v) const { return v >= low && v <= high; }
};

Range accepted_range(std::span<const double> x, int n) {
  const double margin = 0.01 * (x[n - 1] - x[0]);
  return {x[0] - margin, x[n - 1] + margin};
}

// True when every s is below the next one (also for fewer than two points).
bool strictly_ascending(std::span<const double> s) {
  return std::adjacent_find(s.begin(), s.end(), [](double a, double b) { return !(a < b); }) ==
         s.end();
}

// Slope at x0 of the quadratic through three points.
double end_slope(std::span<const double> x3, std::span<const double> y3, double x0) {
  std::array<double, 3> cof{};
  polcoe(x3, y3, 3, cof);
  return cof[1] + 2 * cof[2] * x0;
}

}  // namespace

bool smoerr(int n, int k, std::span<const double> x, std::span<const double> y,
            std::span<const double> sigma_y, std::span<double> ys, std::span<double> es) {
  if (k > smoerr_max_neighbours) {
    k = smoerr_max_neighbours;
    i05mes("SMOERR -W- Number of neighbours reduced to 256");
  }
  if (k < 1 || n < 2 * k + 1) {
    // Shorter than one window: nothing to fit (the windows would reach past the arrays).
    std::copy_n(y.begin(), std::max(n, 0), ys.begin());
    std::copy_n(sigma_y.begin(), std::max(n, 0), es.begin());
    return false;
  }
  WindowFit window(k);
  window.fit(k, k, x, y, sigma_y);
  for (int j = 0; j <= k; ++j) window.put(j, j, ys, es);
  for (int c = k + 1; c < n - k; ++c) {
    window.fit(k, c, x, y, sigma_y);
    window.put(k, c, ys, es);
  }
  // The last points take the last fitted window at their own t.
  const int last_centre = std::max(k, n - k - 1);
  for (int point = n - k; point < n; ++point) window.put(point - last_centre + k, point, ys, es);
  return true;
}

ErrestWindows errest_windows(int n) {
  ErrestWindows w;
  w.k1 = std::min({n / 2 - 1, 51, std::max(2, static_cast<int>(std::sqrt(n)))});
  w.k2 = std::max(2, w.k1 / 2);
  return w;
}

double errest(int n, std::span<const double> s, std::span<const double> intensity,
              std::span<double> sigma) {
  auto three_percent = [&] {
    for (int i = 0; i < n; ++i) sigma[i] = std::abs(0.03 * intensity[i]) + 1.0e-20;
    return errest_fallback;
  };
  // Below 5 points the windows do not fit: the 3 % errors of the non-random case.
  if (n < errest_min_points) return three_percent();
  const ErrestWindows w = errest_windows(n);
  const std::size_t count = static_cast<std::size_t>(n);
  std::vector<double> y(count), ones(count, 1.0), ys1(count), d1(count), ys2(count), d2(count);
  for (std::size_t i = 0; i < count; ++i) y[i] = std::log(std::abs(intensity[i]) + 1.0e-20);
  smoerr(n, w.k1, s, y, ones, ys1, d1);
  smoerr(n, w.k2, s, ys1, d1, ys2, d2);
  std::vector<double> residual(count);
  for (std::size_t i = 0; i < count; ++i) residual[i] = std::exp(ys2[i]) - intensity[i];
  double statistic = 0, lower = 0, upper = 0;
  int status = 0;
  if (!g02wald1(residual, 0.01, statistic, lower, upper, status)) return three_percent();
  for (double& r : residual) r = std::abs(r);
  smoerr(n, w.k1, s, residual, ones, ys1, d1);
  double sum_var = 0, sum_i2 = 0;
  for (std::size_t i = 0; i < count; ++i) {
    sigma[i] = std::abs(ys1[i]) + 1.0e-20;
    sum_var += sigma[i] * sigma[i];
    sum_i2 += intensity[i] * intensity[i];
  }
  write_line(console_output_unit, " ERREST ----- Errors estimated by polynimial smoothing");
  return sum_var / sum_i2;
}

void sortmer(std::span<double> s, std::span<double> intensity, std::span<double> sigma, int& n,
             int columns, double tol, int mode, int& status) {
  if (mode != sort_by_s && mode != sort_and_merge) return;
  status = 0;
  if (n == 0) {
    status = sortmer_no_lines;
    i05mes("SORTMER --E- Zero number of output data lines");
    return;
  }
  if (columns == 0) {
    status = sortmer_no_columns;
    i05mes("SORTMER --E- Zero number of output data columns");
    return;
  }
  if (n < 2) return;
  const std::size_t count = static_cast<std::size_t>(n);
  const bool with_errors = columns >= 3;
  // Curve files are nearly always written in ascending s: one pass that finds them so saves
  // the heap sort, which took a sixth of the curve desk's Merge. Only a strictly ascending s
  // is left alone, where the sort would return every point in its place; equal s (whose
  // companions the heap sort may exchange) and NaN still go through it.
  if (!strictly_ascending(s.first(count))) {
    if (with_errors) {
      sort3(s.first(count), intensity.first(count), sigma.first(count));
    } else {
      sort2(s.first(count), intensity.first(count));
    }
  }
  if (mode == sort_by_s) return;
  const double eps = machine_precision();
  const double threshold =
      std::max(tol * (s[n - 1] - s[0]), eps * std::max(std::abs(s[0]), std::abs(s[n - 1])));
  n = merge_close_points(s, intensity, sigma, n, with_errors, threshold);
}

void regrid(int n, std::span<const double> x, std::span<const double> y, int m,
            std::span<const double> xn, std::span<double> yn) {
  assert(n >= 1);
  const Range range = accepted_range(x, n);
  const std::span<const double> table = x.first(static_cast<std::size_t>(n));
  bool warned = false;
  int j = 1;  // 1-based interval start, kept from point to point within the call
  for (int i = 0; i < m; ++i) {
    if (!range.contains(xn[i])) {
      yn[i] = 0;
      if (!warned) write_line(console_output_unit, " REGRID ---W- Out of abscissa range.");
      warned = true;
      continue;
    }
    if (n == 1) {  // a single point: its value (the range is that point alone)
      yn[i] = y[0];
      continue;
    }
    hunt(table, xn[i], j);
    j = std::clamp(j, 1, n - 1);
    const int a = j - 1;  // 0-based
    yn[i] = y[a] + (xn[i] - x[a]) * (y[a + 1] - y[a]) / (x[a + 1] - x[a]);
  }
}

void respline(int n, std::span<const double> x, std::span<const double> y, int m,
              std::span<const double> xn, std::span<double> yn) {
  if (n > max_spline_knots) fail(" Respline -E- # knots exceeds 500");
  assert(n >= 3);
  const double yp1 = end_slope(x.first(3), y.first(3), x[0]);
  const double ypn = end_slope(x.subspan(static_cast<std::size_t>(n - 3), 3),
                               y.subspan(static_cast<std::size_t>(n - 3), 3), x[n - 1]);
  std::vector<double> y2(static_cast<std::size_t>(n));
  spline(x, y, n, yp1, ypn, y2);
  const Range range = accepted_range(x, n);
  bool warned = false;
  for (int i = 0; i < m; ++i) {
    if (!range.contains(xn[i])) {
      yn[i] = 0;
      if (!warned) write_line(console_output_unit, " RESPLINE --W- Out of abscissa range.");
      warned = true;
      continue;
    }
    splint(x, y, y2, n, xn[i], yn[i]);
  }
}

void joipts(int n, std::span<const double> s, std::span<const double> intensity,
            std::span<const double> sigma, int nmax, int& nout, std::span<double> so,
            std::span<double> io, std::span<double> sigma_o) {
  assert(nmax > 0);
  const int b = (n - 1) / nmax + 1;
  if (b <= 1) {
    std::copy_n(s.begin(), n, so.begin());
    std::copy_n(intensity.begin(), n, io.begin());
    std::copy_n(sigma.begin(), n, sigma_o.begin());
    nout = n;
    return;
  }
  write_formatted(console_output_unit, "( 1x, i4, A )", {b, " successive data points joined"});
  nout = (n + b - 1) / b;
  for (int g = 0; g < nout; ++g) {
    const int first = g * b;
    const int last = std::min(first + b, n);
    const JoinedPoint joined = join_run(s, intensity, sigma, first, last - first, true);
    so[g] = joined.s;
    io[g] = joined.intensity;
    sigma_o[g] = joined.sigma;
  }
}

void chicmp(int n, std::span<const double> y1, std::span<const double> sigma1,
            std::span<const double> y2, std::span<const double> sigma2, double& chi,
            double& probability) {
  int k = 0;
  double chi2 = 0;
  for (int i = 0; i < n; ++i) {
    const double variance = sigma1[i] * sigma1[i] + sigma2[i] * sigma2[i];
    if (variance == 0) continue;
    const double d = y1[i] - y2[i];
    chi2 += d * d / variance;
    ++k;
  }
  if (k > 1) {
    probability = gammq(0.5 * k, 0.5 * chi2);
    chi = std::sqrt(chi2 / (k - 1));
  } else {
    chi = -1;
    probability = -1;
  }
}

}  // namespace pelmo
