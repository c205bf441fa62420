// The normal quantile against erfc and published quantiles, the binomial coefficient with its
// statuses, the associated Legendre function against std::assoc_legendre with the (-1)^m
// phase, and the incomplete Gamma function against closed forms.
#include "num/special_functions.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "console_capture.hpp"
#include "num/incomplete_gamma.hpp"
#include "num/machine_constants.hpp"
#include "sys/failure.hpp"

namespace pelmo {
namespace {

using testing::console_text_of;

TEST(NormalQuantile, Values) {
  int status = 9;
  EXPECT_EQ(s15ind(0.5, status), 0.0);
  EXPECT_EQ(status, 0);
  struct Row {
    double p, z;
  } rows[] = {{0.975, 1.959963984540054},
              {0.95, 1.6448536269514722},
              {0.8413447460685429, 1.0},
              {0.001, -3.090232306167813},
              {1e-10, -6.361340902404056}};
  for (const Row& r : rows) {
    EXPECT_NEAR(s15ind(r.p, status), r.z, 2e-15 * std::fabs(r.z)) << r.p;
  }
  // Round trips through Phi(z) = erfc(-z/sqrt 2)/2.
  for (double p = 1e-300; p < 1.0; p = p < 0.01 ? p * 10 : p + 0.0137) {
    double z = s15ind(p, status);
    double back = 0.5 * std::erfc(-z / std::sqrt(2.0));
    // The relative condition of Phi at z is about z^2: allow that many roundings.
    ASSERT_NEAR(back / p, 1.0, 1e-15 * std::max(10.0, z * z)) << p;
  }
  // Near the centre z = q sqrt(2 pi) to first order, with its full relative accuracy.
  const double p_centre = 0.5 + 1e-12;
  const double q_centre = p_centre - 0.5;  // exact
  EXPECT_NEAR(s15ind(p_centre, status) / (q_centre * std::sqrt(2.0 * 3.141592653589793)), 1.0,
              1e-14);
  const double big = std::sqrt(x02rmdc(safe_large_code));
  std::string text = console_text_of([&] { EXPECT_EQ(s15ind(0.0, status), -big); });
  EXPECT_EQ(status, -1);
  EXPECT_EQ(text, " S15IND ---E- Probability value .LE. zero.\n");
  text = console_text_of([&] { EXPECT_EQ(s15ind(1.0, status), big); });
  EXPECT_EQ(status, -1);
  EXPECT_EQ(text, " S15IND ---E- Probability value .GE. 1.0.\n");
}

TEST(BinomialCoefficient, ValuesAndStatuses) {
  struct Row {
    int m, n;
    double value;
    int status;
  } rows[] = {{5, 2, 10, 0},
              {5, 0, 1, 0},
              {5, 5, 1, 0},
              {7, 1, 7, 0},
              {10, 3, 120, 0},
              {30, 15, 155117520, 0},
              {40, 20, 137846528820.0, -2}};
  for (const Row& r : rows) {
    int status = 9;
    EXPECT_DOUBLE_EQ(s03noc(r.m, r.n, status), r.value) << r.m << " " << r.n;
    EXPECT_EQ(status, r.status);
  }
  int status = 0;
  std::string text = console_text_of([&] { EXPECT_EQ(s03noc(2, 5, status), 0.0); });
  EXPECT_EQ(status, -1);
  EXPECT_EQ(text,
            " S03NOC ---E- For C(m,n) must be  m >= n, m > 0, n > 0:\n"
            "              m = 2, n = 5\n");
  text = console_text_of([&] { EXPECT_EQ(s03noc(3000, 1500, status), x02rmdc(4)); });
  EXPECT_EQ(status, -3);
  EXPECT_EQ(text, " S03NOC --E- Float-point overflow for C(3000,1500)\n");
}

TEST(AssociatedLegendre, AgainstStandardLibrary) {
  for (int l = 0; l <= 30; ++l) {
    for (int m = 0; m <= l; ++m) {
      for (double x : {-1.0, -0.83, -0.2, 0.0, 0.45, 0.99, 1.0}) {
        double truth = (m % 2 ? -1.0 : 1.0) * std::assoc_legendre(l, m, x);
        ASSERT_NEAR(plgndr(l, m, x), truth, 1e-13 * std::max(1.0, std::fabs(truth)))
            << l << " " << m << " " << x;
      }
    }
  }
  // The closed form P_2^1(x) = -3x sqrt(1 - x^2).
  EXPECT_DOUBLE_EQ(plgndr(2, 1, 0.5), -3.0 * 0.5 * std::sqrt(0.75));
  for (auto [l, m, x] : {std::tuple{2, 3, 0.5}, {2, -1, 0.5}, {2, 1, 1.5}}) {
    try {
      plgndr(l, m, x);
      FAIL() << l << " " << m << " " << x;
    } catch (const Failure& f) {
      EXPECT_STREQ(f.what(), " PLGNDR --E-: bad arguments ");
    }
  }
}

TEST(IncompleteGamma, ClosedForms) {
  // Q(1, x) = exp(-x); Q(2, x) = (1 + x) exp(-x); Q(1/2, x) = erfc(sqrt x).
  for (double x : {0.0, 0.01, 0.5, 1.0, 1.9, 2.5, 7.0, 30.0}) {
    EXPECT_NEAR(gammq(1.0, x), std::exp(-x), 1e-15) << x;
    EXPECT_NEAR(gammq(2.0, x), (1 + x) * std::exp(-x), 2e-15) << x;
    // ln Gamma(1/2) from the Lanczos sum of gammln is good to about 1e-13 only.
    EXPECT_NEAR(gammq(0.5, x), std::erfc(std::sqrt(x)), 2e-13) << x;
    // Q(3, x) = (1 + x + x^2/2) exp(-x): both methods meet at x = a + 1.
    EXPECT_NEAR(gammq(3.0, x), (1 + x + 0.5 * x * x) * std::exp(-x), 2e-14) << x;
  }
  EXPECT_NEAR(gammq(1.0, 1.0), std::exp(-1.0), 1e-15);
  double q = 0.0;
  std::string text = console_text_of([&] { q = gammq(1.0, -1.0); });
  EXPECT_TRUE(std::isnan(q));
  EXPECT_EQ(text, " GAMMQ ---E- Bad arguments.\n");
  text = console_text_of([&] { q = gammq(0.0, 1.0); });
  EXPECT_TRUE(std::isnan(q));
  double gamser = 1.0, gln = 0.0;
  text = console_text_of([&] { gser(gamser, 2.0, -1.0, gln); });
  EXPECT_EQ(gamser, 0.0);
  EXPECT_EQ(text, " GSER ----E- Negative argument.\n");
  text = console_text_of([&] { gser(gamser, 500.0, 499.0, gln); });
  EXPECT_EQ(text, " GSER ----E- A too large, ITMAX too small in gser\n");
  double gammcf = 0.0;
  gcf(gammcf, 2.0, 5.0, gln);
  EXPECT_NEAR(gammcf, 6.0 * std::exp(-5.0), 1e-15);
  EXPECT_NEAR(gln, 0.0, 1e-10);
}

}  // namespace
}  // namespace pelmo
