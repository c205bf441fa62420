// The NSD and its searches against analytic values (a cubic lattice and its shifted copy, a
// single point) and their symmetries, and the cell grid against the exhaustive search on sets
// of every shape, point by point and bit for bit.
#include "discrepancy.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "num/random.hpp"

namespace pelmo::superpose {
namespace {

std::vector<Point> cubic_lattice(int n, double spacing, Point shift = {0, 0, 0}) {
  std::vector<Point> points;
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      for (int k = 0; k < n; ++k) {
        points.push_back({i * spacing + shift[0], j * spacing + shift[1], k * spacing + shift[2]});
      }
    }
  }
  return points;
}

std::vector<Point> random_cloud(int n, int seed, Point scale) {
  std::int32_t idum = -seed;
  std::vector<Point> points(n);
  for (Point& p : points) {
    for (int k = 0; k < 3; ++k) p[k] = (ran1(idum) - 0.5) * scale[k];
  }
  return points;
}

TEST(Discrepancy, AnalyticValuesAndSymmetries) {
  const double a = 3.8;
  const std::vector<Point> lattice = cubic_lattice(5, a);
  EXPECT_NEAR(std::sqrt(avgnn(lattice)), a, 1e-12);
  EXPECT_EQ(nsd(lattice, a * a, lattice, a * a), 0.0);
  // Every point of the copy shifted by a/2 along X is a/2 from its nearest partner both ways:
  // NSD = √(½·(¼ + ¼)) = 0.5.
  const std::vector<Point> shifted = cubic_lattice(5, a, {a / 2, 0, 0});
  EXPECT_NEAR(nsd(lattice, a * a, shifted, a * a), 0.5, 1e-12);

  const std::vector<Point> b = random_cloud(300, 7, {30, 20, 10});
  const std::vector<Point> c = random_cloud(200, 8, {25, 25, 12});
  const double fb2 = avgnn(b), fc2 = avgnn(c);
  EXPECT_EQ(nsd(b, fb2, c, fc2), nsd(c, fc2, b, fb2));
  EXPECT_EQ(nsdflip(b, fb2, c, fc2, {1, 1, 1}), nsd(b, fb2, c, fc2));
  std::vector<Point> reflected = c;
  for (Point& p : reflected) p = {-p[0], -p[1], -p[2]};
  EXPECT_EQ(nsdflip(b, fb2, c, fc2, {-1, -1, -1}), nsd(b, fb2, reflected, fc2));
  std::vector<Point> mirrored_y = c;
  for (Point& p : mirrored_y) p[1] = -p[1];
  EXPECT_EQ(nsdflip(b, fb2, c, fc2, {1, -1, 1}), nsd(b, fb2, mirrored_y, fc2));

  // One point: no partner, fineness² 1e20; the term scaled by it vanishes.
  const std::vector<Point> single = {{1, 2, 3}};
  EXPECT_EQ(avgnn(single), 1e20);
  const std::vector<Point> pair = {{0, 0, 0}, {2, 0, 0}};
  EXPECT_NEAR(nsd(single, 1e20, pair, 4.0),
              std::sqrt(0.5 * ((1 + 4 + 9) + (9 + 1 + 4)) / (2 * 1e20) + 0.5 * 14 / 4.0), 1e-12);
  // Two coincident points: nearest distance 0.
  const std::vector<Point> twins = {{1, 1, 1}, {1, 1, 1}, {4, 1, 1}};
  EXPECT_NEAR(avgnn(twins), std::pow((0 + 0 + 3) / 3.0, 2), 1e-15);
}

