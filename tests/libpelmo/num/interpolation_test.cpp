// Splines reproduce cubics and knot values, quadratures are exact for the polynomials they
// integrate, the interpolating polynomial and the window cubic recover exact polynomials, and
// the refusals of the fixed work arrays.
#include "num/interpolation.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "num/polynomial_fit.hpp"
#include "sys/failure.hpp"

namespace pelmo {
namespace {

std::string stop_text_of(const std::function<void()>& f) {
  try {
    f();
  } catch (const Failure& failure) {
    return failure.what();
  }
  return "(no stop)";
}

TEST(Spline, NaturalAndClampedEnds) {
  // A natural spline through a straight line is the line; its end curvatures are 0.
  std::vector<double> x{0, 0.5, 1.5, 2, 3.5, 4}, y, y2(6);
  for (double v : x) y.push_back(2.0 * v - 1.0);
  spline(x, y, 6, 1e30, 1e30, y2);
  EXPECT_EQ(y2[0], 0.0);
  EXPECT_EQ(y2[5], 0.0);
  double value;
  for (double t : {0.0, 0.7, 2.2, 3.9, 4.0}) {
    splint(x, y, y2, 6, t, value);
    EXPECT_NEAR(value, 2.0 * t - 1.0, 1e-14) << t;
  }
  // With the exact end slopes a clamped spline reproduces a cubic everywhere.
  auto cubic = [](double t) { return t * t * t - 2.0 * t * t + 0.5; };
  auto slope = [](double t) { return 3.0 * t * t - 4.0 * t; };
  std::vector<double> yc;
  for (double v : x) yc.push_back(cubic(v));
  spline(x, yc, 6, slope(0.0), slope(4.0), y2);
  for (double t = 0.0; t <= 4.0; t += 0.13) {
    splint(x, yc, y2, 6, t, value);
    EXPECT_NEAR(value, cubic(t), 1e-13) << t;
  }
  // At a knot the spline takes the knot's value; outside, the end interval extends.
  spline(x, yc, 6, 1e30, 1e30, y2);
  for (int i = 0; i < 6; ++i) {
    splint(x, yc, y2, 6, x[i], value);
    EXPECT_NEAR(value, yc[i], 1e-15) << i;
  }
  splint(x, y, std::vector<double>(6, 0.0), 6, 5.0, value);
  EXPECT_NEAR(value, 9.0, 1e-14);
}

TEST(Spline, Refusals) {
  std::vector<double> x(501), y(501), y2(501);
  for (int i = 0; i < 501; ++i) x[i] = i;
  EXPECT_EQ(stop_text_of([&] { spline(x, y, 501, 1e30, 1e30, y2); }),
            " SPLINE -E- # knots exceeds 500");
  EXPECT_EQ(stop_text_of([&] { spline(x, y, 500, 1e30, 1e30, y2); }), "(no stop)");
  // The bisection for x = 1 ends in the interval between the two equal knots.
  std::vector<double> twin{0, 1, 1}, values{0, 1, 2}, curv(3, 0.0);
  double value;
  EXPECT_EQ(stop_text_of([&] { splint(twin, values, curv, 3, 1.0, value); }),
            " SPLINT -E- bad xa input in splint");
}

TEST(Quadrature, TrapezoidAndSimpson) {
  EXPECT_EQ(trap(1, std::vector<double>{1}, std::vector<double>{5}), 0.0);
  EXPECT_EQ(trap(3, std::vector<double>{0, 1, 2}, std::vector<double>{0, 1, 2}), 2.0);
  EXPECT_NEAR(trap(3, std::vector<double>{0, 0.5, 2}, std::vector<double>{1, 1, 1}), 2.0, 1e-15);
  // Each rule integrates 1, x, x^2 and x^3 on [0, (n - 1) h] exactly (the trapezoid for n = 2
  // only lines).
  const double h = 0.3;
  for (int n = 2; n <= 13; ++n) {
    const int degree = n == 2 ? 1 : 3;
    for (int p = 0; p <= degree; ++p) {
      std::vector<double> y(n);
      for (int i = 0; i < n; ++i) y[i] = std::pow(i * h, p);
      const double length = (n - 1) * h;
      EXPECT_NEAR(simps(n, h, y), std::pow(length, p + 1) / (p + 1), 1e-13) << n << " " << p;
    }
  }
  EXPECT_NEAR(simps(3, 1.0, std::vector<double>{0, 1, 4}), 8.0 / 3.0, 1e-15);
  EXPECT_NEAR(simps(6, 0.7, std::vector<double>(6, 1.0)), 5 * 0.7, 1e-15);
  EXPECT_EQ(simps(1, 1.0, std::vector<double>{3}), 0.0);
}

TEST(PolynomialFit, InterpolatingPolynomial) {
  std::vector<double> cof(3);
  polcoe(std::vector<double>{0, 1, 2}, std::vector<double>{1, 2, 5}, 3, cof);
  EXPECT_NEAR(cof[0], 1.0, 1e-15);
  EXPECT_NEAR(cof[1], 0.0, 1e-15);
  EXPECT_NEAR(cof[2], 1.0, 1e-15);
  // A polynomial of degree 5 through six points, and one point alone.
  const double truth[] = {0.5, -1.0, 0.25, 2.0, -0.75, 0.125};
  std::vector<double> x{-1.5, -0.7, 0.1, 0.4, 1.1, 2.0}, y;
  for (double v : x) {
    double p = 0.0;
    for (int k = 5; k >= 0; --k) p = p * v + truth[k];
    y.push_back(p);
  }
  std::vector<double> c6(6);
  polcoe(x, y, 6, c6);
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(c6[k], truth[k], 1e-13) << k;
  std::vector<double> c1(1);
  polcoe(std::vector<double>{3}, std::vector<double>{7}, 1, c1);
  EXPECT_EQ(c1[0], 7.0);
  std::vector<double> many(16, 1.0), out(16);
  EXPECT_EQ(stop_text_of([&] { polcoe(many, many, 16, out); }), " POLCOE -E- # points exceeds 15");
}

TEST(PolynomialFit, WindowCubic) {
  // Exact cubic data in a window of 7 around point 10 of a longer curve.
  const int m = 3, k = 10;
  const double truth[] = {0.5, -1.0, 2.0, 3.0};  // x^3 first
  std::vector<double> y(20, 0.0), sig(20, 0.2), window;
  for (int i = k - m; i <= k + m; ++i) {
    double xi = 0.1 * (i - k);
    window.push_back(xi);
    y[i] = polyval(xi, truth);
  }
  std::vector<double> coef(4), cov(16);
  seriescoef(m, k, window, y, sig, coef, cov);
  for (int r = 0; r < 4; ++r) EXPECT_NEAR(coef[r], truth[r], 1e-9) << r;
  // cov is the inverse of the normal matrix: symmetric, and N cov = I.
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      EXPECT_NEAR(cov[c * 4 + r], cov[r * 4 + c], 1e-9 * std::fabs(cov[r * 4 + c]));
      double sum = 0.0;
      for (int q = 0; q < 4; ++q) {
        double element = 0.0;
        for (double xi : window) element += 25.0 * std::pow(xi, 6 - r - q);
        sum += element * cov[c * 4 + q];
      }
      EXPECT_NEAR(sum, r == c ? 1.0 : 0.0, 1e-8);
    }
  }
  EXPECT_EQ(polyval(2.0, std::vector<double>{1, 0, 0, 0}), 8.0);
  std::vector<double> identity(16, 0.0);
  for (int r = 0; r < 4; ++r) identity[r * 5] = 1.0;
  EXPECT_EQ(dispers(1.0, identity), 2.0);
  // dispers at the window centre (x = 0) is the standard deviation of the constant term.
  EXPECT_NEAR(dispers(0.0, cov), std::sqrt(cov[15]), 1e-15);
}

}  // namespace
}  // namespace pelmo
