// The Gamma family against closed forms and the C++ library's tgamma and lgamma, with the
// statuses, results and message lines of each failure; the Chebyshev tables are recomputed in
// double precision for their leading terms.
#include "num/gamma.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>

#include "console_capture.hpp"
#include "num/chebyshev.hpp"
#include "num/chebyshev_tables.hpp"
#include "num/machine_constants.hpp"

namespace pelmo {
namespace {

using testing::console_text_of;

// Falls back to the absolute error when the truth is zero, where the quotient would be undefined.
// The sign counts: a value of -truth gives |-1 - 1| = 2 and fails each tolerance used here.
double relative_error(double value, double truth) {
  return truth == 0.0 ? std::fabs(value) : std::fabs(value / truth - 1.0);
}

// The gamma and log-gamma routines share one table of points. A row's tolerance applies to s14gam
// and s14gam2, while s14lgam has its own bound inside the loop.
TEST(GammaFunctions, AgreeWithStandardLibrary) {
  const double sqrt_pi = std::sqrt(std::numbers::pi);
  struct Row {
    double x;
    double truth;
    double tolerance;
    const char* source;
  } rows[] = {
      {5.0, 24.0, 1e-15, "4!"},
      {0.5, sqrt_pi, 2e-15, "sqrt(pi)"},
      {1.5, 0.5 * sqrt_pi, 2e-15, "sqrt(pi)/2"},
      {-0.5, -2.0 * sqrt_pi, 2e-15, "-2 sqrt(pi)"},
      {-2.5, -8.0 / 15.0 * sqrt_pi, 4e-15, "reflection"},
      {1e-5, std::tgamma(1e-5), 1e-14, "tgamma"},
      {3.7, std::tgamma(3.7), 1e-14, "tgamma"},
      {9.99, std::tgamma(9.99), 1e-14, "tgamma"},
      {10.5, std::tgamma(10.5), 1e-13, "tgamma"},
      {33.3, std::tgamma(33.3), 1e-13, "tgamma"},
      {170.2, std::tgamma(170.2), 1e-12, "tgamma, large argument"},
      {-7.3, std::tgamma(-7.3), 1e-13, "tgamma"},
      {-15.7, std::tgamma(-15.7), 1e-13, "tgamma"},
      {-150.25, std::tgamma(-150.25), 1e-12, "tgamma"},
  };
  for (const Row& r : rows) {
    // Both start at 9, so reading 0 afterwards proves that the call wrote its status.
    int s1 = 9, s2 = 9;
    EXPECT_LT(relative_error(s14gam(r.x, s1), r.truth), r.tolerance) << r.x << " " << r.source;
    EXPECT_EQ(s1, 0) << r.x;
    EXPECT_LT(relative_error(s14gam2(r.x, s2), r.truth), r.tolerance) << r.x << " " << r.source;
    EXPECT_EQ(s2, 0) << r.x;
    // Of the rows only -0.5 skips the logarithm. For the other negative arguments the comparison
    // is with ln|Gamma|, since std::lgamma drops the sign.
    if (r.x > 0 || std::fabs(r.x) > 1.0) {
      int s3 = 9;
      // The bound is absolute while |ln Gamma| is below 1 and relative above it, because ln Gamma
      // passes through zero at 1 and 2. At 170.2 the value is about 702, so 7e-12 is allowed.
      EXPECT_NEAR(s14lgam(r.x, s3), std::lgamma(r.x),
                  1e-14 * std::max(1.0, std::fabs(std::lgamma(r.x))))
          << r.x;
      EXPECT_EQ(s3, 0) << r.x;
    }
  }
  // The sweep takes 162 points on both sides of 10. Rounding that builds up in x does no harm, as
  // routine and reference get the same x, and ASSERT ends the test at the first bad point.
  for (double x = 0.1; x < 60.0; x += 0.37) {
    int status;
    ASSERT_LT(relative_error(s14gam(x, status), std::tgamma(x)), 1e-13) << x;
    ASSERT_NEAR(s14lgam(x, status), std::lgamma(x),
                1e-14 * std::max(1.0, std::fabs(std::lgamma(x))));
    // gammln has no status argument and is held to a bound 20000 times wider than the one for
    // s14lgam.
    ASSERT_NEAR(gammln(x), std::lgamma(x), 2e-10 * std::max(1.0, std::fabs(std::lgamma(x))));
  }
  int status = 9;
  // Gamma(1) = Gamma(2) = 1, so the logarithm must be exactly zero, with no rounding left over.
  EXPECT_EQ(s14lgam(1.0, status), 0.0);
  EXPECT_EQ(s14lgam(2.0, status), 0.0);
  // Gamma(-2.5) is about -0.9453, so the magnitude is taken before the logarithm, giving about
  // -0.0562.
  EXPECT_NEAR(s14lgam(-2.5, status), std::log(std::fabs(s14gam(-2.5, status))), 1e-15);
  EXPECT_EQ(status, 0);
  // Below -10 the reflected Stirling form.
  EXPECT_NEAR(s14lgam(-20.3, status), std::lgamma(-20.3), 1e-13 * std::fabs(std::lgamma(-20.3)));
}

TEST(GammaFunctions, StirlingBetaAndLogOnePlus) {
  int status = 7;
  // The Stirling series sum B_2k / (2k (2k - 1) x^(2k - 1)), nine terms: below 1e-16
  // relative for x >= 10 (the direct difference of logarithms would cancel).
  auto stirling_series = [](double x) {
    const double c[] = {1.0 / 12,        -1.0 / 360, 1.0 / 1260,       -1.0 / 1680,     1.0 / 1188,
                        -691.0 / 360360, 1.0 / 156,  -3617.0 / 122400, 43867.0 / 244188};
    // The power starts at 1/x and loses two orders per term. At x = 10 the first two terms are
    // 8.33e-3 and -2.78e-6.
    double sum = 0.0, power = 1.0 / x;
    for (double ck : c) {
      sum += ck * power;
      power /= x * x;
    }
    return sum;
  };
  // 10 is the smallest argument s14lgcf accepts. The error has to be relative: at 1e9 the result
  // is only about 8.3e-11, and a fixed bound would say little about its digits.
  for (double x : {10.0, 12.5, 40.0, 1e3, 1e7, 1e9}) {
    EXPECT_LT(relative_error(s14lgcf(x, status), stirling_series(x)), 1e-14) << x;
  }
  EXPECT_EQ(status, 7);  // a successful call leaves it alone
  struct Row {
    double a, b;
  } rows[] = {{1, 1}, {0.5, 0.5}, {2.5, 7}, {3, 40}, {15, 20}, {0.1, 300}, {1e3, 2e3}};
  // The pairs cover both arguments below 10, one on each side and both above. For (1e3, 2e3) the
  // truth is near -1912 but comes from terms as large as 21016, so the scaled bound of about 4e-11
  // also has to absorb the rounding of the reference.
  for (const Row& r : rows) {
    double truth = std::lgamma(r.a) + std::lgamma(r.b) - std::lgamma(r.a + r.b);
    status = 5;
    EXPECT_NEAR(s14lbeta(r.a, r.b, status), truth, 2e-14 * std::max(1.0, std::fabs(truth)))
        << r.a << " " << r.b;
    EXPECT_EQ(status, 5);
  }
  EXPECT_EQ(s14lbeta(1, 1, status), 0.0);
  // ±0.375 are the ends of the range the Chebyshev table covers, and -0.9, 0.5 and 7 lie outside
  // it. The tiny arguments catch a routine that forms 1 + x first: for 1e-12 that alone costs a
  // relative error near 1e-4. Unlike s14lbeta, a successful s05ln1px writes status 0.
  for (double x : {-0.9, -0.375, -1e-9, 1e-12, 0.2, 0.375, 0.5, 7.0}) {
    EXPECT_LT(relative_error(s05ln1px(x, status), std::log1p(x)), 4e-16) << x;
    EXPECT_EQ(status, 0);
  }
}

TEST(GammaFunctions, FailuresAndMessages) {
  const double safe_large = x02rmdc(safe_large_code);
  // s14lgam returns this at its poles, but the larger safe_large when the logarithm itself
  // overflows: ln Gamma(1e306) is about 7e308, beyond the largest double.
  const double ln_safe_large = x02rmdc(ln_safe_large_code);
  struct Row {
    std::function<double(int&)> call;
    double result;
    int status;
    const char* text;
  } rows[] = {
      {[](int& s) { return s14gam2(-3.0, s); }, safe_large, -2,
       " S14GAM2 --E- Arg. is too close to zero or neg. integer: -3.000\n"},
      {[](int& s) { return s14gam2(1e-310, s); }, safe_large, -3,
       " S14GAM2 --E- Arg. is too close to zero: 0.0\n"},
      {[](int& s) { return s14gam2(200.0, s); }, safe_large, -4,
       " S14GAM2 --E- Arg. is too large in magnitude: 200.0\n"},
      {[](int& s) { return s14gam(-3.0, s); }, safe_large, -1,
       " S14GAM ---E- The argument is a negative integer: -3.0000000\n"},
      {[](int& s) { return s14gam(0.0, s); }, safe_large, -2,
       " S14GAM ---E- The argument for the Gamma function can not be zero.\n"},
      {[](int& s) { return s14gam(180.0, s); }, safe_large, -4,
       " S14GAM ---E- The argument is too big: 180.00000, Gamma overflows.\n"},
      {[](int& s) { return s14gam(-180.5, s); }, 0.0, -4,
       " S14GAM ---E- The argument is too small: -180.50000, Gamma underflows.\n"},
      {[](int& s) { return s14gam(-1e-309, s); }, safe_large, -3,
       " S14GAM ---E- The argument is near 0.0: 0.0, Gamma overflows.\n"},
      {[](int& s) { return s14lgam(0.0, s); }, ln_safe_large, -2,
       " S14LGAM --E- Argument can not be zero.\n"},
      {[](int& s) { return s14lgam(-4.0, s); }, ln_safe_large, -1,
       " S14LGAM --E- Argument is a negative integer: -4.000\n"},
      {[](int& s) { return s14lgam(-40.0, s); }, ln_safe_large, -1,
       " S14LGAM --E- Argument is a negative integer: -40.00\n"},
      {[](int& s) { return s14lgam(1e306, s); }, safe_large, -3,
       " S14LGAM --E- Argument overflow: 1.000e+306\n"},
      {[](int& s) { return s14lgcf(5.0, s); }, 0.0, -2,
       " S14LGCF --W- Arg = [ 5.00 ], must be .GE. 10.0\n"},
      {[](int& s) { return s14lbeta(0.0, 2.0, s); }, 0.0, -1,
       " S14LBETA -E- Both arguments for the function must be greater than zero.\n"},
      {[](int& s) { return s05ln1px(-1.0 + 1e-10, s); }, std::log(1e-10), 2, ""},
      {[](int& s) { return s14lgam(-20.0000001, s); }, std::lgamma(-20.0000001), 1,
       " S14LGAM --W- Loss of precision, arg. too close to neg. integer: -20.00\n"},
  };
  for (const Row& r : rows) {
    // No row expects 99, so a status left unwritten fails.
    int status = 99;
    double result = 0.0;
    std::string text = console_text_of([&] { result = r.call(status); });
    EXPECT_EQ(text, r.text);
    EXPECT_EQ(status, r.status) << r.text;
    // The bound is relative to the expected result, so rows expecting 0.0 demand exactly zero. Its
    // width covers the s05ln1px row, where -1 + 1e-10 is itself rounded and shifts the logarithm
    // by up to about 5.5e-7.
    EXPECT_NEAR(result, r.result, 1e-6 * std::fabs(r.result)) << r.text;
  }
  // At -1 and beyond ln(1 + x) has no finite value: an error status, no message.
  int status = 0;
  std::string text = console_text_of([&] { s05ln1px(-1.0, status); });
  EXPECT_EQ(status, -1);
  EXPECT_EQ(text, "");
  s05ln1px(-3.0, status);
  EXPECT_EQ(status, -1);
  // Close to a negative integer: a warning of two lines and a usable value.
  double value = 0.0;
  // This is the next double below -2, about 4.4e-16 away. Gamma there is near -1.1e15, large but
  // finite.
  text = console_text_of([&] { value = s14gam(-2.0000000000000004, status); });
  EXPECT_EQ(status, 1);
  // The comparison stops after the colon and blank, leaving out the printed number. If there were
  // no colon, npos + 2 wraps to 1 and the one-character text fails.
  EXPECT_EQ(text.substr(0, text.find(':') + 2),
            " S14GAM ---W- Loss of precision because the argument is too close\n"
            "              to a negative integer: ");
  EXPECT_LT(relative_error(value, std::tgamma(-2.0000000000000004)), 1e-3);
}

TEST(GammaFunctions, ChebyshevTablesRecomputed) {
  // Leading coefficients of each table by the discrete cosine sums in double precision.
  const int nodes = 64;
  // Samples f at the 64 Chebyshev nodes. The factor 2 applies to k = 0 as well, matching series
  // whose first term counts as c_0/2: a constant f = 1 gives c_0 = 2.
  auto coefficient = [&](auto f, int k) {
    double sum = 0.0;
    for (int j = 0; j < nodes; ++j) {
      double theta = std::numbers::pi * (j + 0.5) / nodes;
      sum += f(std::cos(theta)) * std::cos(k * theta);
    }
    return 2.0 * sum / nodes;
  };
  // Maps t in [-1, 1] to Gamma on [1, 2]. Subtracting 0.9375 changes only c_0, by 1.875.
  auto gamma_part = [](double t) { return std::tgamma(1.0 + 0.5 * (t + 1.0)) - 0.9375; };
  // Solved for the logarithm this reads ln(1 + x) = x (1 - x g). It divides by x, so the node
  // count must stay even: an odd count puts a node at t = 0. Cancellation near zero costs digits,
  // hence the wider bound for this table below.
  auto log_part = [](double t) {
    double x = 0.375 * t;
    return (1.0 - std::log1p(x) / x) / x;
  };
  for (int k = 0; k < 6; ++k) {
    EXPECT_NEAR(detail::gamma_chebyshev_series()[k], coefficient(gamma_part, k), 1e-15) << k;
    EXPECT_NEAR(detail::log_one_plus_chebyshev_series()[k], coefficient(log_part, k), 1e-14) << k;
  }
  // The Stirling series at x = 10 (t = 1) against the asymptotic sum, exact to 1e-16 there.
  double x = 10.0;
  // These are the Stirling terms multiplied by x, so they start with the constant 1/12.
  double sum = 1.0 / 12 - 1.0 / (360 * x * x) + 1.0 / (1260 * std::pow(x, 4)) -
               1.0 / (1680 * std::pow(x, 6)) + 1.0 / (1188 * std::pow(x, 8)) -
               691.0 / (360360 * std::pow(x, 10)) + 1.0 / (156 * std::pow(x, 12)) -
               3617.0 / (122400 * std::pow(x, 14)) + 43867.0 / (244188 * std::pow(x, 16));
  // At t = 1 each T_k is 1, so the result is the plain sum of the 15 coefficients less c_0/2.
  // Doubles near 0.083 are 1.4e-17 apart, so the bound allows two steps.
  EXPECT_NEAR(c06cheb(1.0, detail::stirling_chebyshev_series(), 15), sum, 3e-17);
}

}  // namespace
}  // namespace pelmo
