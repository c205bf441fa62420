// The incomplete Beta ratio against closed forms and binomial sums, and its inverse by round
// trips and the paths of its method, with the statuses and messages of each failure.
#include "num/incomplete_beta.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "console_capture.hpp"
#include "num/machine_constants.hpp"

namespace pelmo {
namespace {

using testing::console_text_of;

// I_x(k, n - k + 1) = sum_{j >= k} C(n, j) x^j (1 - x)^(n - j).
double binomial_tail(int k, int n, double x) {
  // Log-gamma keeps the coefficient C(n, j) free of factorials that would overflow for larger n.
  // The end points need no special case because pow(0, 0) is 1: with k >= 1 every term is 0 at x =
  // 0, and at x = 1 just the term j = n survives and the sum is 1.
  double sum = 0.0;
  for (int j = k; j <= n; ++j) {
    sum += std::exp(std::lgamma(n + 1.0) - std::lgamma(j + 1.0) - std::lgamma(n - j + 1.0)) *
           std::pow(x, j) * std::pow(1.0 - x, n - j);
  }
  return sum;
}

TEST(IncompleteBeta, ClosedForms) {
  // 9 is a status that no assertion here expects, so a call that leaves it unwritten fails the
  // check that follows.
  int status = 9;
  EXPECT_DOUBLE_EQ(s14bfri(0.5, 2, 2, status), 0.5);
  EXPECT_EQ(status, 0);
  for (double x : {0.0, 1e-6, 0.05, 0.2, 0.37, 0.5, 0.79, 0.8, 0.95, 1.0}) {
    EXPECT_NEAR(s14bfri(x, 1, 1, status), x, 1e-15) << x;
    EXPECT_NEAR(s14bfri(x, 2.5, 1, status), std::pow(x, 2.5), 2e-15) << x;
    EXPECT_NEAR(s14bfri(x, 1, 3.5, status), 1.0 - std::pow(1.0 - x, 3.5), 2e-15) << x;
    EXPECT_NEAR(s14bfri(x, 2, 2, status), x * x * (3.0 - 2.0 * x), 2e-15) << x;
    EXPECT_NEAR(s14bfri(x, 0.5, 0.5, status), 2.0 / std::numbers::pi * std::asin(std::sqrt(x)),
                2e-15)
        << x;
    // Each pair is {k, n}, not the two Beta parameters: {3, 10} tests a = 3, b = 10 - 3 + 1 = 8
    // against the chance of at least 3 successes in 10 trials.
    for (auto [k, n] : {std::pair{3, 10}, {1, 7}, {15, 30}, {40, 45}, {2, 60}}) {
      double truth = binomial_tail(k, n, x);
      // The published method is accurate in absolute terms (a tail found as 1 - sum).
      EXPECT_NEAR(s14bfri(x, k, n - k + 1, status), truth, 1e-14 + 1e-13 * truth)
          << x << " " << k << " " << n;
    }
    // Every call above writes the same status, so this sees the one left by the last call for this
    // x, a = 2 and b = 59.
    EXPECT_EQ(status, 0);
  }
  std::string text = console_text_of([&] { EXPECT_EQ(s14bfri(1.5, 2, 2, status), 0.0); });
  EXPECT_EQ(status, -1);
  EXPECT_EQ(text, " S14BFRI --E- X is not in the range (0.0,1.0).\n");
  text = console_text_of([&] { EXPECT_EQ(s14bfri(0.5, 0, 2, status), 0.0); });
  EXPECT_EQ(status, -2);
  EXPECT_EQ(text, " S14BFRI --E- Both Beta parameters must be greater than 0.0.\n");
}

TEST(IncompleteBeta, InverseRoundTrips) {
  const double eps = x02rmdc(precision_code);
  int status = 9;
  // The bisection path: moderate parameters.
  EXPECT_NEAR(s14ibeta(0.5, 2, 2, status), 0.5, 4 * eps);
  EXPECT_EQ(status, 0);
  // Starting x at 1 makes the check below fail if the routine returns without a root near 0. With
  // a = 2, b = 3 the value P = 0 must end with status 0 and no text, while the row with a = 0.5 in
  // InverseFailures expects a warning for the same P.
  double x = 1.0;
  std::string text = console_text_of([&] { x = s14ibeta(0.0, 2, 3, status); });
  EXPECT_NEAR(x, 0.0, 4 * eps);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(text, "");
  struct Row {
    double a, b;
  } rows[] = {{2, 3}, {0.5, 3}, {0.5, 0.5}, {1, 40}, {25, 3}, {3, 300}, {0.1, 0.2}, {60, 70}};
  for (const Row& r : rows) {
    for (double p : {1e-8, 0.001, 0.025, 0.3, 0.5, 0.8, 0.975, 0.9999}) {
      double x = s14ibeta(p, r.a, r.b, status);
      // Negative statuses are errors and positive ones warnings that still carry a result, so
      // warnings pass. ASSERT leaves the test at once, before an unusable x is fed back.
      ASSERT_GE(status, 0) << p << " " << r.a << " " << r.b;
      // For a = 0.1, b = 0.2 and p = 0.9999 the distance 1 - x is about 2e-18, far below the
      // spacing of doubles near 1, so x rounds to 1 and cannot give p back.
      if (x == 1.0 || x == 0.0) continue;  // the root is closer to 1 or 0 than a double
      int inner;
      double back = s14bfri(x, r.a, r.b, inner);
      // The tolerance is relative down to p = 0.001 and absolute below it: 5e-12 for p = 0.5, but
      // 1e-14 for p = 1e-8.
      EXPECT_NEAR(back, p, 1e-11 * std::max(p, 1e-3)) << p << " " << r.a << " " << r.b;
    }
  }
}

TEST(IncompleteBeta, InverseFailures) {
  struct Row {
    double p, a, b;
    double result;
    int status;
    const char* text;
  } rows[] = {
      {1.2, 2, 3, 0.0, -1, " S14IBETA --E- P lies outside [0,1].\n"},
      {-0.1, 2, 3, 0.0, -1, " S14IBETA --E- P lies outside [0,1].\n"},
      {0.3, 0, 3, 0.0, -2, " S14IBETA --E- One of the Beta parameters <= 0.\n"},
      {0.0, 0.5, 3, 0.0, 1, " S14IBETA --W- P = 0.0 case, returns X = 0.0.\n"},
      {1.0, 0.5, 3, 1.0, 2, " S14IBETA --W- P = 1.0 case, returns X = 1.0.\n"},
  };
  for (const Row& r : rows) {
    // Neither start value occurs in the table, so each row proves that the routine wrote its
    // status and that the returned x replaced -1.
    int status = 9;
    double x = -1.0;
    std::string text = console_text_of([&] { x = s14ibeta(r.p, r.a, r.b, status); });
    EXPECT_EQ(x, r.result) << r.text;
    EXPECT_EQ(status, r.status) << r.text;
    EXPECT_EQ(text, r.text);
  }
}

}  // namespace
}  // namespace pelmo
