// The Gamma-function family. s14gam, s14lgcf, s14lbeta and s05ln1px follow SLATEC (DGAMMA,
// D9LGMC, DLBETA, DLNREL) on Chebyshev series recomputed for this library (chebyshev_tables);
// s14gam2 and the positive branch of s14lgam keep the argument limits and failures of SPECFUN
// GAMMA and ALGAMA but take their values from the C++ library's tgamma and lgamma, which are
// accurate to a few units in the last place and stand in for the rational approximations.
#include "num/gamma.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "num/chebyshev.hpp"
#include "num/chebyshev_tables.hpp"
#include "num/machine_constants.hpp"
#include "num/numeric_messages.hpp"

namespace pelmo {

namespace {

constexpr double ln_sqrt_two_pi = 0.9189385332046728;
// ln sqrt(pi/2), the constant of the reflected Stirling form.
constexpr double ln_sqrt_half_pi = 0.22579135264472744;

using detail::message_number;
using detail::print_message_lines;

struct SpecfunGammaLimits {
  double eps = x02rmdc(precision_code);
  double smallest = x02rmdc(smallest_normalized_code);
  double safe_large = x02rmdc(safe_large_code);
  double gamma_max = x02rmdc(gamma_max_code);
};

struct SlatecGammaLimits {
  double eps = x02rmdc(precision_code);
  int terms = c06ntos(detail::gamma_chebyshev_series(), 42, 0.1 * eps);
  double relative_precision = eps;  // threshold of the precision warning
  double gamma_min = x02rmdc(gamma_min_code);
  double gamma_max = x02rmdc(gamma_max_code);
  double safe_large = x02rmdc(safe_large_code);
  // The smallest reduced argument whose Gamma does not overflow.
  double smallest_reduced = std::exp(std::max(std::log(x02rmdc(smallest_normalized_code)),
                                              -std::log(x02rmdc(largest_number_code))) +
                                     0.01);
  int warning_digits = x02imdc(4) - 1;
};

struct StirlingLimits {
  double eps = x02rmdc(precision_code);
  double smallest = x02rmdc(smallest_normalized_code);
  double largest = x02rmdc(largest_number_code);
  double first_term = detail::stirling_chebyshev_series()[0];
  int terms = c06ntos(detail::stirling_chebyshev_series(), 15, eps* first_term);
  double big = 1.0 / std::sqrt(eps);
  double underflow = std::exp(std::min(std::log(largest / 12.0), -std::log(12.0 * smallest)));
};

struct LogGammaLimits {
  double eps = x02rmdc(precision_code);
  double relative_precision = std::sqrt(eps);
  double safe_large = x02rmdc(safe_large_code);
  double ln_safe_large = x02rmdc(ln_safe_large_code);
  double big = root_of_overflow();
  double zero_band = 1.0 / big;

