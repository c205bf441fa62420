// loopfill's chain geometry penalties: the map levels and the two-bin spreading at their edges,
// the sphere overlaps against closed forms, glycine, the spring term by hand, and the spring
// update equal to the full term after random moves.
#include "chain_geometry.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <string>
#include <numbers>
#include <random>
#include <vector>

#include "loopfill_test_chains.hpp"
#include "residue_table.hpp"
#include "sasdata/geometry.hpp"               // for getang2
#include "sasdata/multipole_tables.hpp"       // for indxpr
#include "sasdata/residue_chain_geometry.hpp"  // for the reference distributions

namespace pelmo::loopfill {
namespace {

using testing::lysozyme_trace;
using testing::pair_table;

constexpr double pi = std::numbers::pi;


TEST(ChainGeometry, MapLevelsOfHelixStrandAndClosedAngle) {
  struct Case {
    double angle, dihedral;
    int level;
    const char* where;
  };
  const Case cases[] = {
      {91, 50, 0, "helix-like"},       {120, -170, 0, "extended"},
      {60, 50, 3, "60° closed"},       {60, -170, 3, "60° closed"},
      {60, 180, 3, "60° closed"},      {180, -180, 3, "angle bin 36, dihedral bin 36"},
  };
  for (const Case& c : cases) {
    // Four residues: one angle-dihedral pair (k = 2) over nu = 4.
    const std::vector<double> angles = {0, c.angle, 0, 0};
    const std::vector<double> omega = {0, c.dihedral, 0, 0};
    EXPECT_DOUBLE_EQ(angdihpen(angles, omega, 4), c.level / 2.0) << c.where;
  }
}

TEST(ChainGeometry, PseudoDihedralOfBondVectors) {
  struct Case {
    std::array<double, 12> xyz;
    double omega;
    const char* where;
  };
  const Case cases[] = {
      {{0, 0, 0, 1, 1, 0, 2, 0, 0, 3, 1, 0}, 180, "planar zigzag: first and third bonds opposed"},
      {{0, 1, 0, 0, 0, 0, 1, 0, 0, 1, 1, 0}, 0, "planar U: first and third bonds parallel"},
      {{0, 1, 0, 0, 0, 0, 1, 0, 0, 1, 0, 1}, 90, "u·(v×w) < 0 keeps the sign"},
      {{0, 1, 0, 0, 0, 0, 1, 0, 0, 1, 0, -1}, -90, "its mirror image"},
  };
  for (const Case& c : cases) {
    std::vector<double> omega(4, 7.0);
    chndih(4, c.xyz, omega);
    // arccos near ±1 turns a rounding of the cosine into about 1e-6 degrees.
    EXPECT_NEAR(omega[1], c.omega, 1e-5) << c.where;
    EXPECT_EQ(omega[0], 7.0);  // only index k − 1 = 1 is written
  }
}

// The angle penalty of one counted angle whose histogram is `h`, written from the definition.
double one_angle_penalty(const std::array<double, 37>& h, bool loop) {
  const auto& e = loop ? loop_residue_angles() : all_residue_angles();
  double sum = 0;
  for (int b = 1; b <= 36; ++b) {
    const double sigma = 0.01 * (0.7000000029802322 - std::abs(b - 19) / 36.0) +
                         0.10000000149011612 * static_cast<double>(loop_residue_angles()[b - 1]);
    sum += std::pow((e[b - 1] - h[b]) / sigma, 2);
  }
  return std::sqrt(sum / 35);
}

TEST(ChainGeometry, AngleSpreadingAndTheLoopSwitch) {
  struct Case {
    double angle;
    int bin1;
    double share1;
    int bin2;
    double share2;
  };
  const Case cases[] = {{180, 35, 0.5, 36, 0.5}, {92.5, 19, 1.0, 19, 0.0}, {91, 18, 0.3, 19, 0.7}};
  for (const Case& c : cases) {
    std::array<double, 37> h{};
    h[c.bin1] += c.share1;
    h[c.bin2] += c.share2;
    const std::vector<double> angles = {0, c.angle, 0};
    // Loop only: a fixed residue on each side of a mobile one; the loop distribution.
    EXPECT_NEAR(angpen(3, angles, true, std::vector<int>{1, 0, 1}), one_angle_penalty(h, true),
                1e-12)
        << c.angle;
    // Switch off: the all-zero flags, every angle, the distribution of all residues.
    EXPECT_NEAR(angpen(3, angles, false, std::vector<int>{0, 0, 0}), one_angle_penalty(h, false),
                1e-12)
        << c.angle;
  }
  // Only fixed residues around the angle: nothing counts.
  EXPECT_EQ(angpen(3, std::vector<double>{0, 92.5, 0}, true, std::vector<int>{1, 1, 1}), 0.0);
}

TEST(ChainGeometry, SphereOverlapsAgainstClosedForms) {
  // Two equal spheres of radius a at distance c: π(4a + c)(2a − c)²/12.
  for (double c : {0.5, 1.0, 2.5, 3.7}) {
    const double a = 1.9;
    EXPECT_NEAR(sphovl(a, a, c), pi * (4 * a + c) * std::pow(2 * a - c, 2) / 12, 1e-12) << c;
  }
  // Unequal spheres: the lens π(a + b − c)²(c² + 2cb − 3b² + 2ca + 6ab − 3a²)/(12c).
  for (double c : {1.0, 2.0, 3.5}) {
    const double a = 2.61, b = 1.9;
    EXPECT_NEAR(sphovl(a, b, c),
                pi * std::pow(a + b - c, 2) *
                    (c * c + 2 * c * b - 3 * b * b + 2 * c * a + 6 * a * b - 3 * a * a) / (12 * c),
                1e-12)
        << c;
  }
  // One inside the other: the smaller sphere's volume; apart or touching: nothing.
  EXPECT_NEAR(sphovl(3.07, 1.9, 0.5), 4 * pi / 3 * std::pow(1.9, 3), 1e-12);
  EXPECT_NEAR(sphovl(1.9, 3.07, 1.17), 4 * pi / 3 * std::pow(1.9, 3), 1e-12);
  EXPECT_EQ(sphovl(1.9, 2.0, 3.9), 0.0);
  EXPECT_EQ(sphovl(1.9, 2.0, 5.0), 0.0);
}

TEST(ChainGeometry, CentroidsAndGlycineOverlaps) {
  // A bent chain of five residues in the xy plane, 3.8 Å bonds.
  const std::vector<double> xyz = {0, 0, 0, 3.8, 0, 0, 3.8, 3.8, 0, 7.6, 3.8, 0, 7.6, 7.6, 0};
  const int n = 5;
  std::vector<double> cb(3 * n, -1.0);
  const std::vector<int> leucines(n, 11), glycines(n, 8);
  cbpos(n, xyz, leucines, cb);
  // Residue 2: bisector from (1.9, 1.9, 0) through (3.8, 0, 0), moved out by 2.61 Å.
  const double s = (std::sqrt(2 * 1.9 * 1.9) + static_cast<double>(2.61f)) / std::sqrt(2.0);
  EXPECT_NEAR(cb[3], 1.9 + s, 1e-12);
  EXPECT_NEAR(cb[4], 1.9 - s, 1e-12);
  EXPECT_EQ(cb[0], -1.0);  // the end residues get none
  EXPECT_EQ(cb[12], -1.0);
  // A straight stretch has no bisector: the centroid goes along z.
  const std::vector<double> line = {0, 0, 0, 3.8, 0, 0, 7.6, 0, 0};
  std::vector<double> cb_line(9);
  cbpos(3, line, std::vector<int>{1, 1, 1}, cb_line);
  EXPECT_NEAR(cb_line[5], static_cast<double>(1.53f), 1e-12);
  // A fourth residue 3 Å above the centroid of residue 2: its CA sphere overlaps that side chain.
  const int m = 4;
  std::vector<double> folded(xyz.begin(), xyz.begin() + 9);
  folded.insert(folded.end(), {cb[3], cb[4], 3.0});
  std::vector<double> cb_folded(3 * m);
  cbpos(m, folded, leucines, cb_folded);
  const Overlaps with_side_chains =
      ovlpen(m, folded, cb_folded, leucines, pair_table(m, folded), true);
  EXPECT_GE(with_side_chains.ca_cb,
            static_cast<float>(sphovl(static_cast<double>(2.60f), 1.9, 3.0)) / (140.0 * m) * 0.999);

  // The switch off leaves the CB-CB sum at 0 and the CA-CB sum as it was.
  const Overlaps no_cb_cb = ovlpen(m, folded, cb_folded, leucines, pair_table(m, folded), false);
  EXPECT_EQ(no_cb_cb.ca_cb, with_side_chains.ca_cb);
  EXPECT_EQ(no_cb_cb.cb_cb, 0.0);
  cbpos(m, folded, glycines, cb_folded);
  const Overlaps none = ovlpen(m, folded, cb_folded, glycines, pair_table(m, folded), true);
  EXPECT_EQ(none.ca_cb, 0.0);
  EXPECT_EQ(none.cb_cb, 0.0);
}


TEST(ChainGeometry, OverlapsOfAFoldedChain) {
  std::vector<double> xyz;
  std::vector<int> types;
  lysozyme_trace(xyz, types);
  const int n = static_cast<int>(types.size());
  ASSERT_EQ(n, 129);
  std::vector<double> cb(3 * n);
  cbpos(n, xyz, types, cb);
  const std::vector<double> d = pair_table(n, xyz);
  const Overlaps both = ovlpen(n, xyz, cb, types, d, true);
  EXPECT_GT(both.ca_cb, 0.0);
  EXPECT_GT(both.cb_cb, 0.0);
  // Every centroid at its CB distance from its CA.
  for (int i = 2; i <= n - 1; ++i) {
    double s = 0;
    for (int c = 0; c < 3; ++c) s += std::pow(cb[3 * (i - 1) + c] - xyz[3 * (i - 1) + c], 2);
    EXPECT_NEAR(std::sqrt(s), cb_distance(types[i - 1]), 1e-9) << i;
  }
  // All glycines: nothing overlaps.
  const std::vector<int> glycines(n, 8);
  cbpos(n, xyz, glycines, cb);
  const Overlaps none = ovlpen(n, xyz, cb, glycines, d, true);
  EXPECT_EQ(none.ca_cb, 0.0);
  EXPECT_EQ(none.cb_cb, 0.0);
}

TEST(ChainGeometry, WindowsEqualFullRecomputationAfterRandomMoves) {
  std::vector<double> xyz;
  std::vector<int> types;
  lysozyme_trace(xyz, types);
  const int nu = static_cast<int>(types.size());
  std::vector<double> angles(nu), omega(nu);
  getang2(nu, xyz, angles);
  chndih(nu, xyz, omega);
  std::mt19937 random(114);
  std::uniform_int_distribution<int> residue(1, nu);
  std::normal_distribution<double> step(0.0, 1.0);
  for (int move = 0; move < 500; ++move) {
    // The ends and their neighbours come up often enough to try the cut windows.
    const int moved = move % 5 == 0 ? (move % 2 ? 1 : nu) : residue(random);
    for (int c = 0; c < 3; ++c) xyz[3 * (moved - 1) + c] += step(random);
    chain_windows(nu, moved, xyz, angles, omega);
  }
  std::vector<double> full_angles(nu), full_omega(nu);
  getang2(nu, xyz, full_angles);
  chndih(nu, xyz, full_omega);
  for (int i = 2; i <= nu - 1; ++i) EXPECT_EQ(angles[i - 1], full_angles[i - 1]) << i;
  for (int k = 2; k <= nu - 2; ++k) EXPECT_EQ(omega[k - 1], full_omega[k - 1]) << k;
}

TEST(ChainGeometry, SpringTermByHand) {
  const int nu = 11;
  const double rs = 23.5;
  std::vector<double> xyz;
  for (int i = 0; i < nu; ++i) xyz.insert(xyz.end(), {3.8 * i, 0.0, 0.0});
  std::vector<double> e;
  EXPECT_NEAR(bondpen(nu, pair_table(nu, xyz), e, rs), 0.0, 1e-15);
  // One bond of 4.8 Å: sqrt(1/10)/Rs.
  for (int i = 6; i < nu; ++i) xyz[3 * i] += 1.0;
  EXPECT_NEAR(bondpen(nu, pair_table(nu, xyz), e, rs), std::sqrt(0.1) / rs, 1e-12);
  EXPECT_NEAR(e[5], 1.0, 1e-12);
}

TEST(ChainGeometry, SpringUpdateEqualsFullTermAfterRandomMoves) {
  // A unit of 12 residues followed by a second unit (pairs beyond the unit are ignored).
  const int nu = 12, n = 24;
  const double rs = 20.0;
  std::mt19937 random(47);
  std::normal_distribution<double> step(0.0, 0.8);
  std::vector<double> xyz;
  for (int i = 0; i < n; ++i) xyz.insert(xyz.end(), {3.8 * (i % nu), 0.5 * i, 0.0});
  std::vector<double> d = pair_table(n, xyz), e;
  double p_loc = bondpen(nu, d, e, rs);
  std::uniform_int_distribution<int> residue(1, n);
  for (int move = 0; move < 500; ++move) {
    const int moved = residue(random);
    for (int c = 0; c < 3; ++c) xyz[3 * (moved - 1) + c] += step(random);
    const std::vector<double> moved_d = pair_table(n, xyz);
    const testing::MovedPairs pairs = testing::pairs_of(moved, n, moved_d);
    bondupd(nu, p_loc, e, pairs.distance, pairs.index, static_cast<int>(pairs.index.size()), rs);
    std::vector<double> e_full;
    ASSERT_NEAR(p_loc, bondpen(nu, moved_d, e_full, rs), 1e-10 * bondpen(nu, moved_d, e_full, rs))
        << move;
    for (int i = 0; i < nu - 1; ++i) ASSERT_NEAR(e[i], e_full[i], 1e-9) << move;
  }
}

}  // namespace
}  // namespace pelmo::loopfill
