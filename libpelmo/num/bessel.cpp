// J1 and Y1 keep the argument limits, statuses and messages of SPECFUN CALJY1 and take their
// values from the C++ library's cyl_bessel_j and cyl_neumann in place of CALJY1's rational
// sets; bessj0 and bessj1 are the single-interval rational fits of Numerical Recipes with its
// published coefficients, which the distance-distribution transform was tuned with.
#include "num/bessel.hpp"

#include <cmath>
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

double bessj0(double x) {
  const double ax = std::fabs(x);
  if (ax < 8.0) {
    const double y = x * x;
    const double ans1 =
        57568490574.0 +
        y * (-13362590354.0 +
             y * (651619640.7 + y * (-11214424.18 + y * (77392.33017 + y * (-184.9052456)))));
    const double ans2 =
        57568490411.0 +
        y * (1029532985.0 + y * (9494680.718 + y * (59272.64853 + y * (267.8532712 + y))));
    return ans1 / ans2;
  }
  const double z = 8.0 / ax;
  const double y = z * z;
  const double xx = ax - 0.785398164;
  const double p = 1.0 + y * (-0.1098628627e-2 +
                              y * (0.2734510407e-4 + y * (-0.2073370639e-5 + y * 0.2093887211e-6)));
  const double q =
      -0.1562499995e-1 +
      y * (0.1430488765e-3 + y * (-0.6911147651e-5 + y * (0.7621095161e-6 - y * 0.934935152e-7)));
  return std::sqrt(0.636619772 / ax) * (std::cos(xx) * p - z * std::sin(xx) * q);
}

double bessj1(double x) {
  const double ax = std::fabs(x);
  if (ax < 8.0) {
    const double y = x * x;
    const double ans1 =
        x * (72362614232.0 +
             y * (-7895059235.0 +
                  y * (242396853.1 + y * (-2972611.439 + y * (15704.48260 + y * (-30.16036606))))));
    const double ans2 =
        144725228442.0 +
        y * (2300535178.0 + y * (18583304.74 + y * (99447.43394 + y * (376.9991397 + y))));
    return ans1 / ans2;
  }
  const double z = 8.0 / ax;
  const double y = z * z;
  const double xx = ax - 2.356194491;
  const double p = 1.0 + y * (0.183105e-2 + y * (-0.3516396496e-4 +
                                                 y * (0.2457520174e-5 + y * (-0.240337019e-6))));
  const double q =
      0.04687499995 +
      y * (-0.2002690873e-3 + y * (0.8449199096e-5 + y * (-0.88228987e-6 + y * 0.105787412e-6)));
  const double ans = std::sqrt(0.636619772 / ax) * (std::cos(xx) * p - z * std::sin(xx) * q);
  return x < 0.0 ? -ans : ans;
}

double sinxx(double x) {
  if (std::fabs(x) > 0.01) return std::sin(x) / x;
  const double x2 = x * x;
  return 1.0 - x2 / 6.0 + x2 * x2 / 120.0;
}

}  // namespace pelmo
