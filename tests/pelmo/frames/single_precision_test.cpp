// framered's single-precision numerics against independent truth: Q(a, x) against
// scipy.special.gammaincc, ln Γ against std::lgamma, the straight-line fit on an exact line
// and on known scatter, the bisection search on ascending and descending tables.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "single_precision.hpp"
#include "console_capture.hpp"  // for console_text_of
#include "subprocess.hpp"       // for run_process

namespace pelmo::frames::single {
namespace {

TEST(SinglePrecision, GammqAgreesWithScipy) {
  // The arguments compar and fit pass, a = m/2 with x about a, up to a = 50.
  const std::string script =
      "from scipy.special import gammaincc\n"
      "rows = []\n"
      "for a in [0.5, 1.0, 1.5, 2.5, 4.0, 10.0, 25.0, 37.5, 50.0]:\n"
      "    for f in [0.05, 0.5, 0.9, 1.0, 1.1, 1.5, 2.5]:\n"
      "        x = a * f\n"
      "        rows.append('%r %r %r' % (a, x, gammaincc(a, x)))\n"
      "open('gammaincc.txt', 'w').write('\\n'.join(rows))\n";
  const auto run = pelmo::testing::run_process("/usr/bin/python3", {"-c", script});
  ASSERT_EQ(run.exit_status, 0) << run.errors;
  std::ifstream in("gammaincc.txt");
  int rows = 0;
  for (double a = 0, x = 0, q = 0; in >> a >> x >> q; ++rows) {
    const float got = gammq(static_cast<float>(a), static_cast<float>(x));
    // Single precision: 1e-5 relative, or 1e-6 absolute where Q is far down its tail.
    EXPECT_NEAR(got, q, std::max(1e-5 * q, 1e-6)) << "a " << a << " x " << x;
  }
  EXPECT_EQ(rows, 63);
  // Beyond, the first edition's 100 terms no longer reach 3e-7 near x = a (a = 512 is a
  // 1024-channel fidelity): the warning is written and the partial sum, 1e-4 off, is used.
  std::string screen = pelmo::testing::console_text_of([] {
    EXPECT_NEAR(gammq(512.0f, 512.0f), 0.494123, 2e-4);
  });
  EXPECT_EQ(screen, "GSER: warning -- A too large, ITMAX too small \n");
}

TEST(SinglePrecision, LnGammaAndItsSeriesAndFraction) {
  for (float x : {0.5f, 1.0f, 2.0f, 3.5f, 10.0f, 171.0f}) {
    EXPECT_NEAR(gammln(x), std::lgamma(static_cast<double>(x)), 2e-5 * std::max(1.0, std::fabs(std::lgamma(static_cast<double>(x)))));
  }
  float p = 0, q = 0, gln = 0;
  gser(p, 3.0f, 2.0f, gln);
  gcf(q, 3.0f, 5.0f, gln);
  // P(3, 2) = 1 − e⁻² (1 + 2 + 2), Q(3, 5) = e⁻⁵ (1 + 5 + 12.5).
  EXPECT_NEAR(p, 1.0 - std::exp(-2.0) * 5.0, 1e-6);
  EXPECT_NEAR(q, std::exp(-5.0) * 18.5, 1e-6);
}

TEST(SinglePrecision, StraightLineFit) {
  std::vector<float> x, y, sigma;
  for (int i = 0; i < 8; ++i) {
    x.push_back(static_cast<float>(i));
    y.push_back(2.0f - 0.5f * static_cast<float>(i));
    sigma.push_back(0.1f);
  }
  LineFit f = fit(x, y, sigma, true);
  EXPECT_NEAR(f.a, 2.0f, 1e-5);
  EXPECT_NEAR(f.b, -0.5f, 1e-6);
  EXPECT_NEAR(f.chi2, 0.0f, 1e-6);
  EXPECT_NEAR(f.q, 1.0f, 1e-6);
  // σ_b of equal errors: σ / sqrt(Σ(x − x̄)²) = 0.1 / sqrt(42).
  EXPECT_NEAR(f.sigma_b, 0.1 / std::sqrt(42.0), 1e-6);
  // Unweighted: residuals ±0.1 alternate, so χ² = 8 · 0.01 less what the line takes up.
  for (std::size_t i = 0; i < y.size(); ++i) y[i] += i % 2 == 0 ? 0.1f : -0.1f;
  f = fit(x, y, sigma, false);
  EXPECT_EQ(f.q, 1.0f);
  EXPECT_GT(f.chi2, 0.0f);
  EXPECT_NEAR(f.sigma_b, std::sqrt(f.chi2 / 6.0f) / std::sqrt(42.0f), 1e-6);
}

TEST(SinglePrecision, LocateInBothDirections) {
  const std::vector<float> up = {1, 2, 3, 4, 5}, down = {5, 4, 3, 2, 1};
  struct Case {
    const std::vector<float>* table;
    float value;
    int j;
  };
  for (const Case& c : std::vector<Case>{{&up, 0.5f, 0},
                                         {&up, 1.0f, 0},   // table(j) < x <= table(j + 1)
                                         {&up, 2.5f, 2},
                                         {&up, 3.0f, 2},
                                         {&up, 9.0f, 5},
                                         {&down, 4.5f, 1},
                                         {&down, 0.0f, 5},
                                         {&down, 6.0f, 0}}) {
    int j = -1;
    locate(*c.table, c.value, j);
    EXPECT_EQ(j, c.j) << c.value;
  }
}

}  // namespace
}  // namespace pelmo::frames::single
