// The bead lattice and the occupancy of its knots against closed forms: twelve touching
// neighbours per bead, the knots of a small box far out, the lens volume of two bead spheres,
// an atom on a knot, the mean occupancy per atom π/(3√2), and the cell search against the
// search over every knot.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

#include "bead_lattice.hpp"
#include "console_capture.hpp"  // for console_text_of

namespace pelmo::mapavg {
namespace {

std::vector<double> lattice_in(const Box& box, double r, int& n) {
  double half = std::max({std::abs(box.xmin), std::abs(box.xmax), std::abs(box.ymin),
                          std::abs(box.ymax), std::abs(box.zmin), std::abs(box.zmax)}) + r;
  std::vector<double> xyz;
  int status = -1;
  damprlpd(half, r, n, 100000, xyz, box, status);
  EXPECT_EQ(status, 0);
  return xyz;
}

double distance(const std::vector<double>& a, std::size_t i, const std::vector<double>& b,
                std::size_t j) {
  const double dx = a[3 * i] - b[3 * j], dy = a[3 * i + 1] - b[3 * j + 1],
               dz = a[3 * i + 2] - b[3 * j + 2];
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

TEST(BeadLattice, EveryInnerBeadTouchesTwelve) {
  const double r = 1.5;
  int n = 0;
  const Box box{-12, 12, -12, 12, -12, 12};
  const std::vector<double> xyz = lattice_in(box, r, n);
  ASSERT_GT(n, 500);
  // Knot density of the face-centred cubic packing of spheres 2r apart: 1/(4√2 r³).
  EXPECT_NEAR(n / (24.0 * 24 * 24), 1 / (4 * std::sqrt(2.0) * r * r * r), 0.1 / (r * r * r));
  int inner = 0;
  for (std::size_t i = 0; i < static_cast<std::size_t>(n); ++i) {
    bool deep = true;
    for (int k = 0; k < 3; ++k) deep = deep && std::abs(xyz[3 * i + k]) < 12 - 3 * r;
    if (!deep) continue;
    ++inner;
    int touching = 0;
    for (std::size_t j = 0; j < static_cast<std::size_t>(n); ++j) {
      if (j == i) continue;
      const double d = distance(xyz, i, xyz, j);
      EXPECT_GE(d, 2 * r - 1e-9);
      touching += d < 2 * r + 1e-9;
    }
    EXPECT_EQ(touching, 12) << i;
  }
  EXPECT_GT(inner, 50);
  for (std::size_t i = 0; i < static_cast<std::size_t>(n); ++i) {
    EXPECT_LT(box.xmin, xyz[3 * i]);
    EXPECT_LT(xyz[3 * i + 2], box.zmax);
  }
}

TEST(BeadLattice, FailuresAndTheRaisedHalfSize) {
  std::vector<double> xyz;
  int n = 7, status = 0;
  double half = 10;
  const Box box{-9, 9, -9, 9, -9, 9};
  EXPECT_EQ(testing::console_text_of([&] { damprlpd(half, 0.0, n, 1000, xyz, box, status); }),
            " DAMPRLPD --E-  non-positive rAtom\n");
  EXPECT_EQ(status, 1);
  const std::string text =
      testing::console_text_of([&] { damprlpd(half, 1.0, n, 10, xyz, box, status); });
  EXPECT_EQ(status, 1);
  EXPECT_NE(text.find("DAMPRLPD --E-  nAtoms exceeds"), std::string::npos) << text;
  // A half-size that no lattice of the radius could hold, or one that is not a number.
  for (const double huge : {1e300, std::numeric_limits<double>::infinity(),
                            std::numeric_limits<double>::quiet_NaN()}) {
    half = huge;
    EXPECT_EQ(testing::console_text_of([&] { damprlpd(half, 1.0, n, 1000, xyz, box, status); }),
              " DAMPRLPD --E-  lattice too large for rAtom\n")
        << huge;
    EXPECT_EQ(status, 1) << huge;
  }
  half = 10;
  // g = trunc(R / r) = 5 is odd: R in (5r, (5 + 1/10) r] is raised to 5.1 r.
  half = 5.05;
  damprlpd(half, 1.0, n, 100000, xyz, box, status);
  EXPECT_EQ(status, 0);
  EXPECT_DOUBLE_EQ(half, 5.1);
  half = 5.2;  // beyond: kept
  damprlpd(half, 1.0, n, 100000, xyz, box, status);
  EXPECT_DOUBLE_EQ(half, 5.2);
}

TEST(BeadLattice, SmallBoxFarFromTheCentre) {
  // The knots of a box are those of the same lattice (same half-size and radius) in a box
  // around all of it, in the same order.
  const double r = 1.0;
  const Box whole{-20, 20, -20, 20, -20, 20};
  const Box part{12, 19, -4, 3, 3, 10};
  std::vector<double> all, some;
  int n_all = 0, n_some = 0, status = -1;
  double half = 20.5;
  damprlpd(half, r, n_all, 100000, all, whole, status);
  ASSERT_EQ(status, 0);
  half = 20.5;
  damprlpd(half, r, n_some, 100000, some, part, status);
  ASSERT_EQ(status, 0);
  std::vector<double> inside;
  for (std::size_t i = 0; i < all.size(); i += 3) {
    if (part.xmin < all[i] && all[i] < part.xmax && part.ymin < all[i + 1] &&
        all[i + 1] < part.ymax && part.zmin < all[i + 2] && all[i + 2] < part.zmax)
      inside.insert(inside.end(), {all[i], all[i + 1], all[i + 2]});
  }
  ASSERT_GT(n_some, 20);
  EXPECT_EQ(some, inside);

  // A thin rod of models 10000 Å out, the bead radius 0.25 Å: the loops over the whole
  // half-size (10^14 steps) hung the averaging; the knots near the rod take no time. Counted
  // by hand: layers z = i·r√2 for i = -2..2; the even ones unshifted hold 3 rows (y = 0, ±0.5)
  // of 39 knots (x = 9990.5 .. 10009.5), the odd ones shifted by ±r 4 rows of 40:
  // 3·3·39 + 2·4·40 = 671.
  const Box rod{9990, 10010, -1, 1, -1, 1};
  half = 10010.5;
  int n = 0;
  std::vector<double> xyz;
  damprlpd(half, 0.25, n, 100000, xyz, rod, status);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(n, 671);
}

TEST(BeadOccupancy, IncrementIsTheLensOfTwoBeads) {
  // Two spheres of radius r at distance s share π(4r + s)(2r − s)²/12; over 4πr³/3.
  const double r = 1.7;
  for (double u : {0.0, 0.1, 0.25, 0.5, 0.77, 0.999, 1.0, 1.4}) {
    const double s = 2 * r * u;
    const double lens = s < 2 * r ? std::numbers::pi * (4 * r + s) * (2 * r - s) * (2 * r - s) / 12
                                  : 0.0;
    EXPECT_NEAR(bead_overlap(u), lens / (4 * std::numbers::pi * r * r * r / 3), 1e-12) << u;
  }
}

TEST(BeadOccupancy, AtomOnAKnotAndTheMeanPerAtom) {
  const double r = 1.0;
  int n = 0;
  const std::vector<double> knots = lattice_in({-10, 10, -10, 10, -10, 10}, r, n);
  std::size_t centre = 0;
  for (std::size_t i = 1; i < static_cast<std::size_t>(n); ++i)
    if (distance(knots, i, {0, 0, 0}, 0) < distance(knots, centre, {0, 0, 0}, 0)) centre = i;
  const std::vector<double> on_knot(knots.begin() + 3 * centre, knots.begin() + 3 * centre + 3);
  Occupancy o = occupancy_of(on_knot, knots, r);
  double total = 0;
  for (double v : o.occupancy) total += v;
  EXPECT_DOUBLE_EQ(o.occupancy[centre], 1.0);
  EXPECT_DOUBLE_EQ(total, 1.0) << "the twelve touching beads get nothing (u = 1)";
  EXPECT_EQ(o.hits[centre], 1);

  // Atoms spread evenly well inside: per atom the knot density 1/(4√2 r³) times the integral
  // of the overlap, a bead volume 4πr³/3, that is π/(3√2).
  std::mt19937 random(5);
  std::uniform_real_distribution<double> inside(-5, 5);
  std::vector<double> atoms;
  for (int a = 0; a < 3000 * 3; ++a) atoms.push_back(inside(random));
  o = occupancy_of(atoms, knots, r);
  total = 0;
  for (double v : o.occupancy) total += v;
  EXPECT_NEAR(total / 3000, std::numbers::pi / (3 * std::sqrt(2.0)), 0.005);
  EXPECT_TRUE(o.remote.empty());
}

TEST(BeadOccupancy, CellSearchGivesTheSumsOfTheFullSearch) {
  const double r = 1.25;
  int n = 0;
  const std::vector<double> knots = lattice_in({-6, 6, -5, 5, -4, 4}, r, n);
  std::mt19937 random(11);
  std::uniform_real_distribution<double> spread(-9, 9);  // some atoms remote from every knot
  std::vector<double> atoms;
  for (int a = 0; a < 400 * 3; ++a) atoms.push_back(spread(random));
  atoms.insert(atoms.end(), {knots[0], knots[1], knots[2], 40, 40, 40});
  const Occupancy o = occupancy_of(atoms, knots, r);
  std::vector<double> sums(static_cast<std::size_t>(n), 0.0);
  std::vector<int> hits(static_cast<std::size_t>(n), 0);
  std::vector<std::pair<int, double>> remote;
  for (std::size_t a = 0; a < atoms.size() / 3; ++a) {
    std::size_t nearest = 0;
    for (std::size_t k = 0; k < static_cast<std::size_t>(n); ++k) {
      const double d = distance(atoms, a, knots, k);
      if (d < distance(atoms, a, knots, nearest)) nearest = k;
      bool close = true;
      for (int c = 0; c < 3; ++c) close = close && std::abs(atoms[3 * a + c] - knots[3 * k + c]) < 2 * r;
      if (close) sums[k] += bead_overlap(d / (2 * r));
    }
    ++hits[nearest];
    const double d = distance(atoms, a, knots, nearest);
    if (d * d > 2 * r * r) remote.emplace_back(static_cast<int>(a) + 1, d / r);
  }
  EXPECT_EQ(o.occupancy, sums);
  EXPECT_EQ(o.hits, hits);
  ASSERT_EQ(o.remote.size(), remote.size());
  ASSERT_GT(remote.size(), 10u);
  for (std::size_t i = 0; i < remote.size(); ++i) {
    EXPECT_EQ(o.remote[i].first, remote[i].first);
    EXPECT_NEAR(o.remote[i].second, remote[i].second, 1e-12);
  }
}

}  // namespace
}  // namespace pelmo::mapavg