TEST(Discrepancy, NearestPointTiesGoToTheLowerIndex) {
  const std::vector<Point> points = {{5, 0, 0}, {1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {1, 0, 0}};
  int index = 0;
  double d2 = 0;
  supdist({0, 0, 0}, points, index, d2);
  EXPECT_EQ(index, 2);
  EXPECT_EQ(d2, 1.0);
  sdist({0, 0, 0}, points, {-1, 1, 1}, index, d2);  // (−5, 0, 0), (−1, 0, 0), (1, 0, 0), ...
  EXPECT_EQ(index, 2);
  sdist({-5, 0, 0}, points, {-1, 1, 1}, index, d2);
  EXPECT_EQ(index, 1);
  EXPECT_EQ(d2, 0.0);
  const NearestPointGrid grid(points);
  grid.nearest({0, 0, 0}, index, d2);
  EXPECT_EQ(index, 1);  // 0-based
  EXPECT_EQ(d2, 1.0);
  grid.nearest({1, 0, 0}, index, d2, 1);  // itself excluded: its twin at index 4
  EXPECT_EQ(index, 4);
  EXPECT_EQ(d2, 0.0);
}

TEST(Discrepancy, GridReturnsTheExhaustiveAnswer) {
  struct Shape {
    const char* what;
    std::vector<Point> points;
  };
  std::vector<Point> line, plane, lattice = cubic_lattice(6, 2.0);
  for (int i = 0; i < 200; ++i) line.push_back({0.37 * i, 0, 0});
  std::vector<Point> flat = random_cloud(400, 3, {40, 40, 0});
  std::vector<Point> duplicates = random_cloud(100, 4, {5, 5, 5});
  duplicates.insert(duplicates.end(), duplicates.begin(), duplicates.begin() + 50);
  const std::vector<Shape> shapes = {
      {"cloud", random_cloud(1500, 1, {60, 40, 20})},
      {"line", line},
      {"plane", flat},
      {"lattice with equal distances", lattice},
      {"duplicates", duplicates},
      {"one point", {{3, 4, 5}}},
  };
  // Queries inside, around and far outside each set, and on lattice midpoints (ties).
  std::vector<Point> queries = random_cloud(600, 9, {200, 150, 100});
  const std::vector<Point> near = random_cloud(600, 10, {60, 40, 20});
  queries.insert(queries.end(), near.begin(), near.end());
  for (const Point& p : cubic_lattice(5, 2.0, {1, 1, 1})) queries.push_back(p);
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(shape.what);
    const NearestPointGrid grid(shape.points);
    for (const Point& q : queries) {
      int exhaustive = 0, indexed = 0;
      double d2e = 0, d2i = 0;
      supdist(q, shape.points, exhaustive, d2e);
      grid.nearest(q, indexed, d2i);
      ASSERT_EQ(indexed + 1, exhaustive);
      ASSERT_EQ(d2i, d2e);
    }
    EXPECT_EQ(avgnn_indexed(shape.points, grid), avgnn(shape.points));
  }
  const std::vector<Point> a = random_cloud(800, 11, {50, 30, 20});
  std::vector<Point> b = random_cloud(700, 12, {45, 35, 25});
  NsdEvaluator evaluate(a, avgnn(a), avgnn(b));
  EXPECT_EQ(evaluate(b), nsd(a, avgnn(a), b, avgnn(b)));
  for (Point& p : b) p[0] += 7.5;  // moved: the moving grid is rebuilt
  EXPECT_EQ(evaluate(b), nsd(a, avgnn(a), b, avgnn(b)));
}

// The evaluator along a minimiser's path: difference steps of every size around a point,
// line-search steps and jumps, on an irregular set and on a lattice with equal distances: the
// NSD equals the exhaustive one to the last bit at every call.
TEST(Discrepancy, EvaluatorAlongSmallAndLargeMovesEqualsTheExhaustiveNsd) {
  std::mt19937 random(21);
  std::uniform_real_distribution<double> unit(-1, 1);
  for (const std::vector<Point>& b0 : {random_cloud(500, 31, {40, 25, 15}), cubic_lattice(7, 2.0)}) {
    const std::vector<Point> a = random_cloud(450, 32, {38, 26, 14});
    NsdEvaluator evaluate(a, avgnn(a), avgnn(b0));
    std::vector<Point> b = b0;
    Point centre_shift{0, 0, 0};
    for (int step = 0; step < 60; ++step) {
      // Every fourth call a larger step becomes the new centre; the others probe around it.
      const double size = step % 4 == 0 ? 1.5 : std::pow(10.0, -1 - step % 5);
      Point shift{};
      for (int k = 0; k < 3; ++k) shift[k] = centre_shift[k] + size * unit(random);
      if (step % 4 == 0) centre_shift = shift;
      const double angle = size * unit(random) * 0.05;
      const double c = std::cos(angle), s = std::sin(angle);
      for (std::size_t i = 0; i < b.size(); ++i) {
        const Point& p = b0[i];
        b[i] = {c * p[0] - s * p[1] + shift[0], s * p[0] + c * p[1] + shift[1], p[2] + shift[2]};
      }
      ASSERT_EQ(evaluate(b), nsd(a, avgnn(a), b, avgnn(b0))) << "step " << step;
    }
  }
}

}  // namespace
}  // namespace pelmo::superpose
