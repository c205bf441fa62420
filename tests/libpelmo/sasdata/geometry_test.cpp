// Geometry against independent truth: Fibonacci numbers and the pole rule of the grid,
// orthogonality of the rotation matrices and their composition, coordinate round trips, and
// the Legendre table against closed forms.
#include "sasdata/geometry.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "num/special_functions.hpp"
#include "sasdata/legendre_rows.hpp"
#include "sasdata/multipole_tables.hpp"
#include "sys/failure.hpp"

namespace pelmo {
namespace {

// Tests the direction grid, the tables built on it, rotations and coordinate conversions against
// values known independently. agrid fills the tables that angular_tables() returns, so it is
// called before they are read. Rotation matrices are nine numbers stored row by row; the Euler
// matrix is compared with a chain of single-axis turns and then inverted back to its angles.
constexpr double pi = 3.141592653589793;

TEST(FibonacciGrid, CountsPolesAndOrder2) {
  struct Row {
    int order, count;
  };
  // N = Fib(n + 1): 1, 2, 3, 5, ..., Fib(18) = 2584, Fib(19) = 4181.
  for (Row r : {Row{0, 2}, {1, 2}, {2, 3}, {3, 4}, {4, 6}, {17, 2585}, {18, 4182}}) {
    // 4182 is Fib(19) + 1, so order 18, the highest accepted, fills the arrays to the last
    // element.
    std::vector<double> theta(4182), phi(4182);
    int count = 0;
    fibgrd(r.order, count, theta, phi, 4182);
    EXPECT_EQ(count, r.count) << r.order;
    const int n = count - 1;
    // Orders 0 and 1 give two points with no interior node between them. From three points on, the
    // first angle is half the second and the last stays short of π, so neither end sits on a pole.
    if (n >= 2) {
      EXPECT_DOUBLE_EQ(theta[0], theta[1] / 2);
      EXPECT_GT(theta[n], theta[n - 1]);
      EXPECT_LT(theta[n], pi);
    }
  }
  std::vector<double> theta(10), phi(10);
  int count = 0;
  fibgrd(2, count, theta, phi, 10);
  EXPECT_NEAR(theta[0], pi / 4, 1e-15);
  EXPECT_NEAR(theta[1], pi / 2, 1e-15);
  EXPECT_NEAR(theta[2], 3 * pi / 4, 1e-15);
  EXPECT_NEAR(phi[1], pi, 1e-10);
  EXPECT_EQ(phi[0], 0.0);
  EXPECT_EQ(phi[2], 0.0);
  std::vector<double> big(4182);
  // Order 19 is one too many; order 100 (Fib(101) > 2^63) stops the same way.
  for (int order : {19, 100}) {
    // The message is checked inside the handler, and the rethrow lets EXPECT_THROW still see the
    // exception and its type.
    EXPECT_THROW(
        {
          try {
            fibgrd(order, count, big, big, 4182);
          } catch (const Failure& f) {
            EXPECT_STREQ(f.what(), " FIBGRD -E-: too high order of Fibonacci number");
            throw;
          }
        },
        Failure)
        << order;
  }
}

TEST(AngularTables, LegendreAndHarmonicRows) {
  agrid(4, 5);
  const AngularTables& t = angular_tables();
  EXPECT_EQ(t.count, 9);
  // P_2^1(x) = −3x√(1 − x²) with the Condon–Shortley phase; node 501 is x ≈ 0.
  const double x = -1 + 0.00199999999 * 700;
  // The Legendre node index counts from 1, so node 701 is 700 steps above −1, at x ≈ 0.4.
  EXPECT_NEAR(t.legendre_at(indxlm(2, 1), 701), -3 * x * std::sqrt(1 - x * x), 1e-13);
  EXPECT_NEAR(t.legendre_at(indxlm(3, 0), 701), 0.5 * (5 * x * x * x - 3 * x), 1e-13);
  // Here the angle index counts from 0 in steps of π/1000: 500 is π/2 and 250 is π/4, each
  // multiplied by m.
  EXPECT_NEAR(t.sin_m(500, 2), std::sin(2 * pi / 2), 1e-13);
  EXPECT_NEAR(t.cos_m(250, 3), std::cos(3 * pi / 4), 1e-13);
  for (int k = 0; k < t.count; ++k) {
    EXPECT_NEAR(t.cos_theta[k] * t.cos_theta[k] + t.sin_theta[k] * t.sin_theta[k], 1, 1e-15);
  }
}

TEST(LegendreRows, AgreeWithPlgndr) {
  std::vector<double> row(packed_count(30));
  for (double x : {-0.999, -0.3, 0.0, 0.71, 1.0}) {
    detail::legendre_all_orders(30, x, row.data());
    for (int l = 0; l <= 30; ++l) {
      for (int m = 0; m <= l; ++m) {
        const double p = plgndr(l, m, x);
        // The bound is absolute for small values and relative above 1, since unnormalised P_l^m
        // grow huge: |P_30^30(0)| = 59!! ≈ 2.9e40. indxlm counts from 1, hence the − 1.
        EXPECT_NEAR(row[indxlm(l, m) - 1], p, 1e-12 * std::max(1.0, std::fabs(p)));
      }
    }
  }
}

TEST(Rotations, EulerAndAxisMatrices) {
  const double a = 0.4, b = 1.3, g = -2.1;
  Matrix3 r;
  eulrot(a, b, g, r);
  // Orthogonal with determinant 1.
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      double dot = 0;
      for (int k = 0; k < 3; ++k) dot += r[3 * i + k] * r[3 * j + k];
      EXPECT_NEAR(dot, i == j ? 1 : 0, 1e-15);
    }
  }
  // Rz(−α)·Ry(−β)·Rz(−γ) equals three axis turns applied in order: first −γ about Z.
  const double p[3] = {0.3, -1.2, 2.5};
  Matrix3 zg, yb, za;
  axisrot(0, 0, -g, zg);
  // The first two arguments are the polar angles of the axis: (0, 0) is Z and (π/2, π/2) is Y.
  axisrot(pi / 2, pi / 2, -b, yb);
  axisrot(0, 0, -a, za);
  double u[3], v[3], w[3], direct[3];
  apply_matrix(zg, p, u);
  apply_matrix(yb, u, v);
  apply_matrix(za, v, w);
  rotvec(p, a, b, g, direct);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(direct[i], w[i], 1e-14);
  // A quarter turn about Z sends X to Y (counter-clockwise).
  axisrot(0, 0, pi / 2, zg);
  const double x_axis[3] = {1, 0, 0};
  apply_matrix(zg, x_axis, u);
  EXPECT_NEAR(u[1], 1.0, 1e-15);
}