  // The root of x (ln x - 1) = 0.99 * largest number.
  double root_of_overflow() const {
    const double target = 0.99 * x02rmdc(largest_number_code);
    double x = 0.001 * target;
    for (;;) {
      double next = target / (std::log(x) - 1.0);
      bool done = std::fabs(next / x) - 1.0 <= eps;
      x = next;
      if (done) return x;
    }
  }
};

struct LogOnePlusLimits {
  int terms =
      c06ntos(detail::log_one_plus_chebyshev_series(), 43, 0.1 * x02rmdc(rounding_precision_code));
  double near_minus_one = std::sqrt(x02rmdc(precision_code)) - 1.0;
};

// True when x < -0.5 lies so close to a negative integer that digits are lost.
bool near_negative_integer(double x, double relative_precision) {
  return x < -0.5 && std::fabs((x - std::trunc(x - 0.5)) / x) < relative_precision;
}

}  // namespace

double s14gam2(double x, int& status) {
  static const SpecfunGammaLimits lim;
  status = 0;
  double y = x;
  if (y <= 0.0) {
    double reduced = -x;
    double fraction = a01sum2(reduced, -std::trunc(reduced));
    if (fraction == 0.0) {
      print_message_lines(
          {"S14GAM2 --E- Arg. is too close to zero or neg. integer: " + message_number(x, 1, 3)});
      status = -2;
      return lim.safe_large;
    }
    y = reduced + 1.0;
  }
  if (y < lim.eps) {
    if (y < lim.smallest) {
      print_message_lines({"S14GAM2 --E- Arg. is too close to zero: " + message_number(x, 1, 3)});
      status = -3;
      return lim.safe_large;
    }
  } else if (y >= 12.0 && y > lim.gamma_max) {
    print_message_lines(
        {"S14GAM2 --E- Arg. is too large in magnitude: " + message_number(x, 1, 3)});
    status = -4;
    return lim.safe_large;
  }
  return std::tgamma(x);
}

double s14gam(double x, int& status) {
  static const SlatecGammaLimits lim;
  const auto& series = detail::gamma_chebyshev_series();
  status = 0;
  auto warn_precision = [&] {
    print_message_lines(
        {"S14GAM ---W- Loss of precision because the argument is too close",
         "             to a negative integer: " + message_number(x, 1, lim.warning_digits)});
    status = 1;
  };
  auto negative_integer = [&] {
    print_message_lines(
        {"S14GAM ---E- The argument is a negative integer: " + message_number(x, 1, 7)});
    status = -1;
    return lim.safe_large;
  };
  if (std::fabs(x) <= 10.0) {
    // Gamma(1 + y) of the reduced argument, then the recurrence up or down.
    int n = static_cast<int>(x);
    if (x < 0.0) --n;
    const double y = x - n;
    --n;
    double g = 0.9375 + c06cheb(2.0 * y - 1.0, series, lim.terms);
    if (n == 0) return g;
    if (n > 0) {
      for (int i = 1; i <= n; ++i) g *= y + i;
      return g;
    }
    n = -n;
    if (x == 0.0) {
      print_message_lines({"S14GAM ---E- The argument for the Gamma function can not be zero."});
      status = -2;
      return lim.safe_large;
    }
    if (x < 0.0 && x + (n - 2) == 0.0) return negative_integer();
    if (near_negative_integer(x, lim.relative_precision)) warn_precision();
    // A tiny negative x reduces to y near 1, yet 1/x overflows as well: test both (the
    // published routine tested y alone and returned an infinite value there).
    if (y < lim.smallest_reduced || std::fabs(x) < lim.smallest_reduced) {
      print_message_lines({"S14GAM ---E- The argument is near 0.0: " + message_number(x, 1, 7) +
                           ", Gamma overflows."});
      status = -3;
      return lim.safe_large;
    }
    for (int i = 1; i <= n; ++i) g /= x + (i - 1);
    return g;
  }
  if (x > lim.gamma_max) {
    print_message_lines({"S14GAM ---E- The argument is too big: " + message_number(x, 1, 7) +
                         ", Gamma overflows."});
    status = -4;
    return lim.safe_large;
  }
  if (x < lim.gamma_min) {
    print_message_lines({"S14GAM ---E- The argument is too small: " + message_number(x, 1, 7) +
                         ", Gamma underflows."});
    status = -4;
    return 0.0;
  }
  const double y = std::fabs(x);
  int inner = 0;
  double g = std::exp((y - 0.5) * std::log(y) - y + ln_sqrt_two_pi + s14lgcf(y, inner));
  if (x > 0.0) return g;
  if (near_negative_integer(x, lim.relative_precision)) warn_precision();
  const double sinpiy = std::sin(std::numbers::pi * y);
  if (sinpiy == 0.0) return negative_integer();
  return -std::numbers::pi / (y * sinpiy * g);
}

double s14lgcf(double x, int& status) {
  static const StirlingLimits lim;
  if (x < 10.0) {
    // Below its range the series has no meaning: an error status, where the suite left the
    // caller's status as it was and returned 0 as if it were a value.
    print_message_lines(
        {"S14LGCF --W- Arg = [ " + message_number(x, 1, 2, 16) + " ], must be .GE. 10.0"});
    status = -2;
    return 0.0;
  }
  if (x >= lim.underflow) {
    print_message_lines(
        {"S14LGCF --W- Arg = [ " + message_number(x, 1, 2, 16) + " ] leads to underflow."});
    status = -1;
    return lim.smallest;
  }
  if (x >= lim.big) return 1.0 / (12.0 * x);
  const double t = 10.0 / x;
  return c06cheb(2.0 * t * t - 1.0, detail::stirling_chebyshev_series(), lim.terms) / x;
}

double s14lgam(double x, int& status) {
  static const LogGammaLimits lim;
  status = 0;
  const double y = std::fabs(x);
  if (y > lim.big) {
    print_message_lines({"S14LGAM --E- Argument overflow: " + message_number(x, 1, 3)});
    status = -3;
    return lim.safe_large;
  }
  if (x >= -lim.zero_band && x <= lim.zero_band) {
    print_message_lines({"S14LGAM --E- Argument can not be zero."});
    status = -2;
    return lim.ln_safe_large;
  }
  if (x > lim.zero_band) return std::lgamma(y);
  const double fraction = y - std::trunc(y * (1.0 + lim.eps));
  auto negative_integer = [&] {
    print_message_lines(
        {"S14LGAM --E- Argument is a negative integer: " + message_number(x, 1, 3)});
    status = -1;
    return lim.ln_safe_large;
  };
  if (fraction == 0.0) return negative_integer();
  if (y <= 10.0) {
    // s14gam prints its own messages; its status is passed on.
    return std::log(std::fabs(s14gam(x, status)));
  }
  const double sinpiy = std::fabs(std::sin(std::numbers::pi * y));
  if (sinpiy < lim.zero_band) return negative_integer();
  int inner = 0;
  double result =
      ln_sqrt_half_pi + (x - 0.5) * std::log(y) - x - std::log(sinpiy) - s14lgcf(y, inner);
  if (near_negative_integer(x, lim.relative_precision)) {
    print_message_lines({"S14LGAM --W- Loss of precision, arg. too close to neg. integer: " +
                         message_number(x, 1, 3)});
    status = 1;
  }
  return result;
}

double s14lbeta(double a, double b, int& status) {
  const double p = std::min(a, b);
  const double q = std::max(a, b);
  if (p <= 0.0) {
    print_message_lines(
        {"S14LBETA -E- Both arguments for the function must be greater than zero."});
    status = -1;
    return 0.0;
  }
  int inner = 0;  // the statuses of the inner calls are not passed on
  if (p >= 10.0) {
    double corr = s14lgcf(p, inner) + s14lgcf(q, inner) - s14lgcf(p + q, inner);
    return -0.5 * std::log(q) + ln_sqrt_two_pi + corr + (p - 0.5) * std::log(p / (p + q)) +
           q * s05ln1px(-p / (p + q), inner);
  }
  if (q >= 10.0) {
    double corr = s14lgcf(q, inner) - s14lgcf(p + q, inner);
    return s14lgam(p, inner) + corr + p - p * std::log(p + q) +
           (q - 0.5) * s05ln1px(-p / (p + q), inner);
  }
  return std::log(s14gam(p, inner) * (s14gam(q, inner) / s14gam(p + q, inner)));
}

double s05ln1px(double x, int& status) {
  static const LogOnePlusLimits lim;
  status = 0;
  if (x <= -1.0) {
    // No finite logarithm: an error status, where the suite returned a warning status 1.
    status = -1;
  } else if (x < lim.near_minus_one) {
    status = 2;
  }
  if (std::fabs(x) <= 0.375) {
    return x * (1.0 - x * c06cheb(x / 0.375, detail::log_one_plus_chebyshev_series(), lim.terms));
  }
  return std::log(1.0 + x);
}

double gammln(double x) {
  static constexpr double cof[] = {76.18009172947146,  -86.50532032941677,    24.01409824083091,
                                   -1.231739572450155, 0.1208650973866179e-2, -0.5395239384953e-5};
  constexpr double stp = 2.5066282746310005;
  double y = x;
  double tmp = x + 5.5;
  tmp = (x + 0.5) * std::log(tmp) - tmp;
  double ser = 1.000000000190015;
  for (double c : cof) ser += c / ++y;
  return tmp + std::log(stp * ser / x);
}

}  // namespace pelmo
