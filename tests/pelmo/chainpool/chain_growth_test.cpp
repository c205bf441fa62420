// Random Cα segments: the bond-angle statistics against the tables for uniform directions, the
// native map's forbidden cells, bond lengths, the 3.8 Å exclusion and repeatability by seed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "chain_growth.hpp"
#include "sasdata/chain_dihedrals.hpp"

namespace pelmo::chainpool {
namespace {

constexpr ChainType both_types[] = {ChainType::random_coil, ChainType::native_like};

// The angle (degrees) at point i (1-based) between the bonds to its two neighbours.
double angle_at(const std::vector<double>& x, int i) {
  const double* a = &x[3 * (i - 2)];
  const double* b = &x[3 * (i - 1)];
  const double* c = &x[3 * i];
  double dot = 0, la = 0, lc = 0;
  for (int k = 0; k < 3; ++k) {
    dot += (a[k] - b[k]) * (c[k] - b[k]);
    la += (a[k] - b[k]) * (a[k] - b[k]);
    lc += (c[k] - b[k]) * (c[k] - b[k]);
  }
  return std::acos(dot / std::sqrt(la * lc)) * 180.0 / M_PI;
}

// The distance between points i and j (1-based).
double distance(const std::vector<double>& x, int i, int j) {
  double s = 0;
  for (int k = 0; k < 3; ++k) {
    const double d = x[3 * (i - 1) + k] - x[3 * (j - 1) + k];
    s += d * d;
  }
  return std::sqrt(s);
}

// With three points no dihedral and no clash can act (the third point is at least
// 2·3.8·sin 37.5° from the first), so for directions uniform on the sphere a bin b of the
// bond angle holds a share ∝ A_b·(cos θ_lo − cos θ_hi).
TEST(ChainGrowth, ThreePointAnglesFollowTheTableForUniformDirections) {
  constexpr int segments = 50000;
  for (ChainType type : both_types) {
    ChainGrowth growth(type);
    const auto& table = bending_acceptance(type);
    std::vector<double> weight(bending_bins);
    double total = 0;
    for (int b = 1; b <= bending_bins; ++b) {
      const double lo = (b - 1) * 5.0 * M_PI / 180.0, hi = std::min(b * 5.0, 180.0) * M_PI / 180.0;
      weight[b - 1] = table[b - 1] * (std::cos(lo) - std::cos(hi));
      total += weight[b - 1];
    }
    std::vector<int> count(bending_bins + 1);
    std::vector<double> x(9);
    std::int32_t seed = -4711;
    for (int s = 0; s < segments; ++s) {
      growth.s_dumloop1(3, x, seed);
      ++count[static_cast<int>(angle_at(x, 2) / 5.0)];
    }
    for (int b = 1; b <= bending_bins; ++b) {
      const double p = weight[b - 1] / total;
      const double sigma = std::sqrt(segments * p * (1 - p));
      EXPECT_LE(std::abs(count[b - 1] - segments * p), std::max(4 * sigma, 0.5))
          << "type " << static_cast<int>(type) << " bin " << b;
    }
  }
}

TEST(ChainGrowth, SegmentsKeepBondsDistancesAndTheNativeMap) {
  constexpr int n = 400;
  for (ChainType type : both_types) {
    ChainGrowth growth(type);
    std::vector<double> x(3 * n);
    for (std::int32_t start : {-1, -12345, -987654}) {
      std::int32_t seed = start;
      growth.s_dumloop1(n, x, seed);
      EXPECT_EQ(x[0], 0.0);
      EXPECT_EQ(x[1], 0.0);
      EXPECT_EQ(x[2], 0.0);
      for (int i = 1; i < n; ++i) EXPECT_NEAR(distance(x, i, i + 1), 3.8, 1e-12) << i;
      for (int i = 1; i <= n; ++i) {
        for (int j = i + 2; j <= n; ++j) ASSERT_GE(distance(x, i, j), 3.8 * (1 - 1e-12)) << i << ' ' << j;
      }
      for (int i = 2; i < n; ++i) {
        const double theta = angle_at(x, i);
        EXPECT_GE(theta, type == ChainType::native_like ? 80.0 - 1e-9 : 75.0 - 1e-9) << i;
        EXPECT_LT(theta, 145.0 + 1e-9) << i;
      }
      if (type != ChainType::native_like) continue;
      // The dihedral of points j − 3 .. j was tested with the angle accepted at j − 2.
      for (int j = 4; j <= n; ++j) {
        const double tau = dihedral_at(std::span<const double>(x).subspan(3 * (j - 4), 12), 2);
        EXPECT_NE(chain_map_code(angle_at(x, j - 2), tau), 3) << j;
      }
    }
  }
}

TEST(ChainGrowth, SameSeedGivesTheSameSegment) {
  for (ChainType type : both_types) {
    ChainGrowth first(type), second(type);
    std::vector<double> a(3 * 200), b(3 * 200), c(3 * 200);
    std::int32_t seed_a = -99, seed_b = -99, seed_c = -99;
    first.s_dumloop1(200, a, seed_a);
    second.s_dumloop1(200, b, seed_b);
    first.s_dumloop1(200, c, seed_c);  // the angle left from the last call is not used
    EXPECT_EQ(a, b);
    EXPECT_EQ(a, c);
    EXPECT_EQ(seed_a, seed_b);
  }
}

TEST(ChainGrowth, ShortSegmentsWriteTheFirstBond) {
  ChainGrowth growth(ChainType::random_coil);
  for (int n : {0, 1, 2}) {
    std::vector<double> x(6, -1.0);
    std::int32_t seed = -5;
    growth.s_dumloop1(n, x, seed);
    EXPECT_EQ(x[0], 0.0);
    EXPECT_NEAR(std::hypot(x[3], x[4], x[5]), 3.8, 1e-12) << n;
  }
}

TEST(ChainTables, AcceptanceValues) {
  // The largest random-coil count is the only entry 1; every other entry lies below.
  for (int h = 1; h <= 36; ++h) {
    for (int b = 1; b <= 36; ++b) {
      const double a = random_coil_dihedral_acceptance(h, b);
      if (h == 11 && b == 18) {
        EXPECT_EQ(a, 1.0);
      } else {
        EXPECT_LT(a, 1.0) << h << ' ' << b;
      }
      EXPECT_GE(a, 0.0);
    }
  }
  // A straight step or a fold back (bin 37) and angles outside 75°..145° are never accepted.
  for (ChainType type : both_types) {
    const auto& table = bending_acceptance(type);
    for (int b : {1, 15, 30, 36, 37}) EXPECT_EQ(table[b - 1], 0.0) << b;
  }
  // The native map's levels 0..3 give 1, 1/3, 1/9 and 0: one cell of each.
  const double expected[4] = {1.0, 1.0 / 3.0, 1.0 / 9.0, 0.0};
  bool seen[4] = {};
  for (int t = 0; t < 36; ++t) {
    for (int a = 0; a < 36; ++a) {
      const double theta = 5.0 * a + 2.5, tau = 175.0 - 10.0 * t;
      const int level = chain_map_code(theta, tau);
      if (seen[level]) continue;
      seen[level] = true;
      EXPECT_NEAR(native_dihedral_acceptance(theta, tau), expected[level], 1e-15) << level;
    }
  }
  for (bool s : seen) EXPECT_TRUE(s);
}

}  // namespace
}  // namespace pelmo::chainpool
