// Factorials, Bessel functions, eigenvalues and simple statistics. bessjy follows Numerical
// Recipes (2nd edition) step for step; the gamma-function terms of Temme's series come from the
// library's Chebyshev evaluation (gamcheb).
#include "util_numerics.hpp"

#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include "num/chebyshev.hpp"  // for gamcheb
#include "num/eigen.hpp"      // for f02rsm1
#include "num/gamma.hpp"      // for s14lgam
#include "util_die.hpp"       // for util_die_message, util_assert

namespace pelmo::fastshape {
namespace {

// Computes factorials, Bessel functions, eigenvalues, statistics and integrals. Most of the work
// is in bessjy: bessel_j and spherical_bessel answer arguments near zero themselves and pass the
// rest to it, and bessel_j_array repeats bessel_j. The deviations build on the matching means. The
// factorial table is the only state kept between calls. Bad arguments and failed convergence in
// bessjy, and failed size checks, end in a thrown Failure, not in a return code.
constexpr int factorial_table_size = 50;
constexpr double double_epsilon = 2.220446e-16;

// The process-wide factorial table: entry k - 1 = k!, filled once at first use.
const std::array<double, factorial_table_size>& factorial_table() {
  static const std::array<double, factorial_table_size> table = [] {
    std::array<double, factorial_table_size> t{};
    for (int k = 1; k <= factorial_table_size; ++k) t[k - 1] = k;
    // The running product needs ascending k, since each entry uses the finished one before it: for
    // k = 4, 4 * 6 = 24.
    for (int k = 2; k <= factorial_table_size; ++k) t[k - 1] *= t[k - 2];
    return t;
  }();
  return table;
}

constexpr double bessjy_eps = 1.0e-10;
constexpr double bessjy_fpmin = 1.0e-30;
constexpr int bessjy_maxit = 10000;
constexpr double bessjy_xmin = 2.0;
constexpr double pi = std::numbers::pi;

}  // namespace

double factorial(int n) {
  if (n == 0) return 1.0;
  if (n < 0) return 0.0;
  if (n <= factorial_table_size) return factorial_table()[n - 1];
  int status = 0;
  // Uses n! = Gamma(n + 1) through its logarithm; from n = 171 the result exceeds the range of a
  // double and becomes infinity.
  return std::exp(s14lgam(n + 1.0, status));
}

bessel_values bessjy(double x, double xnu) {
  if (x <= 0.0 || xnu < 0.0) util_die_message("bad arguments in bessjy");
  // nl is the number of whole steps from xnu down to xmu. Below x = 2 it puts xmu in [-0.5, 0.5),
  // as Temme's series needs: xnu = 2.7 gives nl = 3, xmu = -0.3. Otherwise it brings xmu below the
  // turning point: xnu = 10, x = 3 gives nl = 8, xmu = 2.
  const int nl = x < bessjy_xmin ? static_cast<int>(xnu + 0.5)
                                 : std::max(0, static_cast<int>(xnu - x + 1.5));
  const double xmu = xnu - nl;
  const double xmu2 = xmu * xmu;
  const double xi = 1.0 / x;
  const double xi2 = 2.0 * xi;
  const double w = xi2 / pi;
  // CF1: J'_nu / J_nu by the modified Lentz method; isign follows the sign of the denominators.
  int isign = 1;
  double h = xnu * xi;
  // For xnu = 0 h would be zero, and c, which starts as h, is used as a divisor in the loop.
  if (h < bessjy_fpmin) h = bessjy_fpmin;
  double b = xi2 * xnu;
  double d = 0.0;
  double c = h;
  int i = 1;
  for (; i <= bessjy_maxit; ++i) {
    b += xi2;
    d = b - d;
    if (std::fabs(d) < bessjy_fpmin) d = bessjy_fpmin;
    c = b - 1.0 / c;
    if (std::fabs(c) < bessjy_fpmin) c = bessjy_fpmin;
    d = 1.0 / d;
    const double del = c * d;
    h = del * h;
    if (d < 0.0) isign = -isign;
    if (std::fabs(del - 1.0) < bessjy_eps) break;
  }
  // The counter passes the limit only when the loop ended without its break, which is why i is
  // declared outside it.
  if (i > bessjy_maxit) util_die_message("x too large in bessjy; try asymptotic expansion");
  // Downward recurrence from nu to mu = nu - nl, unnormalised.
  double rjl = isign * bessjy_fpmin;
  double rjpl = h * rjl;
  const double rjl1 = rjl;
  const double rjp1 = rjpl;
  double fact = xnu * xi;
  for (int l = nl; l >= 1; --l) {
    const double rjtemp = fact * rjl + rjpl;
    // fact must drop by 1/x between the two formulas: the first uses the order before the step,
    // the second the order after it.
    fact -= xi;
    rjpl = fact * rjtemp - rjl;
    rjl = rjtemp;
  }
  if (rjl == 0.0) rjl = bessjy_eps;
  const double f = rjpl / rjl;
  double rjmu = 0, rymu = 0, rymup = 0, ry1 = 0;
  if (x < bessjy_xmin) {
    // Temme's series for Y_mu and Y_mu+1.
    const double x2 = 0.5 * x;
    const double pimu = pi * xmu;
    // Near zero the quotient would be 0/0, so its limit 1 is used; fact2 and fact3 do the same.
    fact = std::fabs(pimu) < bessjy_eps ? 1.0 : pimu / std::sin(pimu);
    d = -std::log(x2);
    double e = xmu * d;
    const double fact2 = std::fabs(e) < bessjy_eps ? 1.0 : std::sinh(e) / e;
    double gam1 = 0, gam2 = 0, gampl = 0, gammi = 0;
    gamcheb(xmu, gam1, gam2, gampl, gammi);
    double ff = 2.0 / pi * fact * (gam1 * std::cosh(e) + gam2 * fact2 * d);
    e = std::exp(e);
    double p = e / (gampl * pi);
    double q = 1.0 / (e * pi * gammi);
    const double pimu2 = 0.5 * pimu;
    const double fact3 = std::fabs(pimu2) < bessjy_eps ? 1.0 : std::sin(pimu2) / pimu2;
    const double r = pi * pimu2 * fact3 * fact3;
    c = 1.0;
    d = -x2 * x2;
    double sum = ff + r * q;
    double sum1 = p;
    for (i = 1; i <= bessjy_maxit; ++i) {
      // ff needs p and q of the previous term, so it is updated before they are divided.
      ff = (i * ff + p + q) / (i * static_cast<double>(i) - xmu2);
      c *= d / i;
      p /= i - xmu;
      q /= i + xmu;
      const double del = c * (ff + r * q);
      sum += del;
      const double del1 = c * p - i * del;
      sum1 += del1;
      if (std::fabs(del) < (1.0 + std::fabs(sum)) * bessjy_eps) break;
    }
    if (i > bessjy_maxit) util_die_message("bessy series failed to converge");
    rymu = -sum;
    ry1 = -sum1 * xi2;
    rymup = xmu * xi * rymu - ry1;
    // The Wronskian J Y' - Y J' = 2 / (pi x) = w, with J' = f J, gives J at xmu.
    rjmu = w / (rymup - f * rymu);
  } else {
    // CF2: p + iq by Steed's method.
    double a = 0.25 - xmu2;
    double p = -0.5 * xi;
    double q = 1.0;
    const double br = 2.0 * x;
    double bi = 2.0;
    fact = a * xi / (p * p + q * q);
    double cr = br + q * fact;
    double ci = bi + p * fact;
    double den = br * br + bi * bi;
    double dr = br / den;
    double di = -bi / den;
    double dlr = cr * dr - ci * di;
    double dli = cr * di + ci * dr;
    // temp holds the new p because q still needs the old one.
    double temp = p * dlr - q * dli;
    q = p * dli + q * dlr;
    p = temp;
    for (i = 2; i <= bessjy_maxit; ++i) {
      a += 2 * (i - 1);
      bi += 2.0;
      dr = a * dr + br;
      di = a * di + bi;
      if (std::fabs(dr) + std::fabs(di) < bessjy_fpmin) dr = bessjy_fpmin;
      fact = a / (cr * cr + ci * ci);
      cr = br + cr * fact;
      ci = bi - ci * fact;
      if (std::fabs(cr) + std::fabs(ci) < bessjy_fpmin) cr = bessjy_fpmin;
      den = dr * dr + di * di;
      dr /= den;
      di /= -den;
      dlr = cr * dr - ci * di;
      dli = cr * di + ci * dr;
      temp = p * dlr - q * dli;
      q = p * dli + q * dlr;
      p = temp;
      if (std::fabs(dlr - 1.0) + std::fabs(dli) < bessjy_eps) break;
    }
    if (i > bessjy_maxit) util_die_message("cf2 failed in bessjy");
    const double gam = (p - f) / q;
    rjmu = std::sqrt(w / ((p - f) * gam + q));
    // The square root gives the size only; the sign comes from the downward recurrence.
    rjmu = std::copysign(rjmu, rjl);
    rymu = rjmu * gam;
    rymup = rymu * (p + q / gam);
    ry1 = xmu * xi * rymu - rymup;
  }
  // The ratio of true to unnormalised J at xmu also scales the pair saved at xnu.
  fact = rjmu / rjl;
  bessel_values result;
  result.j = rjl1 * fact;
  result.jp = rjp1 * fact;
  // Y is carried upward, the stable direction for it, from orders xmu and xmu + 1 to xnu and xnu +
  // 1.
  for (i = 1; i <= nl; ++i) {
    const double rytemp = (xmu + i) * xi2 * ry1 - rymu;
    rymu = ry1;
    ry1 = rytemp;
  }
  result.y = rymu;
  result.yp = xnu * xi * rymu - ry1;
  return result;
}

double bessel_j(double nu, double x) {
  // bessjy refuses x = 0, so the limit is given here; a negative x of larger size still stops the
  // run.
  if (std::fabs(x) < double_epsilon) return nu == 0.0 ? 1.0 : 0.0;
  return bessjy(x, nu).j;
}

void bessel_j_array(double nu, std::span<const double> x, std::span<double> result) {
  util_assert(result.size() >= x.size(), "bessel_j_array: output array size mismatch");
  for (std::size_t i = 0; i < x.size(); ++i) result[i] = bessel_j(nu, x[i]);
}

double spherical_bessel(int l, double x) {
  if (std::fabs(x) < double_epsilon) return l == 0 ? 1.0 : 0.0;
  return std::sqrt(pi / (2.0 * x)) * bessjy(x, l + 0.5).j;
}

void eigenvalues(std::span<const double> matrix, std::span<double> values) {
  const std::size_t n = values.size();
  util_assert(matrix.size() == n * n, "eigenvalues: input array size mismatch");
  util_assert(n > 0, "eigenvalues: output array size mismatch");
  // The solver works on a copy, so the caller's matrix stays unchanged.
  std::vector<double> copy(matrix.begin(), matrix.end());
  std::vector<double> work(n);
  int ifail = 0;
  const int order = static_cast<int>(n);
  f02rsm1(copy, values, work, order, order, ifail);
  util_assert(ifail == 0, "eigenvalues: computation failed");
}

double mean(std::span<const double> x) {
  double sum = 0;
  for (double v : x) sum += v;
  // x must not be empty, since 0.0 / 0 gives NaN.
  return sum / static_cast<double>(x.size());
}

double weighted_mean(std::span<const double> x, std::span<const double> w) {
  double sum = 0, weight = 0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    sum += x[i] * w[i];
    weight += w[i];
  }
  return sum / weight;
}

