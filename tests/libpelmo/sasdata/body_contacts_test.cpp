// The contact graph of rigid bodies: the overlap and contact sums of a few atoms placed by
// hand, the disconnectivity of small graphs, and the cell search against the comparison of
// every atom pair on an icosahedral shell of bodies.
#include "sasdata/body_contacts.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <random>
#include <vector>

#include "sasdata/symmetry.hpp"

namespace pelmo {
namespace {

// Body slots filled from per-body atom lists.
struct Bodies {
  std::vector<int> count;
  std::vector<double> xyz;
  explicit Bodies(const std::vector<std::vector<std::array<double, 3>>>& atoms)
      : xyz(3 * body_slot_atoms * atoms.size(), 0.0) {
    for (std::size_t b = 0; b < atoms.size(); ++b) {
      count.push_back(static_cast<int>(atoms[b].size()));
      for (std::size_t i = 0; i < atoms[b].size(); ++i)
        for (int c = 0; c < 3; ++c) xyz[3 * (b * body_slot_atoms + i) + c] = atoms[b][i][c];
    }
  }
};

TEST(ContactGraph, HandPlacedAtoms) {
  const double d0 = contact_distance;
  using Atoms = std::vector<std::vector<std::array<double, 3>>>;
  struct Row {
    Atoms atoms;
    double overlap;
    std::vector<int> contacts;  // per body
    double disconnectivity;
    const char* where;
  };
  const std::vector<Row> rows = {
      {{{{0, 0, 0}}, {{3, 0, 0}}}, (1 / 3.0 - 1 / d0) / 2, {0, 0}, std::log(2.0), "3 Å apart"},
      {{{{0, 0, 0}}, {{0, 5, 0}}}, 0, {0, 0}, std::log(2.0), "s = 0.2, no contact"},
      {{{{0, 0, 0}, {0, 0, 9}}, {{5, 0, 0}, {5, 0, 9}}}, 0, {1, 1}, 0, "s = 0.4, contact"},
      {{{{0, 0, 0}}, {{0.001, 0, 0}}}, (1 / 0.01 - 1 / d0) / 2, {0, 0}, std::log(2.0),
       "0.001 Å: 1/0.01"},
      {{{{0, 0, 0}, {0, 1, 0}}, {{0, 0, 7.5}}}, 0, {1, 1}, 0, "1/7.5 + 1/7.57 > 0.25"},
      {{{{0, 0, 0}, {0, 1, 0}}, {{0, 0, 7.5}, {7.61, 0, 0}}}, 0, {1, 1}, 0,
       "a pair past 2 d0 on one axis adds nothing"},
      {{{{0, 0, 0}}, {{0, 0, 7.5}, {7.7, 0, 0}}}, 0, {0, 0}, std::log(2.0),
       "only the pair at 7.5 counts: 0.133 ≤ 0.25"},
      {{{{0, 0, 0}, {0, 0, 1}}, {{4, 0, 0}, {4, 0, 1}}, {{40, 0, 0}}}, 0, {1, 1, 0},
       std::log(1.5), "only 1 and 2 touch"},
      {{{{0, 0, 0}}, {{0, 0, 8}}}, 0, {0, 0}, std::log(2.0), "2 d0 = 7.6 on one axis"},
  };
  for (const Row& r : rows) {
    const Bodies b(r.atoms);
    const int nb = static_cast<int>(b.count.size());
    ContactGraph g, reference;
    contactgraph(nb, b.count, b.xyz, d0, g);
    detail::contactgraph_exhaustive(nb, b.count, b.xyz, d0, reference);
    EXPECT_NEAR(g.overlap, r.overlap, 1e-12) << r.where;
    EXPECT_EQ(g.count, r.contacts) << r.where;
    EXPECT_NEAR(g.disconnectivity, r.disconnectivity, 1e-14) << r.where;
    EXPECT_EQ(g.list, reference.list) << r.where;
    EXPECT_EQ(g.overlap, reference.overlap) << r.where;
  }
  // A chain of three: the lists name the partners, 1-based and increasing.
  const Bodies chain({{{0, 0, 0}, {0, 0, 1}}, {{4.5, 0, 0}, {4.5, 0, 1}}, {{9, 0, 0}, {9, 0, 1}}});
  ContactGraph g;
  contactgraph(3, chain.count, chain.xyz, contact_distance, g);
  EXPECT_EQ(g.list, (std::vector<std::vector<int>>{{2}, {1, 3}, {2}}));
  EXPECT_EQ(g.disconnectivity, 0.0);
}

// One body's atoms (x, y, z per atom) and its 59 icosahedral mates: the cell search against
// the comparison of every pair.
void expect_mates_match_every_pair(const std::vector<double>& one) {
  const int atoms = static_cast<int>(one.size() / 3);
  std::vector<double> all = one;
  all.resize(3 * 60 * atoms);
  std::string symbol = "PICO";
  int count = atoms;
  icosym(symbol, count, 60 * atoms, all);
  ASSERT_EQ(count, 60 * atoms);
  std::vector<std::vector<std::array<double, 3>>> bodies(60);
  for (int b = 0; b < 60; ++b)
    for (int i = 0; i < atoms; ++i)
      bodies[b].push_back({all[3 * (b * atoms + i)], all[3 * (b * atoms + i) + 1],
                           all[3 * (b * atoms + i) + 2]});
  const Bodies slots(bodies);
  ContactGraph g, reference;
  contactgraph(60, slots.count, slots.xyz, contact_distance, g);
  detail::contactgraph_exhaustive(60, slots.count, slots.xyz, contact_distance, reference);
  EXPECT_GT(reference.overlap, 0.0);
  EXPECT_GT(reference.count[0], 0);
  EXPECT_NEAR(g.overlap, reference.overlap, 1e-12 * reference.overlap);
  EXPECT_EQ(g.count, reference.count);
  EXPECT_EQ(g.list, reference.list);
  EXPECT_EQ(g.disconnectivity, reference.disconnectivity);
}

TEST(ContactGraph, CellSearchMatchesEveryPair) {
  // 60 bodies near enough to touch and overlap, with coordinates of both signs: a loose
  // cluster of 40 atoms, and 129 atoms in a ball of 15.6 Å at 60 Å from the centre (the
  // benchmark's particle).
  std::mt19937 gen(11);
  std::normal_distribution<double> u(0.0, 4.0);
  std::vector<double> loose;
  for (int i = 0; i < 40; ++i) {
    loose.push_back(3 + u(gen)), loose.push_back(-2 + u(gen)), loose.push_back(24 + u(gen));
  }
  expect_mates_match_every_pair(loose);
  std::mt19937 ball_gen(5);
  std::uniform_real_distribution<double> w(-15.6, 15.6);
  std::vector<double> ball;
  while (ball.size() < 3 * 129) {
    const double x = w(ball_gen), y = w(ball_gen), z = w(ball_gen);
    if (x * x + y * y + z * z > 15.6 * 15.6) continue;
    ball.push_back(26 + x), ball.push_back(12 + y), ball.push_back(53 + z);
  }
  expect_mates_match_every_pair(ball);
}

TEST(ContactGraph, FarAndUndefinedAtomsAndOddDistances) {
  // The cell grid coarsens for atoms far from the rest, leaves out atoms with an infinite or
  // undefined coordinate (they pass no distance test) and finds nothing for d0 ≤ 0; each case
  // against the comparison of every pair, on bodies that touch and overlap.
  std::mt19937 gen(7);
  std::normal_distribution<double> u(0.0, 3.0);
  std::vector<std::vector<std::array<double, 3>>> bodies(6);
  for (int b = 0; b < 6; ++b)
    for (int i = 0; i < 30; ++i) bodies[b].push_back({6.0 * b + u(gen), u(gen), u(gen)});
  const double inf = std::numeric_limits<double>::infinity();
  struct Row {
    int body, atom;
    std::array<double, 3> moved_to;
    double d0;
    const char* what;
  };
  const std::vector<Row> rows = {
      {0, 0, {0, 0, 0}, contact_distance, "unchanged"},
      {2, 5, {1e6, -3e5, 2e4}, contact_distance, "one atom far away"},
      {3, 1, {std::nan(""), 0, 0}, contact_distance, "an undefined coordinate"},
      {4, 2, {0, inf, 0}, contact_distance, "an infinite coordinate"},
      {1, 3, {1e300, 0, -1e300}, contact_distance, "coordinates near the largest double"},
      {5, 4, {-1e300, 1e300, 1e300}, contact_distance, "two of them"},
      {0, 0, {0, 0, 0}, 0.0, "d0 = 0"},
      {0, 0, {0, 0, 0}, -2.0, "d0 < 0"},
      {0, 0, {0, 0, 0}, 11.0, "a long contact distance"},
      {0, 0, {0, 0, 0}, 1e200, "a contact distance whose square overflows"},
      {0, 0, {0, 0, 0}, inf, "an infinite contact distance"},
  };
  for (const Row& r : rows) {
    auto atoms = bodies;
    if (r.moved_to != std::array<double, 3>{0, 0, 0}) atoms[r.body][r.atom] = r.moved_to;
    if (std::string(r.what) == "two of them") atoms[1][3] = {1e300, 0, -1e300};
    const Bodies slots(atoms);
    ContactGraph g, reference;
    contactgraph(6, slots.count, slots.xyz, r.d0, g);
    detail::contactgraph_exhaustive(6, slots.count, slots.xyz, r.d0, reference);
    EXPECT_NEAR(g.overlap, reference.overlap, 1e-12 * reference.overlap) << r.what;
    EXPECT_EQ(g.list, reference.list) << r.what;
    EXPECT_EQ(g.disconnectivity, reference.disconnectivity) << r.what;
    if (r.d0 == contact_distance) {
      EXPECT_GT(reference.overlap, 0.0) << r.what;
      EXPECT_GT(reference.count[2], 0) << r.what;
    }
  }
}

TEST(ContactGraph, OneBodyAcrossACellBoundaryWithAnOverflowingBound) {
  // d0 = 1e160: (2·d0)² overflows, so the bound marks no pair far. Body 1 sets the grid's
  // corner one cell edge (2·d0·(1 + 1e-9)) below the boundary that body 0's two atoms, 2e146
  // apart, straddle: they meet as neighbours, and must still not count.
  const Bodies b({{{-5e150 - 1e146, 0, 0}, {-5e150 + 1e146, 0, 0}}, {{-2.0000000025e160, 0, 0}}});
  ContactGraph g, reference;
  contactgraph(2, b.count, b.xyz, 1e160, g);
  detail::contactgraph_exhaustive(2, b.count, b.xyz, 1e160, reference);
  EXPECT_EQ(reference.overlap, 0.0);
  EXPECT_EQ(g.overlap, 0.0);
  EXPECT_EQ(g.list, reference.list);
}

TEST(ContactGraph, PairsWithinAnUlpOfTheContactDistances) {
  // The near lists are made in single precision with a margin and every listed pair is tested
  // again in double: pairs at d0 and at 2·d0, and a few ulps of the coordinate either side,
  // along an axis and across two, decide as the comparison of every pair does. Body 1's two
  // atoms touch body 0's atom when both lie in [d0, 2·d0) (2/d0 and 2/(2·d0) exceed 0.25)
  // and not when they lie below d0 (overlap) or at 2·d0 and beyond; a third body far off
  // widens the grid.
  const std::array<double, 3> p = {-61.3, 47.9, 88.2};
  int touching = 0, apart = 0;
  for (const double reach : {contact_distance, 2 * contact_distance}) {
    for (int steps = -3; steps <= 3; ++steps) {
      double x = p[0] + reach, z = p[2] + reach / std::sqrt(2.0);
      for (int s = 0; s < std::abs(steps); ++s) {
        x = std::nextafter(x, steps * 1e300);
        z = std::nextafter(z, steps * 1e300);
      }
      const double y = p[1] + (z - p[2]);  // (z − p.z, y − p.y) at 45° in the y-z plane
      const Bodies b({{p}, {{x, p[1], p[2]}, {p[0], y, z}}, {{p[0] + 300, p[1] + 200, p[2] - 100}}});
      ContactGraph g, reference;
      contactgraph(3, b.count, b.xyz, contact_distance, g);
      detail::contactgraph_exhaustive(3, b.count, b.xyz, contact_distance, reference);
      EXPECT_EQ(g.overlap, reference.overlap) << reach << " " << steps;
      EXPECT_EQ(g.list, reference.list) << reach << " " << steps;
      ++(reference.count[0] > 0 ? touching : apart);
    }
  }
  // The steps cross both limits: some placements touch, some do not.
  EXPECT_GT(touching, 0);
  EXPECT_GT(apart, 0);
}

}  // namespace
}  // namespace pelmo
