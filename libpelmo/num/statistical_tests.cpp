// The suite's runs test (its choice between the exact test and the normal and Beta
// approximations, and its critical numbers, are kept as the curve conditioning relies on them)
// and Numerical Recipes FIT in double precision.
#include "num/statistical_tests.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "num/incomplete_beta.hpp"
#include "num/incomplete_gamma.hpp"
#include "num/machine_constants.hpp"
#include "num/numeric_messages.hpp"
#include "num/special_functions.hpp"

namespace pelmo {

// Uses the arithmetic mean of y as the dividing level and leaves the counting and testing to
// g02wald2. With fewer than 20 points it returns true and leaves statistic, lower and upper
// untouched, so status has to be read before any of them.
bool g02wald1(std::span<const double> y, double alpha, double& statistic, double& lower,
              double& upper, int& status) {
  status = runs_test_made;
  if (y.size() <= 19) {
    detail::print_message_lines({" G02WALD1 -E- Number of data points less than 20."});
    status = runs_too_few_points;
    return true;
  }
  double mean = 0.0;
  for (double v : y) mean += v;
  mean /= static_cast<double>(y.size());
  return g02wald2(y, mean, alpha, statistic, lower, upper, status);
}

// Returns true when the statistic lies strictly between lower and upper. The scale of all three
// depends on the branch taken (run counts, normal deviates or Beta fractions), so they can be
// compared with each other but not between calls.
bool g02wald2(std::span<const double> y, double level, double alpha, double& statistic,
              double& lower, double& upper, int& status) {
  status = runs_test_made;
  const int n = static_cast<int>(y.size());
  if (n < 20) {
    detail::print_message_lines({" G02WALD2 -E- Number of data points less than 20."});
    status = runs_too_few_points;
    statistic = x02rmdc(safe_large_code);
    lower = upper = 0.0;
    return false;
  }
  if (alpha <= 0.0 || alpha >= 1.0) {
    detail::print_message_lines({" G02WALD2 -E- Wrong significance level specified: " +
                                     detail::message_number(alpha, 1, 5, 32, true),
                                 "              Must be in the range (0,1)."});
    status = runs_bad_significance;
    statistic = lower = upper = -1.0;
    return false;
  }
  // Groups and runs: a value equal to the level counts in the upper group but continues the
  // current run (the first value alone joins the lower group when it equals the level).
  int lower_count = y[0] <= level ? 1 : 0;
  double side = y[0] <= level ? 1.0 : -1.0;
  int runs = 1;
  // A run ends only when a value lies strictly on the other side of the level. With level 0 the
  // values -1, 0, 2, -3 give runs = 3 and lower_count = 2: the 0 extends the first run yet is
  // counted in the upper group.
  for (int i = 1; i < n; ++i) {
    if (y[i] < level) ++lower_count;
    if ((level - y[i]) * side < 0.0) {
      ++runs;
      side = -side;
    }
  }
  const int n1 = std::min(lower_count, n - lower_count);
  const int n2 = std::max(lower_count, n - lower_count);
  const double total = n1 + n2;
  const double j = 2.0 * n1 * n2;
  // This exit also keeps r = runs - 2 at 1 or more in the Beta branch below.
  if (n1 <= 1 || runs <= 2) {
    statistic = 1.0;
    lower = upper = 0.0;
    status = runs_too_few_to_test;
    return false;
  }
  // The test is two-sided, so each tail gets half of alpha.
  const double a = 0.5 * alpha;
  const double ratio = static_cast<double>(n1) / n2;
  if (n2 <= 50 || ratio <= 0.05) {
    int low, high;
    g01wald(n1, n2, a, low, high);
    statistic = runs;
    lower = low;
    upper = high;
  } else if (ratio > 0.2) {
    // Under randomness the number of runs has mean 1 + j/total and this standard deviation. For n1
    // = n2 = 60, j is 7200, the mean 61 and sd about 5.45.
    const double sd = std::sqrt(j * (j - total) / (total * total * (total - 1.0)));
    statistic = (runs - 1.0 - j / total) / sd;
    int inner;
    // Runs are whole numbers, so the normal limits are widened by half a run, expressed in units
    // of sd.
    lower = s15ind(a, inner) - 0.5 / sd;
    upper = s15ind(1.0 - a, inner) + 0.5 / sd;
  } else {
    // Reached for n2 above 50 and a ratio above 0.05 up to 0.2, such as 10 against 100. Here the
    // observed runs enter through the bounds, by way of r and m, and not through the statistic.
    statistic = 1.0 - j / (total * (total - 1.0));
    const double r = runs - 2.0;
    const double m = (total - 1.0) * (j - total) / (n1 * (n1 - 1.0) + n2 * (n2 - 1.0)) - r;
    int inner;
    lower = s14ibeta(a, r, m + 1.0, inner);
    upper = 1.0 - s14ibeta(a, m, r + 1.0, inner);
  }
  status = runs_test_made;
  return lower < statistic && statistic < upper;
}

// Sums the exact distribution of the number of runs upwards from 2. lower becomes the first count
// whose cumulative probability reaches alpha, upper the count before the first one that exceeds 1
// - alpha. Groups of 2 and 4 have probabilities 2/15, 4/15, 6/15 and 3/15 for 2 to 5 runs, so
// alpha = 0.1 gives lower = 2 and upper = 4.
void g01wald(int n1, int n2, double alpha, int& lower, int& upper) {
  const int m1 = std::min(n1, n2);
  const int m2 = std::max(n1, n2);
  const int rmax = m2 - 1 > m1 ? 2 * m1 + 1 : 2 * m1;
  lower = 1;
  upper = rmax;
  if (rmax < 2) return;
  int inner;  // the statuses of s03noc are not passed on
  const double c = 1.0 / s03noc(m1 + m2, m1, inner);
  double cumulative = 0.0;
  bool lower_found = false;
  for (int r = 2; r <= rmax; ++r) {
    int k;
    double f;
    if (r % 2 == 0) {
      k = r / 2;
      f = 2.0;
    } else {
      k = (r - 1) / 2;
      // An odd count gives one group k + 1 runs and the other k; adding both cases leaves the
      // even-count product times (m1 + m2)/k - 2.
      f = static_cast<double>(m1 + m2) / k - 2.0;
    }
    cumulative += f * s03noc(m1 - 1, k - 1, inner) * s03noc(m2 - 1, k - 1, inner) * c;
    if (!lower_found && cumulative >= alpha) {
      lower = r;
      lower_found = true;
    }
    if (cumulative > 1.0 - alpha) {
      upper = r - 1;
      return;
    }
  }
}

// Fits y = a + b x by least squares. sig is read only when mwt is nonzero. The x values must not
// all be equal, since st2, the divisor of the slope, is then zero.
int fit(std::span<const double> x, std::span<const double> y, int ndata,
        std::span<const double> sig, int mwt, double& a, double& b, double& siga, double& sigb,
        double& chi2, double& q) {
  constexpr double not_computable = std::numeric_limits<double>::quiet_NaN();
  double s = 0.0, sx = 0.0, sy = 0.0;
  for (int i = 0; i < ndata; ++i) {
    const double w = mwt != 0 ? 1.0 / (sig[i] * sig[i]) : 1.0;
    s += w;
    sx += x[i] * w;
    sy += y[i] * w;
  }
  const double sxoss = sx / s;
  double st2 = 0.0;
  b = 0.0;
  for (int i = 0; i < ndata; ++i) {
    const double root_w = mwt != 0 ? 1.0 / sig[i] : 1.0;
    // Measuring x from its weighted mean decouples the slope from the intercept, so b follows from
    // a single sum.
    const double t = (x[i] - sxoss) * root_w;
    st2 += t * t;
    b += t * y[i] * root_w;
  }
  b /= st2;
  a = (sy - sx * b) / s;
  siga = std::sqrt((1.0 + sx * sx / (s * st2)) / s);
  sigb = std::sqrt(1.0 / st2);
  chi2 = 0.0;
  for (int i = 0; i < ndata; ++i) {
    const double w = mwt != 0 ? 1.0 / (sig[i] * sig[i]) : 1.0;
    const double d = y[i] - a - b * x[i];
    chi2 += w * d * d;
  }
  if (ndata < 3) {
    // No degrees of freedom are left for a goodness of fit: the published routine divided by
    // ndata - 2 here (or asked gammq for a = 0).
    q = not_computable;
    // Weighted errors come from sig alone and stay valid here; unweighted ones need the residual
    // scatter, which two points cannot supply.
    if (mwt == 0) siga = sigb = not_computable;
    return fit_not_computable;
  }
  if (mwt != 0) {
    q = gammq(0.5 * (ndata - 2), 0.5 * chi2);
  } else {
    q = 1.0;
    // Without given errors the scatter about the line, chi2 over ndata - 2, serves as the variance
    // of each point and rescales the unit-weight errors; q = 1 then carries no information on the
    // fit.
    const double sigdat = std::sqrt(chi2 / (ndata - 2));
    siga *= sigdat;
    sigb *= sigdat;
  }
  return 0;
}

}  // namespace pelmo
