// J1 and Y1 keep the argument limits, statuses and messages of SPECFUN CALJY1 and take their
// values from the C++ library's cyl_bessel_j and cyl_neumann in place of CALJY1's rational
// sets; bessj0 and bessj1 are the single-interval rational fits of Numerical Recipes with its
// published coefficients, which the distance-distribution transform was tuned with.
#include "num/bessel.hpp"

#include <cmath>
#include <cstddef>
#include <numbers>

#include "num/machine_constants.hpp"
#include "num/numeric_messages.hpp"

namespace pelmo {

namespace {

struct BesselLimits {
  double safe_large = x02rmdc(safe_large_code);
  double largest_argument = 1.0 / std::sqrt(x02rmdc(precision_code));
  double smallest_argument = std::sqrt(x02rmdc(precision_code)) / x02imdc(1);
};

constexpr double two_over_pi = 2.0 / std::numbers::pi;

}  // namespace

double s17j1y1(double x, int type, int& status) {
  static const BesselLimits lim;
  status = 0;
  if (type != bessel_j1 && type != bessel_y1) {
    detail::print_message_lines(
        {"S17J1Y1 --E- Wrong Bessel type specified, must be 0 (J1) or 1 (Y1)."});
    status = -2;
    return 0.0;
  }
  const double ax = std::fabs(x);
  if (type == bessel_y1 && (x <= 0.0 || (x < 0.5 && ax * lim.safe_large < two_over_pi))) {
    status = -1;
    return -lim.safe_large;
  }
  if (ax <= lim.smallest_argument) return type == bessel_j1 ? 0.5 * x : -two_over_pi / ax;
  if (ax > lim.largest_argument) {
    detail::print_message_lines({"S17J1Y1 --W- Loss of accuracy because X is too big."});
    status = 1;
    return 0.0;
  }
  if (type == bessel_y1) return std::cyl_neumann(1.0, ax);
  const double j1 = std::cyl_bessel_j(1.0, ax);
  return x < 0.0 ? -j1 : j1;
}

namespace {

// c[0] + c[1] y + c[2] y^2 + ... by Horner's rule.
template <std::size_t N>
double horner(const double (&c)[N], double y) {
  double sum = 0.0;
  for (std::size_t k = N; k-- > 0;) sum = sum * y + c[k];
  return sum;
}

// The asymptotic form sqrt(2/(pi |x|)) (cos(z) P - (8/|x|) sin(z) Q) with z = |x| - phase.
template <std::size_t N>
double bessel_asymptotic(double ax, double phase, const double (&p)[N], const double (&q)[N]) {
  const double z = 8.0 / ax;
  const double y = z * z;
  const double xx = ax - phase;
  return std::sqrt(0.636619772 / ax) *
         (std::cos(xx) * horner(p, y) - z * std::sin(xx) * horner(q, y));
}

}  // namespace

double bessj0(double x) {
  static constexpr double r[] = {57568490574.0, -13362590354.0, 651619640.7,
                                 -11214424.18,  77392.33017,    -184.9052456};
  static constexpr double s[] = {57568490411.0, 1029532985.0, 9494680.718,
                                 59272.64853,   267.8532712,  1.0};
  static constexpr double p[] = {1.0, -0.1098628627e-2, 0.2734510407e-4, -0.2073370639e-5,
                                 0.2093887211e-6};
  static constexpr double q[] = {-0.1562499995e-1, 0.1430488765e-3, -0.6911147651e-5,
                                 0.7621095161e-6, -0.934935152e-7};
  const double ax = std::fabs(x);
  if (ax < 8.0) return horner(r, x * x) / horner(s, x * x);
  return bessel_asymptotic(ax, 0.785398164, p, q);
}

double bessj1(double x) {
  static constexpr double r[] = {72362614232.0, -7895059235.0, 242396853.1,
                                 -2972611.439,  15704.48260,   -30.16036606};
  static constexpr double s[] = {144725228442.0, 2300535178.0, 18583304.74,
                                 99447.43394,    376.9991397,  1.0};
  static constexpr double p[] = {1.0, 0.183105e-2, -0.3516396496e-4, 0.2457520174e-5,
                                 -0.240337019e-6};
  static constexpr double q[] = {0.04687499995, -0.2002690873e-3, 0.8449199096e-5, -0.88228987e-6,
                                 0.105787412e-6};
  const double ax = std::fabs(x);
  if (ax < 8.0) return x * horner(r, x * x) / horner(s, x * x);
  const double ans = bessel_asymptotic(ax, 2.356194491, p, q);
  return x < 0.0 ? -ans : ans;
}

// Abramowitz and Stegun, Handbook of Mathematical Functions (1964), 9.4.4: x^-1 J1(x) as a
// polynomial in (x/3)^2 (|ε| < 1.3e-8), and 9.4.6: x^1/2 J1(x) = f1 cos θ1 with f1 and θ1 − x
// polynomials in 3/x (|ε| < 4e-8 and 9e-8), the coefficients as the Handbook prints them.
double j1_abramowitz_stegun(double x) {
  static constexpr double near_zero[] = {0.5,         -0.56249985, 0.21093573, -0.03954289,
                                         0.00443319, -0.00031761, 0.00001109};
  static constexpr double modulus[] = {0.79788456,  0.00000156,  0.01659667, 0.00017105,
                                       -0.00249511, 0.00113653, -0.00020033};
  static constexpr double phase[] = {-2.35619449, 0.12499612, 0.00005650, -0.00637879,
                                     0.00074348,  0.00079824, -0.00029166};
  const double ax = std::fabs(x);
  if (ax <= 3.0) {
    const double t = x / 3.0;
    return x * horner(near_zero, t * t);
  }
  const double u = 3.0 / ax;
  const double j1 = horner(modulus, u) * std::cos(ax + horner(phase, u)) / std::sqrt(ax);
  return x < 0.0 ? -j1 : j1;
}

double sinxx(double x) {
  if (std::fabs(x) > 0.01) return std::sin(x) / x;
  const double x2 = x * x;
  return 1.0 - x2 / 6.0 + x2 * x2 / 120.0;
}

}  // namespace pelmo