double std_dev(std::span<const double> x) {
  if (x.size() < 2) return 0.0;
  const double m = mean(x);
  double sum = 0;
  for (double v : x) sum += (v - m) * (v - m);
  return std::sqrt(sum / static_cast<double>(x.size() - 1));
}

double weighted_std_dev(std::span<const double> x, std::span<const double> w) {
  if (x.size() < 2) return 0.0;
  const double m = weighted_mean(x, w);
  double sum = 0;
  for (std::size_t i = 0; i < x.size(); ++i) sum += (x[i] - m) * (x[i] - m) * w[i];
  // The divisor is the count less one, not the sum of weights, so doubling all weights keeps the
  // mean but raises the result by sqrt(2).
  return std::sqrt(sum / static_cast<double>(x.size() - 1));
}

double trapezoid(int n, std::span<const double> x, std::span<const double> y) {
  double sum = 0;
  // n counts points, not intervals. For x = 0, 1, 3 and y = 2, 4, 6 the sum is 3 + 10 = 13;
  // descending x turns the sign.
  for (int i = 1; i < n; ++i) sum += (x[i] - x[i - 1]) * (y[i - 1] + y[i]) / 2;
  return sum;
}

float trapezoid(int n, std::span<const float> x, std::span<const float> y) {
  float sum = 0;
  for (int i = 1; i < n; ++i) sum += (x[i] - x[i - 1]) * (y[i - 1] + y[i]) / 2;
  return sum;
}

}  // namespace pelmo::fastshape
