// Chebyshev series evaluation against T_k(x) = cos(k acos x), the term count, the stops of the
// SLATEC-style sum, the interval form and the 1/Gamma expansions against tgamma.
#include "num/chebyshev.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <vector>

#include "console_capture.hpp"
#include "sys/failure.hpp"
#include "sys/units.hpp"

namespace pelmo {
namespace {

using testing::console_text_of;

double direct_sum(const std::vector<double>& c, double y) {
  double sum = -0.5 * c[0];
  for (std::size_t k = 0; k < c.size(); ++k) sum += c[k] * std::cos(k * std::acos(y));
  return sum;
}

TEST(Chebyshev, SeriesValues) {
  const std::vector<double> c{0.8, -0.3, 0.25, 0.1, -0.05, 0.02};
  for (double x : {-1.0, -0.7, 0.0, 0.33, 1.0}) {
    EXPECT_NEAR(c06cheb(x, c, 6), direct_sum(c, x), 1e-15) << x;
    // On [a, b] = [2, 6] the same series at the mapped point.
    EXPECT_NEAR(chebev(2.0, 6.0, c, 6, 4.0 + 2.0 * x), direct_sum(c, x), 1e-15) << x;
  }
  // At x = a: sum (-1)^k c_k - c_0/2.
  double alternating = -0.5 * c[0];
  for (std::size_t k = 0; k < c.size(); ++k) alternating += (k % 2 ? -1 : 1) * c[k];
  EXPECT_NEAR(chebev(2.0, 6.0, c, 6, 2.0), alternating, 1e-15);
  EXPECT_DOUBLE_EQ(chebev(2.0, 6.0, c, 1, 5.0), 0.4);  // one term: only c_0/2
  // Term counts: the first index from the end whose tail sum exceeds eta.
  const std::vector<double> tail{1.0, 0.1, 0.01, 1e-3, 1e-4};
  EXPECT_EQ(c06ntos(tail, 5, 5e-4), 4);
  EXPECT_EQ(c06ntos(tail, 5, 0.05), 2);
  EXPECT_EQ(c06ntos(tail, 5, 10.0), 0);
  std::string text = console_text_of([&] { EXPECT_EQ(c06ntos(tail, 5, 1e-6), 5); });
  EXPECT_EQ(text, " C06NTOS --W- Series too short for specified accuracy\n");
  std::vector<double> long_series(1001, 0.0);
  long_series[0] = 2.0;
  text = console_text_of([&] { EXPECT_DOUBLE_EQ(c06cheb(0.5, long_series, 1001), 1.0); });
  EXPECT_EQ(text, " C06CHEB -W- Number of terms greater than 1000: 1001\n");
}

TEST(Chebyshev, Stops) {
  const std::vector<double> c{1.0, 2.0};
  struct Row {
    double x;
    int n;
    const char* text;
  } rows[] = {{0.5, 0, " C06CHEB -E- Number of terms less than 0: 0\n"},
              {1.5, 2, " C06CHEB -E- Argument is outside (-1,+1): 1.5000000\n"}};
  for (const Row& r : rows) {
    std::string stop;
    std::string text = console_text_of([&] {
      try {
        c06cheb(r.x, c, r.n);
      } catch (const Failure& f) {
        stop = f.what();
      }
    });
    EXPECT_EQ(text, r.text);
    EXPECT_EQ(stop, " C06CHEB FATAL ERROR");
  }
  std::string stop;
  std::string text = console_text_of([&] {
    try {
      c06ntos(c, 0, 1.0);
    } catch (const Failure& f) {
      stop = f.what();
    }
  });
  EXPECT_EQ(text, " C06NTOS --E- Number of coefficients is less than 1\n");
  EXPECT_EQ(stop, " FATAL ERROR");
}

TEST(Chebyshev, OutsideTheIntervalPauses) {
  // The suite's pause: "go" continues and the series is extrapolated.
  const std::vector<double> c{2.0, 1.0};
  std::istringstream in("go\n");
  std::ostringstream out;
  double value = 0.0;
  {
    ConsoleRedirect redirect(in, out);
    value = chebev(-1.0, 1.0, c, 2, 3.0);
  }
  EXPECT_DOUBLE_EQ(value, 1.0 + 3.0);
  EXPECT_NE(out.str().find("PAUSE x not in range in chebev"), std::string::npos) << out.str();
}

TEST(Chebyshev, InverseGammaExpansions) {
  // Five terms of each table leave about 2.5e-10: the first omitted coefficient of c2.
  for (double x : {-0.5, -0.2, 0.0, 0.01, 0.3, 0.5}) {
    double gam1, gam2, gampl, gammi;
    gamcheb(x, gam1, gam2, gampl, gammi);
    EXPECT_NEAR(gampl, 1.0 / std::tgamma(1.0 + x), 3e-10) << x;
    EXPECT_NEAR(gammi, 1.0 / std::tgamma(1.0 - x), 3e-10) << x;
    EXPECT_NEAR(gam2, 0.5 * (gammi + gampl), 1e-15) << x;
    if (x != 0.0) {
      EXPECT_NEAR(gam1, (gammi - gampl) / (2.0 * x), 1e-9) << x;
    }
  }
}

}  // namespace
}  // namespace pelmo