TEST(Rotations, EulgetInvertsEulrot) {
  const double pi = 3.14159265358979323846;
  // The −1 start values show that eulget writes all three angles, zeros included.
  double a = -1, b = -1, g = -1;
  Matrix3 r = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  eulget(r, a, b, g);
  EXPECT_EQ(a, 0.0);
  EXPECT_EQ(b, 0.0);
  EXPECT_EQ(g, 0.0);
  r = {0, 1, 0, -1, 0, 0, 0, 0, 1};  // 90° about z: α = atan2(−1, 0) + 2π
  eulget(r, a, b, g);
  EXPECT_DOUBLE_EQ(a, 1.5 * pi);
  EXPECT_EQ(b, 0.0);
  EXPECT_EQ(g, 0.0);
  // acos of a value above 1 is NaN, which would fail the comparison with 0, so the rounding excess
  // must not reach the result.
  r = {1, 0, 0, 0, 1, 0, 0, 0, 1 + 1e-15};  // R33 just above 1 by rounding
  eulget(r, a, b, g);
  EXPECT_EQ(b, 0.0);
  r = {1, 0, 0, 0, -1, 0, 0, 0, -1 - 1e-15};
  eulget(r, a, b, g);
  EXPECT_DOUBLE_EQ(b, pi);
  // Random angles with 0 < β < π come back, α and γ in [0, 2π).
  std::uint32_t state = 12345;
  // The state wraps modulo 2³² and its upper 24 bits are scaled to [0, 1). The fixed seed gives
  // the same angles on each run.
  const auto uniform = [&state] {
    state = state * 1664525u + 1013904223u;
    return (state >> 8) / 16777216.0;
  };
  for (int i = 0; i < 1000; ++i) {
    // β keeps 0.01 away from 0 and π, where only a combination of α and γ is determined and the
    // pair could not come back.
    const double alpha = (2 * uniform() - 1) * 2 * pi, beta = 0.01 + uniform() * (pi - 0.02),
                 gamma = (2 * uniform() - 1) * 2 * pi;
    eulrot(alpha, beta, gamma, r);
    eulget(r, a, b, g);
    // fmod keeps the sign of its dividend, so 4π is added first: α = −π/2 becomes 3.5π and then
    // 1.5π.
    EXPECT_NEAR(a, std::fmod(alpha + 4 * pi, 2 * pi), 1e-9) << i;
    EXPECT_NEAR(b, beta, 1e-9) << i;
    EXPECT_NEAR(g, std::fmod(gamma + 4 * pi, 2 * pi), 1e-9) << i;
    EXPECT_GE(a, 0.0);
    EXPECT_LT(a, 2 * pi);
  }
}

TEST(Coordinates, PolarRoundTripAndEdges) {
  struct Row {
    double xyz[3], r, theta, phi;
  };
  // The edge rows fix the conventions: the origin has both angles 0, a point on the Z axis has φ =
  // 0, and −Y gives 3π/2 rather than −π/2.
  const Row rows[] = {{{0, 0, 0}, 0, 0, 0},
                      {{0, -1, 0}, 1, pi / 2, 3 * pi / 2},
                      {{0, 0, -2}, 2, pi, 0},
                      {{1, 1, std::sqrt(2.0)}, 2, pi / 4, pi / 4}};
  for (const Row& row : rows) {
    double r, t, f;
    car2sph(row.xyz, r, t, f);
    EXPECT_NEAR(r, row.r, 1e-15);
    EXPECT_NEAR(t, row.theta, 1e-15);
    EXPECT_NEAR(f, row.phi, 1e-15);
    double back[3];
    poldec(r, t, f, back);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(back[i], row.xyz[i], 1e-15);
  }
  const double a[3] = {1, 2, 3}, b[3] = {4, 6, 3};
  // The result is the squared distance: 9 + 16 + 0 = 25, not 5.
  EXPECT_EQ(dist2(a, b), 25.0);
}

TEST(ChainAngles, RightAndStraightAngles) {
  // Four points packed as x, y, z: (1,0,0), (0,0,0), (0,1,0), (0,2,0). The angle in degrees
  // belongs to the middle point of three, so the two chain ends keep their −1.
  const std::vector<double> chain = {1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 2, 0};
  std::vector<double> angle = {-1, -1, -1, -1};
  getang2(4, chain, angle);
  EXPECT_EQ(angle[0], -1);
  EXPECT_NEAR(angle[1], 90.0, 1e-12);
  EXPECT_NEAR(angle[2], 180.0, 1e-12);
  EXPECT_EQ(angle[3], -1);
}

}  // namespace
}  // namespace pelmo
