// The refusals of subs4reg (a negative background, one cut to the smallest intensity) and the two
// warnings of the volume part of invexp, on curves built so that each case follows from the law.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "console_capture.hpp"
#include "sasdata/guinier_porod.hpp"
#include "volume_series.hpp"

namespace {

using namespace pelmo::volestim;

TEST(Volestim, PorodConstantNegativeOrCut) {
  // I = 1/s⁴ − 0.5 on 0.1 ≤ s ≤ 1: every I is positive, s²I falls throughout, so the fit starts
  // at the second point and finds C = −0.5 exactly: nothing is subtracted.
  const int n = 100;
  std::vector<double> s(n), y(n);
  for (int i = 0; i < n; ++i) {
    s[i] = 0.1 + 0.9 * i / (n - 1);
    y[i] = 1 / std::pow(s[i], 4) - 0.5;
  }
  std::vector<double> work = y;
  double c = 0;
  int status = 0;
  subs4reg(work, s, n, c, status);
  EXPECT_EQ(status, subs4reg_no_constant);
  EXPECT_EQ(work, y);
  // I = 1/s⁴ + 2 with one point dropped to 1: C ≈ 2 lies above the smallest intensity, so it is
  // cut to 0.99 of it and subtracted.
  for (int i = 0; i < n; ++i) y[i] = 1 / std::pow(s[i], 4) + 2;
  y[n / 2] = 1;
  work = y;
  subs4reg(work, s, n, c, status);
  EXPECT_EQ(status, subs4reg_clipped);
  EXPECT_DOUBLE_EQ(c, 0.99);
  for (int i = 0; i < n; ++i) EXPECT_DOUBLE_EQ(work[i], y[i] - 0.99) << i;
}

TEST(Volestim, VolumeWarnings) {
  // A Guinier curve (Rg = 10, I(0) = 1) from s = 0.2 > 1/Rg: the first point is too far out,
  // and at s = 1 the tail is e^(-33) of I(0), far below 1e-5.
  const int n = 50;
  std::vector<double> s(n), y(n);
  for (int i = 0; i < n; ++i) {
    s[i] = 0.2 + 0.8 * i / (n - 1);
    y[i] = std::exp(-s[i] * s[i] * 100 / 3);
  }
  double volume = 0;
  const std::string far = pelmo::testing::console_text_of(
      [&] { pelmo::getvol(y, s, n, 10, 1, volume); });
  EXPECT_EQ(far.substr(0, 64),
            "\n INVEXP ---W- First point in I(s) is too far from the origin.\n\n");
  // The warning names the sum of the last five intensities (n/10 of them).
  const std::string tail_line = "INVEXP ---W- Tailed intensity is too small:";
  ASSERT_EQ(far.substr(64, tail_line.size() + 1), " " + tail_line) << far;
  double tail = 0;
  for (int i = n - 5; i < n; ++i) tail += y[i];
  EXPECT_NEAR(std::stod(far.substr(65 + tail_line.size())), tail, 1e-12 * tail);
  EXPECT_EQ(far.back(), '\n');
  EXPECT_GT(volume, 0);
  // From s = 0.01 with a tail of 1e-3 of I(0): neither warning.
  for (int i = 0; i < n; ++i) {
    s[i] = 0.01 + 0.01 * i;
    y[i] = std::exp(-s[i] * s[i] * 100 / 3) + 1e-3;
  }
  EXPECT_EQ(pelmo::testing::console_text_of([&] { pelmo::getvol(y, s, n, 10, 1, volume); }), "");
}

}  // namespace
