// Principal frames of point sets with known moments, the handedness, the rotation matrix from
// three angles, and the orientation table's entries, order and cut.
#include "principal_axes.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "console_capture.hpp"
#include "sys/units.hpp"

namespace pelmo::superpose {
namespace {

double determinant(const Matrix3& m) {
  return m[0] * (m[4] * m[8] - m[5] * m[7]) - m[3] * (m[1] * m[8] - m[2] * m[7]) +
         m[6] * (m[1] * m[5] - m[2] * m[4]);
}

TEST(PrincipalAxes, OctahedronOfSixPointsHasItsMomentsAlongTheAxes) {
  // (±a, 0, 0), (0, ±b, 0), (0, 0, ±c): Ixx = (b² + c²)/3 and so on, no products.
  const double a = 1, b = 2, c = 3;
  const std::vector<Point> points = {{a, 0, 0},  {-a, 0, 0}, {0, b, 0},
                                     {0, -b, 0}, {0, 0, c},  {0, 0, -c}};
  for (MomentOrder order : {MomentOrder::descending, MomentOrder::ascending}) {
    Matrix3 m{};
    std::array<double, 3> lambda{};
    praxes(points, m, lambda);
    eigsrt(m, lambda, order);
    const std::array<double, 3> expected =
        order == MomentOrder::descending
            ? std::array<double, 3>{(b * b + c * c) / 3, (a * a + c * c) / 3, (a * a + b * b) / 3}
            : std::array<double, 3>{(a * a + b * b) / 3, (a * a + c * c) / 3, (b * b + c * c) / 3};
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(lambda[k], expected[k], 1e-12);
      const int axis = order == MomentOrder::descending ? k : 2 - k;
      EXPECT_NEAR(std::abs(m[3 * k + axis]), 1.0, 1e-12) << k;
    }
    EXPECT_NEAR(determinant(m), 1.0, 1e-12);
  }
}

TEST(PrincipalAxes, RandomTurnedBodyFrameIsRightHandedAndDiagonalises) {
  std::vector<Point> points;
  for (int i = 0; i < 50; ++i) {
    const double t = 0.3 * i;
    points.push_back({5 * std::cos(t), 2 * std::sin(t), 0.5 * std::sin(3 * t)});
  }
  Matrix3 turn{};
  getmatrot(0.4, -0.9, 2.1, turn);
  rotxyz(points, 0, turn);
  Matrix3 m{};
  std::array<double, 3> lambda{};
  praxes(points, m, lambda);
  eigsrt(m, lambda, MomentOrder::descending);
  EXPECT_GE(lambda[0], lambda[1]);
  EXPECT_GE(lambda[1], lambda[2]);
  EXPECT_NEAR(determinant(m), 1.0, 1e-12);
  rotxyz(points, 1, m);  // into the frame: the products of inertia vanish
  double xy = 0, xz = 0, yz = 0;
  for (const Point& p : points) {
    xy += p[0] * p[1];
    xz += p[0] * p[2];
    yz += p[1] * p[2];
  }
  EXPECT_NEAR(xy, 0, 1e-9);
  EXPECT_NEAR(xz, 0, 1e-9);
  EXPECT_NEAR(yz, 0, 1e-9);
}

TEST(PrincipalAxes, LineHasNoThirdMomentAndItsDirectionIsTheThirdAxis) {
  std::vector<Point> line;
  for (int i = -5; i <= 5; ++i) line.push_back({0.6 * i, 0.8 * i, 0});
  Matrix3 m{};
  std::array<double, 3> lambda{};
  praxes(line, m, lambda);
  eigsrt(m, lambda, MomentOrder::descending);
  EXPECT_NEAR(lambda[2], 0.0, 1e-12);
  EXPECT_NEAR(std::abs(m[6] * 0.6 + m[7] * 0.8), 1.0, 1e-12);
  EXPECT_NEAR(determinant(m), 1.0, 1e-12);
}

TEST(PrincipalAxes, QlIterationThatCannotConvergeReportsAndGoesOn) {
  // A NaN never passes the convergence test: after 30 iterations the line, no pause (which
  // would read the next line of an answer file), and the caller goes on.
  for (QlLimit limit : {QlLimit::report, QlLimit::silent}) {
    std::array<double, 3> d = {1.0, std::nan(""), 3.0}, e = {0.0, 0.5, 0.5};
    std::array<double, 9> z = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    bool converged = true;
    std::istringstream answers("go\n");
    std::ostringstream screen;
    {
      ConsoleRedirect redirect(answers, screen);
      converged = tqli(d, e, 3, z, limit);
    }
    EXPECT_FALSE(converged);
    // One line for each eigenvalue that did not converge (the NaN spreads to two of them).
    std::string expected;
    if (limit == QlLimit::report) {
      for (std::size_t at = 0; at < screen.str().size(); at += 29) {
        expected += " too many iterations on tqli\n";
      }
      EXPECT_FALSE(expected.empty());
    }
    EXPECT_EQ(screen.str(), expected);
    EXPECT_EQ(answers.tellg(), 0);  // nothing was read
  }
}

TEST(PrincipalAxes, GetmatrotIsRzRyRx) {
  Matrix3 m{};
  getmatrot(0, 0, 0, m);
  EXPECT_EQ(m, (Matrix3{1, 0, 0, 0, 1, 0, 0, 0, 1}));
  getmatrot(0, 0, std::numbers::pi / 2, m);
  std::vector<Point> x = {{1, 0, 0}};
  rotxyz(x, 0, m);
  EXPECT_NEAR(x[0][0], 0, 1e-15);
  EXPECT_NEAR(x[0][1], 1, 1e-15);
  // Composition of the three plain turns, applied one after the other.
  const double a1 = 0.3, a2 = -1.1, a3 = 2.4;
  getmatrot(a1, a2, a3, m);
  Point p = {0.2, -1.5, 0.7}, q = p;
  q = {q[0], std::cos(a1) * q[1] - std::sin(a1) * q[2], std::sin(a1) * q[1] + std::cos(a1) * q[2]};
  q = {std::cos(a2) * q[0] + std::sin(a2) * q[2], q[1], -std::sin(a2) * q[0] + std::cos(a2) * q[2]};
  q = {std::cos(a3) * q[0] - std::sin(a3) * q[1], std::sin(a3) * q[0] + std::cos(a3) * q[1], q[2]};
  std::vector<Point> turned = {p};
  rotxyz(turned, 0, m);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(turned[0][k], q[k], 1e-14);
}

TEST(PrincipalAxes, OrientationTableEntriesOrderAndCut) {
  // A body in its own frame against itself: entry 1 (1, 1, 1) gives 0 and sorts first.
  std::vector<Point> body;
  for (int i = 0; i < 40; ++i) {
    body.push_back({0.5 * i, 0.1 * i * i / 10.0, std::sin(0.7 * i)});
  }
  const double f2 = avgnn(body);
  OrientationTable table;
  const std::string screen =
      testing::console_text_of([&] { table = orientpdb8(body, f2, body, f2, false); });
  EXPECT_EQ(table.count, 8);
  EXPECT_EQ(table.entry[0], 1);
  EXPECT_EQ(table.sorted[0], 0.0);
  for (int t = 1; t < 8; ++t) EXPECT_LE(table.sorted[t - 1], table.sorted[t]);
  EXPECT_GE(table.cut, 1);
  double mean = 0;
  for (double d : table.sorted) mean += d / 8;
  EXPECT_GE(table.sorted[table.cut - 1], mean);
  if (table.cut > 1) {
    EXPECT_LT(table.sorted[table.cut - 2], mean);
  }
  EXPECT_EQ(screen.rfind("\n Principal axes orientation table\n\n"
                         "   Distance                       Orientation\n\n",
                         0),
            0u);
  EXPECT_NE(screen.find("\n---------------------------------------------\n"), std::string::npos);

  testing::console_text_of([&] { table = orientpdb8(body, f2, body, f2, true); });
  EXPECT_EQ(table.count, 4);
  for (int t = 1; t <= 4; ++t) EXPECT_FALSE(is_enantiomorph(table.signs_at(t)));
  EXPECT_TRUE(is_enantiomorph({1, 1, -1}));
  EXPECT_TRUE(is_enantiomorph({-1, -1, -1}));
}

}  // namespace
}  // namespace pelmo::superpose
