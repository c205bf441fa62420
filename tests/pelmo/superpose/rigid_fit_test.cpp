// The NSD minimisation alone, without pre-alignment: it undoes a known small motion of a
// body; the bounds of the symmetry classes hold.
#include "rigid_fit.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "console_capture.hpp"
#include "num/random.hpp"
#include "principal_axes.hpp"

namespace pelmo::superpose {
namespace {

// An irregular body: points 2.5 Å or more apart in an ellipsoid of semi-axes 24, 12, 8 Å.
std::vector<Point> body(int n, std::int32_t seed) {
  // A negative idum is how ran1 is seeded, so one seed gives the same body on every run.
  std::int32_t idum = -seed;
  std::vector<Point> points;
  // There is no limit on attempts: the loop ends only once n points fit at this spacing, so a much
  // larger n could run forever.
  while (static_cast<int>(points.size()) < n) {
    const Point p = {24 * (2 * ran1(idum) - 1), 12 * (2 * ran1(idum) - 1),
                     8 * (2 * ran1(idum) - 1)};
    // Draws fill the enclosing box; dropping those outside the ellipsoid leaves the rest uniform
    // within it.
    if (std::pow(p[0] / 24, 2) + std::pow(p[1] / 12, 2) + std::pow(p[2] / 8, 2) > 1) continue;
    bool apart = true;
    for (const Point& q : points) {
      const double d2 =
          std::pow(p[0] - q[0], 2) + std::pow(p[1] - q[1], 2) + std::pow(p[2] - q[2], 2);
      // Squared distances are compared, 2.5² = 6.25, which saves the root.
      if (d2 < 6.25) apart = false;
    }
    if (apart) points.push_back(p);
  }
  return points;
}

TEST(RigidFit, UndoesASmallTurnAndShift) {
  const std::vector<Point> fixed = body(400, 3);
  // The copy turned 15° about the axis (1, 2, 2)/3 and shifted by 1.5 Å.
  const double angle = 15 * std::numbers::pi / 180;
  // The turn formula below needs a unit axis: (1 + 4 + 4)/9 = 1.
  const std::array<double, 3> u = {1.0 / 3, 2.0 / 3, 2.0 / 3};
  Matrix3 turn{};
  const double c = std::cos(angle), s = std::sin(angle);
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      const int cross = (i + 1) % 3 == j ? -1 : ((j + 1) % 3 == i ? 1 : 0);
      // The axis that is neither i nor j: i = 0, j = 1 gives 2. On the diagonal k can be 3 or -1,
      // so u[k] may be read only when i ≠ j.
      const int k = 3 - i - j;
      // Element (i, j) is stored at 3j + i, column by column; every product below relies on this
      // order.
      turn[3 * j + i] = (i == j ? c : 0) + (1 - c) * u[i] * u[j] + (i == j ? 0 : cross * s * u[k]);
    }
  }
  const Point shift = {1.5 * 0.6, -1.5 * 0.8, 0.0};
  std::vector<Point> moving = fixed;
  for (Point& p : moving) {
    // All three old coordinates are needed for each new one, so p must not be overwritten while it
    // is read.
    const Point q = p;
    for (int i = 0; i < 3; ++i) {
      p[i] = turn[i] * q[0] + turn[3 + i] * q[1] + turn[6 + i] * q[2] + shift[i];
    }
  }
  const double f2 = avgnn(fixed);
  const MotionBounds bounds =
      motion_bounds(SymmetryClass::free,
                    {10, 10, 10, std::numbers::pi / 4, std::numbers::pi / 4, std::numbers::pi / 4});
  FitResult result;
  testing::console_text_of([&] { result = minimise_nsd(fixed, f2, moving, f2, bounds); });
  // Shows that the bodies start well apart, so the small final distance is the fit's doing.
  EXPECT_GT(result.start_distance, 0.5);
  EXPECT_LT(result.final_distance, 0.01);
  // R(x)·turn must be the identity and R(x)·shift + t = 0.
  Matrix3 r{};
  getmatrot(result.x[3], result.x[4], result.x[5], r);
  double worst_degrees = 0;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) {
      double product = 0;
      for (int k = 0; k < 3; ++k) product += r[3 * k + i] * turn[3 * j + k];
      // Off the diagonal, a small leftover turn shows up as its angle in radians, hence the
      // conversion to degrees.
      worst_degrees =
          std::max(worst_degrees, std::abs(product - (i == j)) * 180 / std::numbers::pi);
    }
  }
  EXPECT_LT(worst_degrees, 0.05);
  for (int i = 0; i < 3; ++i) {
    // A fitted point is R(turn·q + shift) + t, so once R·turn is the identity, R·shift + t is what
    // remains.
    const double moved_shift = r[i] * shift[0] + r[3 + i] * shift[1] + r[6 + i] * shift[2];
    EXPECT_NEAR(moved_shift + result.x[i], 0.0, 0.01) << i;
  }
  RecordProperty("evaluations", result.evaluations);
}

TEST(RigidFit, SymmetryClassesAndTheirBounds) {
  struct Row {
    const char* symbol;
    SymmetryClass expected;
  };
  // P22 and P23 differ in class, so the first digit alone cannot decide it.
  for (const Row& row : std::vector<Row>{{"P1", SymmetryClass::free},
                                         {"P15", SymmetryClass::free},
                                         {"P22", SymmetryClass::none},
                                         {"P222", SymmetryClass::none},
                                         {"P3", SymmetryClass::about_z},
                                         {"P32", SymmetryClass::about_z},
                                         {"P23", SymmetryClass::about_z},
                                         {"PICO", SymmetryClass::about_z}}) {
    EXPECT_EQ(symmetry_class(row.symbol), row.expected) << row.symbol;
  }
  const std::array<double, 3> moments = {40, 20, 10};
  MotionBounds bounds = motion_bounds(SymmetryClass::free, moments);
  // Shift bounds are half the moment, either way: 40 gives 20, and 10 gives -5.
  EXPECT_EQ(bounds.upper[0], 20);
  EXPECT_EQ(bounds.lower[2], -5);
  EXPECT_EQ(bounds.upper[5], std::numbers::pi / 4);
  bounds = motion_bounds(SymmetryClass::none, moments);
  for (int k = 0; k < 6; ++k) EXPECT_EQ(bounds.upper[k] - bounds.lower[k], 0.0);
  bounds = motion_bounds(SymmetryClass::about_z, moments);
  // Only the shift along z and the third angle stay free.
  for (int k = 0; k < 6; ++k) EXPECT_EQ(bounds.upper[k] > 0, k == 2 || k == 5) << k;
}

}  // namespace
}  // namespace pelmo::superpose
