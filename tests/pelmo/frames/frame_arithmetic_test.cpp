// framered's frame operations: the propagated errors of arfone and arftwo against the
// analytic σ of a ± b, a·b and a/b (first order, independent errors), norint's counting
// errors, badpnt's spikes and its failure, joipts' group counts, shisp on a known shift.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "console_capture.hpp"  // for console_text_of
#include "frame_arithmetic.hpp"

namespace pelmo::frames {
namespace {

using pelmo::testing::console_text_of;

TEST(FrameArithmetic, PropagatedErrorsAgreeWithTheAnalyticSigma) {
  const std::vector<float> a = {3.0f, -2.5f, 40.0f, 0.0f}, ea = {0.3f, 0.2f, 1.5f, 0.1f};
  const std::vector<float> b = {1.5f, 4.0f, -8.0f, 2.0f}, eb = {0.1f, 0.4f, 0.5f, 0.2f};
  struct Case {
    char op;
    double (*value)(double, double);
    // σ of the result from a, σa, b, σb (d/da and d/db of the operation, in quadrature).
    double (*sigma)(double, double, double, double);
    const char* why;
  };
  const std::vector<Case> cases = {
      {'+', [](double x, double y) { return x + y; },
       [](double, double sx, double, double sy) { return std::hypot(sx, sy); }, "σ² = σa² + σb²"},
      {'-', [](double x, double y) { return x - y; },
       [](double, double sx, double, double sy) { return std::hypot(sx, sy); }, "σ² = σa² + σb²"},
      {'*', [](double x, double y) { return x * y; },
       [](double x, double sx, double y, double sy) { return std::hypot(y * sx, x * sy); },
       "σ² = (b σa)² + (a σb)²"},
      {'/', [](double x, double y) { return x / y; },
       [](double x, double sx, double y, double sy) {
         return std::fabs(x / y) * std::hypot(sx / x, sy / y);
       },
       "(σ/q)² = (σa/a)² + (σb/b)²"},
  };
  for (const Case& c : cases) {
    std::vector<float> out(4), eout(4);
    arftwo(a, ea, c.op, b, eb, out, eout);
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_NEAR(out[i], c.value(a[i], b[i]), 1e-6 * std::fabs(c.value(a[i], b[i]))) << c.why;
      const double sigma = c.sigma(a[i], ea[i], b[i], eb[i]);
      EXPECT_NEAR(eout[i], sigma, 1e-6 * sigma) << c.op << " " << c.why;
    }
    // The same against a constant: b(1) with its error for every channel.
    arfone(a, ea, c.op, b[0], eb[0], out, eout);
    for (std::size_t i = 0; i < 3; ++i) {
      const double sigma = c.sigma(a[i], ea[i], b[0], eb[0]);
      EXPECT_NEAR(eout[i], sigma, 1e-6 * sigma) << "constant " << c.op;
    }
  }
  // Division where a channel is 0: the quotient is 0 with a's error; by a zero constant
  // nothing changes; an unknown operation copies a.
  std::vector<float> out(4, 9.0f), eout(4, 9.0f);
  const std::vector<float> zero_b = {0.0f, 1.0f, 1.0f, 1.0f};
  arftwo(a, ea, '/', zero_b, eb, out, eout);
  EXPECT_EQ(out[0], 0.0f);
  EXPECT_EQ(eout[0], ea[0]);
  EXPECT_EQ(out[3], 0.0f);
  EXPECT_EQ(eout[3], ea[3]);
  std::vector<float> kept(4, 9.0f), ekept(4, 9.0f);
  arfone(a, ea, '/', 0.0f, 1.0f, kept, ekept);
  EXPECT_EQ(kept, std::vector<float>(4, 9.0f));
  arftwo(a, ea, '?', b, eb, out, eout);
  EXPECT_EQ(out, a);
  EXPECT_EQ(eout, ea);
}

TEST(FrameArithmetic, NormalisationByTheMonitor) {
  // Counts c with monitor M: v = c/M, σ² = (c/M²)(1 + c/M) + (r v)² (Poisson counts over a
  // Poisson monitor, plus the relative floor r).
  std::vector<float> v = {400.0f, -3.0f, 25.0f}, e(3);
  norint(100.0f, v, e, 0.01f);
  const double c0 = 400.0, m = 100.0;
  EXPECT_FLOAT_EQ(v[0], 4.0f);
  EXPECT_NEAR(e[0], std::sqrt(c0 / (m * m) * (1 + c0 / m) + (0.01 * 4.0) * (0.01 * 4.0)), 1e-6);
  EXPECT_FLOAT_EQ(v[1], 0.01f);  // raised to 1 count first
  // No monitor: values stay (non-positive ones raised to 1), σ = sqrt(v (r² v + 1)).
  std::vector<float> w = {100.0f, 0.0f}, ew(2);
  const std::string screen = console_text_of([&] { norint(0.0f, w, ew, 0.1f); });
  EXPECT_EQ(screen, " NORINT : Warning: zero monitor count\n");
  EXPECT_EQ(w, (std::vector<float>{100.0f, 1.0f}));
  EXPECT_FLOAT_EQ(ew[0], std::sqrt(100.0f * (0.01f * 100.0f + 1.0f)));
  const std::string quiet = console_text_of([&] { norint(-1.0f, w, ew, 0.1f); });
  EXPECT_EQ(quiet, "");
}

TEST(FrameArithmetic, SpikesAreReplacedUntilTooMany) {
  std::vector<float> v(20, 100.0f), e(20, 1.0f);
  v[9] = 200.0f;                 // channel 10: one high point between equal neighbours
  v[14] = v[15] = 200.0f;        // channels 15 and 16: a pair is no spike
  std::string screen;
  screen = console_text_of([&] { EXPECT_EQ(badpnt(1, 20, v, e, 5.0f), 1); });
  EXPECT_EQ(v[9], 100.0f);
  EXPECT_EQ(v[14], 200.0f);
  EXPECT_EQ(v[15], 200.0f);
  EXPECT_EQ(screen, "          10\n");
  // 100 channels with 26 spikes (more than 100 div 4): all corrected, result -1, no list.
  std::vector<float> many(100, 50.0f), em(100, 1.0f);
  for (int k = 0; k < 26; ++k) many[static_cast<std::size_t>(2 + 3 * k)] = 500.0f;
  screen = console_text_of([&] { EXPECT_EQ(badpnt(1, 100, many, em, 5.0f), badpnt_failed); });
  EXPECT_EQ(screen, "");
  EXPECT_EQ(many, std::vector<float>(100, 50.0f));
  // 1024 channels with 300 spikes: the list once overran its 256 places before the count was
  // checked; now the spikes are all corrected and the search fails without a list.
  std::vector<float> big(1024, 10.0f), eb(1024, 0.1f);
  for (int k = 0; k < 300; ++k) big[static_cast<std::size_t>(1 + 3 * k)] = 99.0f;
  screen = console_text_of([&] { EXPECT_EQ(badpnt(1, 1024, big, eb, 5.0f), badpnt_failed); });
  EXPECT_EQ(screen, "");
  EXPECT_EQ(big, std::vector<float>(1024, 10.0f));
}

TEST(FrameArithmetic, JoiningGroupsOfPoints) {
  struct Case {
    int n, k, m;
    const char* why;
  };
  for (const Case& c : std::vector<Case>{{10, 2, 4, "(10 − 1) div 2: points 9 and 10 dropped"},
                                         {10, 5, 1, "(10 − 1) div 5"},
                                         {11, 2, 5, "(11 − 1) div 2"},
                                         {1, 1, 0, "a single point joins nothing"}}) {
    std::vector<float> x(static_cast<std::size_t>(c.n)), e(x.size(), 2.0f);
    for (int i = 0; i < c.n; ++i) x[static_cast<std::size_t>(i)] = static_cast<float>(i + 1);
    int m = -1;
    // In place, as framered joins its channel axis.
    single::joipts(x, x, e, c.k, m, x, x, e);
    EXPECT_EQ(m, c.m) << c.why;
    for (int j = 0; j < m; ++j) {
      EXPECT_FLOAT_EQ(x[static_cast<std::size_t>(j)], static_cast<float>(c.k * j) + (c.k + 1) / 2.0f);
      // sqrt(k · 2²) / k
      EXPECT_FLOAT_EQ(e[static_cast<std::size_t>(j)], 2.0f / std::sqrt(static_cast<float>(c.k)));
    }
  }
}

TEST(FrameArithmetic, AlignmentFindsAKnownShift) {
  // q is p moved by 1.5 channels to the right (a linear ramp plus a peak, sampled exactly).
  const int n = 40;
  const auto shape = [](float c) { return 10.0f + c + 50.0f * std::exp(-(c - 20) * (c - 20) / 50); };
  std::vector<float> p, q, aligned(n, -1.0f), errors(n, 1.0f);
  for (int c = 1; c <= n; ++c) {
    p.push_back(shape(static_cast<float>(c)));
    q.push_back(shape(static_cast<float>(c) - 1.5f));
  }
  float shift = 0;
  shisp(p, q, aligned, errors, shift, 5, 35, 4, 12);
  EXPECT_FLOAT_EQ(shift, -1.5f);
  for (int c = 5; c <= 35; ++c) {
    EXPECT_NEAR(aligned[static_cast<std::size_t>(c - 1)], p[static_cast<std::size_t>(c - 1)], 1.0)
        << c;
  }
  const std::string screen = console_text_of([&] {
    std::vector<float> big(1100, 1.0f), out(1100), err(1100);
    shisp(big, big, out, err, shift, 1, 10, 4, 2);
  });
  EXPECT_EQ(screen, "Expansion factor too large\n");
}

TEST(FrameArithmetic, MinmaxTakesTheFirstOfEqualValues) {
  const std::vector<float> x = {5, 1, 9, 1, 9, 3};
  int lo = 0, hi = 0;
  float smallest = 0, largest = 0;
  single::minmax(x, 1, 6, lo, hi, smallest, largest);
  EXPECT_EQ(lo, 2);
  EXPECT_EQ(hi, 3);
  EXPECT_EQ(smallest, 1.0f);
  EXPECT_EQ(largest, 9.0f);
  single::minmax(x, 4, 4, lo, hi, smallest, largest);
  EXPECT_EQ(lo, 4);
  EXPECT_EQ(hi, 4);
}

}  // namespace
}  // namespace pelmo::frames
