// Gauss rules against exact integrals: every stored order integrates polynomials of degree
// 2n − 1 exactly (Legendre, and Laguerre x^k e^(−x) to k!), Hermite e^(−x²) to √π, the
// rational rule x^(−3) over [1, ∞); the published low-order nodes; and the flag cases.
#include "num/gauss_quadrature.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>

#include "num/gauss_rule_tables.hpp"

namespace pelmo {
namespace {

TEST(GaussQuadrature, EveryStoredOrderIsExactToDegreeTwoNMinusOne) {
  for (int n : gauss_rule_orders) {
    for (int k = 0; k <= 2 * n - 1; ++k) {
      int flag = -1;
      // ∫ x^k over [−0.5, 2].
      const double legendre =
          gaussquad(gauss_legendre, -0.5, 2.0, n, [k](double x) { return std::pow(x, k); }, flag);
      const double exact = (std::pow(2.0, k + 1) - std::pow(-0.5, k + 1)) / (k + 1);
      EXPECT_NEAR(legendre, exact, 1e-13 * std::pow(2.0, k + 1)) << n << " " << k;
      EXPECT_EQ(flag, 0);
      if (k > 40) continue;  // k! beyond double comfort; the nodes are tested below degree 41
      // ∫ x^k e^(−x) over [0, ∞) = k!, exact for k ≤ 2n − 1.
      const double laguerre = gaussquad(
          gauss_laguerre, 0.0, 1.0, n, [k](double x) { return std::pow(x, k) * std::exp(-x); },
          flag);
      EXPECT_NEAR(laguerre / std::tgamma(k + 1.0), 1.0, 1e-11) << n << " " << k;
      EXPECT_EQ(flag, 0);
      // ∫ x^k e^(−x²) over the line: Γ((k + 1)/2) for even k, 0 for odd.
      const double hermite = gaussquad(
          gauss_hermite, 0.0, 1.0, n, [k](double x) { return std::pow(x, k) * std::exp(-x * x); },
          flag);
      // Odd moments cancel between terms as large as the absolute moment Γ((k + 2)/2).
      const double h_exact = k % 2 == 1 ? 0.0 : std::tgamma((k + 1) / 2.0);
      EXPECT_NEAR(hermite, h_exact, 1e-12 * std::max(1.0, std::tgamma((k + 2) / 2.0)))
          << n << " " << k;
    }
  }
}

TEST(GaussQuadrature, PublishedNodesAndScaledRules) {
  std::array<double, 64> w{}, x{};
  int error = -1;
  gaussleg(-1, 1, adjusted_weights, 3, w, x, error);  // ±√(3/5) with 5/9, 0 with 8/9
  EXPECT_EQ(error, 0);
  EXPECT_NEAR(x[0], std::sqrt(0.6), 1e-15);  // nearest B first
  EXPECT_NEAR(x[1], 0.0, 0.0);
  EXPECT_NEAR(x[2], -std::sqrt(0.6), 1e-15);
  EXPECT_NEAR(w[0], 5.0 / 9, 1e-15);
  EXPECT_NEAR(w[1], 8.0 / 9, 1e-15);
  gaussr3(0, 1, adjusted_weights, 1, w, x, error);  // one point: √π
  EXPECT_NEAR(w[0], std::sqrt(std::numbers::pi), 1e-15);
  gaussr2(0, 1, adjusted_weights, 1, w, x, error);  // one point at 1, stored weight e
  EXPECT_NEAR(x[0], 1.0, 1e-15);
  EXPECT_NEAR(w[0], std::numbers::e, 1e-15);
  // Normal weights are the plain Laguerre weights: Σ w x^k = k! without the e^(−x) factor.
  gaussr2(0, 1, normal_weights, 10, w, x, error);
  double sum = 0;
  for (int i = 0; i < 10; ++i) sum += w[i] * std::pow(x[i], 5);
  EXPECT_NEAR(sum, 120.0, 1e-10);
  EXPECT_EQ(error, 0);
  // Normal Hermite weights centred at 1 with b = 4: ∫ e^(−4(x−1)²) x² = √(π/4)(1 + 1/8).
  gaussr3(1, 4, normal_weights, 8, w, x, error);
  sum = 0;
  for (int i = 0; i < 8; ++i) sum += w[i] * x[i] * x[i];
  EXPECT_NEAR(sum, std::sqrt(std::numbers::pi / 4) * (1 + 1.0 / 8), 1e-13);
  // Rational rule: ∫ x^(−3) over [1, ∞) = 1/2 and over (−∞, −1] = −1/2.
  int flag = -1;
  EXPECT_NEAR(gaussquad(gauss_rational, 1, 0, 4, [](double v) { return std::pow(v, -3); }, flag),
              0.5, 1e-14);
  EXPECT_NEAR(gaussquad(gauss_rational, -1, 0, 4, [](double v) { return std::pow(v, -3); }, flag),
              -0.5, 1e-14);
  // Laguerre with b < 0 covers (−∞, a]: ∫ e^(x) over (−∞, 0] = 1.
  EXPECT_NEAR(gaussquad(gauss_laguerre, 0, -1, 6, [](double v) { return std::exp(v); }, flag),
              1.0, 1e-13);
}

TEST(GaussQuadrature, FlagCases) {
  struct Row {
    int type;
    double a, b;
    int points;
    double expected;
    int flag;
  };
  const auto one = [](double) { return 1.0; };
  const auto power11 = [](double v) { return v * v * v * v * v * v * v * v * v * v * v; };
  for (Row r : {
           Row{gauss_legendre, 0, 1, 7, 1.0, 1},      // the 6-point rule, flagged
           Row{gauss_legendre, 0, 1, 100, 1.0, 1},    // capped at 64
           Row{gauss_legendre, 0, 1, 0, 0.0, 1},      // no node
           Row{gauss_legendre, 0, 1, -3, 0.0, 1},     // no node
           Row{gauss_legendre, 0.3, 0.3, 8, 0.0, 0},  // empty interval: all weights 0
           Row{gauss_rational, 1, -1, 8, 0.0, 2},     // a + b = 0
           Row{gauss_laguerre, 0, 0, 8, 0.0, 2},      // b = 0
           Row{gauss_hermite, 0, -1, 8, 0.0, 2},      // b ≤ 0
           Row{9, 0, 1, 8, 1.0, 0},                   // other types are Legendre
       }) {
    int flag = -1;
    EXPECT_NEAR(gaussquad(r.type, r.a, r.b, r.points, one, flag), r.expected, 1e-14) << r.points;
    EXPECT_EQ(flag, r.flag) << r.type << " " << r.points;
  }
  // Seven points asked: degree 11 is exact for the 6-point rule, not degree 12.
  int flag = 0;
  EXPECT_NEAR(gaussquad(gauss_legendre, 0, 1, 7, power11, flag), 1.0 / 12, 1e-15);
}

// bodymix's entries: f is called once per node of the rule actually used, the 1-point rule
// sits at the centre, the signed integral for a > b, status 1 before 2 for too many points,
// positive Laguerre weights over (−∞, a], and the zero tail of a smaller stored rule.
TEST(GaussQuadrature, BodymixEntries) {
  struct Row {
    int type;
    double a, b;
    int points;
    int calls;  // nodes of the stored rule used (the largest order not above the request)
    int status;
  };
  for (Row r : {
           Row{0, 0, 1, 7, 6, 1}, Row{0, 0, 1, 8, 8, 0}, Row{0, 0, 1, 128, 64, 1},
           Row{0, 0, 1, 0, 0, 1}, Row{0, 0, 1, -2, 0, 1}, Row{3, 0, 0, 8, 0, 2},
           Row{3, 0, 0, 100, 0, 1}, Row{7, 0, 1, 12, 12, 0},
       }) {
    int calls = 0, status = -1;
    gaussint(r.type, r.a, r.b, r.points, [&calls](double) { return ++calls, 1.0; }, status);
    EXPECT_EQ(calls, r.calls) << r.type << " " << r.points;
    EXPECT_EQ(status, r.status) << r.type << " " << r.points;
  }
  std::array<double, 7> w{}, x{};
  int status = -1;
  gausswt0(0, 1, 1, 1, w, x, status);
  EXPECT_EQ(x[0], 0.5);
  EXPECT_EQ(w[0], 1.0);
  gausswt0(0, 1, 1, 7, w, x, status);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(w[6], 0.0);  // 7 asked, the 6-point rule: one trailing zero weight
  EXPECT_GT(x[0], x[5]);  // nodes run from the b end to the a end
  const auto cube = [](double v) { return v * v * v; };
  EXPECT_NEAR(gaussint(0, 2, 0, 8, cube, status), -4.0, 1e-13);
  gausswt2(1, -2, 1, 6, w, x, status);
  for (int i = 0; i < 6; ++i) EXPECT_GT(w[i], 0) << i;
  EXPECT_LT(x[5], 1.0);
  // ∫ e^(2x) over (−∞, 1] = e²/2 with the decay folded in (mode 0).
  gausswt2(1, -2, 0, 6, w, x, status);
  double sum = 0;
  for (int i = 0; i < 6; ++i) sum += w[i];
  EXPECT_NEAR(sum, std::exp(2.0) / 2, 1e-12);
}

}  // namespace
}  // namespace pelmo
