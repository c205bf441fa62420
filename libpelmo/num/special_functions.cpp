// The normal quantile keeps the interface, limits and messages of AS 241 (PPND16) but is
// computed from the C++ library's erf and erfc: a starting value of Abramowitz and Stegun
// 26.2.23 (error below 4.5e-4) refined by Halley steps, on erf near the centre (so that small
// quantiles keep their relative accuracy) and on erfc in the tails. The binomial coefficient is
// the suite's product form; plgndr is Numerical Recipes PLGNDR.
#include "num/special_functions.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "num/machine_constants.hpp"
#include "num/numeric_messages.hpp"
#include "sys/failure.hpp"

namespace pelmo {

namespace {

constexpr double inv_sqrt2 = 0.7071067811865475244;
constexpr double inv_sqrt_2pi = 0.3989422804014326779;

// Quantile of the lower tail probability p in (0, 0.5], by erfc.
double lower_tail_quantile(double p) {
  const double t = std::sqrt(-2.0 * std::log(p));
  double z = -(t - (2.515517 + t * (0.802853 + t * 0.010328)) /
                       (1.0 + t * (1.432788 + t * (0.189269 + t * 0.001308))));
  for (int i = 0; i < 4; ++i) {
    const double density = inv_sqrt_2pi * std::exp(-0.5 * z * z);
    if (density == 0.0) break;
    const double f = 0.5 * std::erfc(-z * inv_sqrt2) - p;
    const double step = f / density;
    z -= step / (1.0 + 0.5 * z * step);  // Halley
  }
  return z;
}

// Quantile of p = 1/2 + q for |q| <= 0.425, by erf.
double central_quantile(double q) {
  double z = q * std::sqrt(2.0 * std::numbers::pi);  // Phi'(0) = 1/sqrt(2 pi)
  if (std::fabs(q) > 0.1) {
    z = q < 0 ? lower_tail_quantile(0.5 + q) : -lower_tail_quantile(0.5 - q);
  }
  for (int i = 0; i < 4; ++i) {
    const double density = inv_sqrt_2pi * std::exp(-0.5 * z * z);
    const double f = 0.5 * std::erf(z * inv_sqrt2) - q;
    const double step = f / density;
    z -= step / (1.0 + 0.5 * z * step);
  }
  return z;
}

}  // namespace

double s15ind(double p, int& status) {
  static const double big = std::sqrt(x02rmdc(safe_large_code));
  status = 0;
  if (p <= 0.0) {
    detail::print_message_lines({"S15IND ---E- Probability value .LE. zero."});
    status = -1;
    return -big;
  }
  if (p >= 1.0) {
    detail::print_message_lines({"S15IND ---E- Probability value .GE. 1.0."});
    status = -1;
    return big;
  }
  const double q = p - 0.5;
  if (std::fabs(q) <= 0.425) return central_quantile(q);
  return q < 0.0 ? lower_tail_quantile(p) : -lower_tail_quantile(1.0 - p);
}

double s03noc(int m, int n, int& status) {
  static const double rmin = x02rmdc(smallest_normalized_code);
  static const double rmax = x02rmdc(largest_number_code);
  static const int imax = x02imdc(12);
  status = 0;
  if (m < n || m < 0 || n < 0) {
    detail::print_message_lines(
        {"S03NOC ---E- For C(m,n) must be  m >= n, m > 0, n > 0:",
         "             m = " + std::to_string(m) + ", n = " + std::to_string(n)});
    status = -1;
    return 0.0;
  }
  const int k = std::min(n, m - n);
  if (k == 0) return 1.0;
  if (k == 1) return m;
  const double a = m - k;
  double c = a + 1.0;
  for (int i = 2; i <= k; ++i) {
    if (i / (c * a) < rmin) {
      detail::print_message_lines({"S03NOC --E- Float-point overflow for C(" + std::to_string(m) +
                                   "," + std::to_string(n) + ")"});
      status = -3;
      return rmax;
    }
    c += c * a / i;
  }
  if (c > imax) status = -2;
  return c;
}

double plgndr(int l, int m, double x) {
  if (m < 0 || m > l || std::fabs(x) > 1.0) fail(" PLGNDR --E-: bad arguments ");
  double pmm = 1.0;
  if (m > 0) {
    const double somx2 = std::sqrt((1.0 - x) * (1.0 + x));
    double fact = 1.0;
    for (int i = 1; i <= m; ++i) {
      pmm *= -fact * somx2;
      fact += 2.0;
    }
  }
  if (l == m) return pmm;
  double pmmp1 = x * (2 * m + 1) * pmm;
  if (l == m + 1) return pmmp1;
  double pll = 0.0;
  for (int ll = m + 2; ll <= l; ++ll) {
    pll = (x * (2 * ll - 1) * pmmp1 - (ll + m - 1) * pmm) / (ll - m);
    pmm = pmmp1;
    pmmp1 = pll;
  }
  return pll;
}

}  // namespace pelmo
