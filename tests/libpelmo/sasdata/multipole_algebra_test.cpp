// Multipole algebra against independent truth: Bessel identities and closed forms, Wigner and
// 3j orthogonality and tabulated values, the Debye pair sum of point scatterers, and rotation
// and translation of amplitudes against amplitudes of the moved points, for both build orders.
#include "sasdata/multipole_algebra.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "sasdata/dummy_atom_amplitudes.hpp"
#include "sasdata/geometry.hpp"
#include "sasdata/multipole_intensity.hpp"
#include "sasdata/multipole_tables.hpp"
#include "sasdata/spherical_bessel.hpp"
#include "sasdata/wigner.hpp"
#include "reference_forms.hpp"
#include "sys/failure.hpp"

namespace pelmo {
namespace {

TEST(PackedIndex, RowsOfTheTriangles) {
  struct Row {
    int a, b, expected;
  };
  // indxlm: (0,0) → 1, (1,0) → 2, (1,1) → 3, (2,0) → 4, (50,50) → 1326, (20,20) → 231.
  for (Row r : {Row{0, 0, 1}, {1, 0, 2}, {1, 1, 3}, {2, 0, 4}, {50, 50, 1326}, {20, 20, 231}}) {
    EXPECT_EQ(indxlm(r.a, r.b), r.expected);
  }
  // indxpr: the strictly lower triangle by rows.
  for (Row r : {Row{2, 1, 1}, {3, 1, 2}, {3, 2, 3}, {4, 1, 4}, {4, 3, 6}}) {
    EXPECT_EQ(indxpr(r.a, r.b), r.expected);
  }
}

TEST(FactorialTables, BothBuildOrders) {
  struct Row {
    MaxOrder order;
    int limit, phases, capacity;
  };
  for (Row r : {Row{MaxOrder::order50, 135, 101, 1326}, Row{MaxOrder::order20, 105, 41, 231}}) {
    cfact(r.order);
    const FactorialTables& t = factorial_tables();
    EXPECT_EQ(t.factorial_limit, r.limit);
    EXPECT_EQ(t.phase_count, r.phases);
    EXPECT_EQ(packed_capacity(), r.capacity);
    EXPECT_EQ(t.fact[10], 3628800.0);
    EXPECT_EQ(t.dfact[3], 105.0);                           // 1·3·5·7
    EXPECT_NEAR(t.lnfact[100], 363.73937555556347, 1e-10);  // ln 100! (Stirling series)
    EXPECT_EQ(t.ph[0], Complex(1, 0));
    EXPECT_EQ(t.ph[1], Complex(0, 1));
    EXPECT_EQ(t.ph[2], Complex(-1, 0));
    EXPECT_EQ(t.ph[r.phases - 1], Complex(1, 0));  // i^100 and i^40
  }
  cfact(MaxOrder::order50);
}

TEST(SphericalBessel, ClosedFormsAndSumRule) {
  // Closed forms j0 = sin t/t, j1 = sin t/t² − cos t/t, j2 = (3/t² − 1) sin t/t − 3 cos t/t².
  for (double t : {0.01, 0.5, 0.999, 1.0, 1.5, 2.0, 3.7, 10.0, 40.0}) {
    const double s = std::sin(t), c = std::cos(t);
    EXPECT_NEAR(bessph(0, t), s / t, 1e-14);
    EXPECT_NEAR(bessph(1, -t), s / (t * t) - c / t, 1e-13);
    if (t >= 0.5) {  // the closed form itself cancels below
      EXPECT_NEAR(bessph(2, t), (3 / (t * t) - 1) * s / t - 3 * c / (t * t), 1e-12);
    }
  }
  EXPECT_NEAR(bessph(2, 0.01), 1e-4 / 15 * (1 - 1e-4 / 14 + 1e-8 / 504), 1e-20);  // series
  EXPECT_EQ(bessph(0, 0.0), 1.0);
  EXPECT_EQ(bessph(3, 0.0), 0.0);
  // Σ (2k + 1) j_k(x)² = 1 over enough orders.
  for (double x : {0.3, 1.0, 7.5, 25.0, 60.0}) {
    double sum = 0;
    for (int k = 0; k <= 150; ++k) sum += (2 * k + 1) * std::pow(bessph(k, x), 2);
    EXPECT_NEAR(sum, 1.0, 1e-12) << x;
  }
  // The branches meet: either side of t = 1 and of t = l.
  for (int l : {3, 10, 30}) {
    EXPECT_NEAR(bessph(l, 1 - 1e-12) / bessph(l, 1 + 1e-12), 1.0, 1e-9);
    EXPECT_NEAR(bessph(l, l - 1e-12) / bessph(l, l + 1e-12), 1.0, 1e-9);
  }
  // All orders at once agree with one order at a time.
  std::vector<double> row(41);
  for (double t : {0.4, 3.0, 17.2}) {
    spherical_bessel_orders(40, t, row.data());
    for (int l = 0; l <= 40; ++l)
      EXPECT_NEAR(row[l], bessph(l, t), 1e-13 + 1e-10 * std::fabs(row[l]));
  }
}

TEST(Wigner, ValuesAndOrthogonality) {
  cfact(MaxOrder::order50);
  for (double beta : {0.3, 1.2, 2.9}) {
    // d^1_(0 1)(β) = sin β/√2 (wignerd(l, a, b) = d_(b a)); d^1_(11) = (1 + cos β)/2.
    EXPECT_NEAR(wignerd(1, 1, 0, beta), std::sin(beta) / std::sqrt(2.0), 1e-14);
    EXPECT_NEAR(wignerd(1, 1, 1, beta), (1 + std::cos(beta)) / 2, 1e-14);
    EXPECT_NEAR(wignerd(1, -1, 1, beta), (1 - std::cos(beta)) / 2, 1e-14);
    // d^2_(00) = P_2(cos β).
    EXPECT_NEAR(wignerd(2, 0, 0, beta), 1.5 * std::pow(std::cos(beta), 2) - 0.5, 1e-14);
    for (int l : {1, 4, 12, 20}) {
      double worst = 0;
      for (int a = -l; a <= l; ++a) {
        for (int c = -l; c <= l; ++c) {
          double sum = 0;
          for (int b = -l; b <= l; ++b) sum += wignerd(l, a, b, beta) * wignerd(l, c, b, beta);
          worst = std::max(worst, std::fabs(sum - (a == c ? 1.0 : 0.0)));
        }
      }
      EXPECT_LT(worst, 1e-10) << l << " " << beta;
    }
  }
  EXPECT_GT(std::fabs(wignerd(2, 1, 0, 0.0)), 0.0);
  EXPECT_LT(std::fabs(wignerd(2, 1, 0, 0.0)), 1e-40);
}

TEST(Wigner, ThreeJSymbols) {
  cfact(MaxOrder::order20);
  // Tabulated values (Edmonds, table 2).
  EXPECT_EQ(wig3j0(1, 1, 1), 0.0);
  EXPECT_NEAR(wig3j0(1, 1, 0), -1 / std::sqrt(3.0), 1e-15);
  EXPECT_EQ(wig3j0(2, 1, 4), 0.0);
  EXPECT_NEAR(wig3j0(2, 2, 2), -std::sqrt(2.0 / 35), 1e-15);
  EXPECT_NEAR(wig3j(1, 1, 0, 1, -1), 1 / std::sqrt(3.0), 1e-15);
  EXPECT_NEAR(wig3j(1, 1, 2, 1, 1), 1 / std::sqrt(5.0), 1e-15);
  EXPECT_EQ(wig3j(1, 1, 3, 0, 0), 0.0);
  EXPECT_EQ(wig3j(1, 1, 1, 2, 0), 0.0);
  for (int l3 = 0; l3 <= 10; ++l3) EXPECT_NEAR(wig3j(4, 6, l3, 0, 0), wig3j0(4, 6, l3), 1e-14);
  // Orthogonality: Σ_(m1,m2) (j1 j2 j3; m1 m2 m3)(j1 j2 j3′; m1 m2 m3) = δ/(2j3 + 1).
  const int j1 = 5, j2 = 3;
  for (int j3 = 2; j3 <= 8; ++j3) {
    for (int j3p = 2; j3p <= 8; ++j3p) {
      for (int m3 = -2; m3 <= 2; ++m3) {
        double sum = 0;
        for (int m1 = -j1; m1 <= j1; ++m1) {
          const int m2 = -m3 - m1;
          if (std::abs(m2) > j2) continue;
          sum += wig3j(j1, j2, j3, m1, m2) * wig3j(j1, j2, j3p, m1, m2);
        }
        EXPECT_NEAR(sum, j3 == j3p ? 1.0 / (2 * j3 + 1) : 0.0, 1e-13);
      }
    }
  }
  cfact(MaxOrder::order50);
}

// Points of a small random body, their amplitudes at order L and the Debye sum.
struct Body {
  std::vector<double> xyz;
  std::vector<double> s;
};

Body random_body(int count, double radius, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> u(-radius, radius);
  Body b;
  while (static_cast<int>(b.xyz.size()) < 3 * count) {
    const double p[3] = {u(gen), u(gen), u(gen)};
    if (p[0] * p[0] + p[1] * p[1] + p[2] * p[2] > radius * radius) continue;
    b.xyz.insert(b.xyz.end(), p, p + 3);
  }
  for (int k = 0; k < 12; ++k) b.s.push_back(0.02 + 0.04 * k);
  return b;
}

// Amplitudes of unit point scatterers through damalm; the Bessel table reaches 12 Å.
AmplitudeSet point_amplitudes(const std::vector<double>& xyz, const std::vector<double>& s,
                              int order) {
  const int n = static_cast<int>(xyz.size() / 3);
  std::vector<double> polar(3 * n);
  const double rmax = 12.0;
  for (int i = 0; i < n; ++i) {
    double theta = 0;
    car2sph(&xyz[3 * i], polar[3 * i], theta, polar[3 * i + 2]);
    polar[3 * i + 1] = std::cos(theta);
  }
  BesselTable table;
  numaux2(rmax, s.data(), static_cast<int>(s.size()), order, table);
  std::vector<PhaseList> d(n, PhaseList{1, 0, 0, 0, 0});
  std::vector<int> b(n, 1);
  PhaseAmplitudes result;
  std::string symbol = "P1  ";
  damalm(n, 1, polar, d, b, 1.0, order, s, static_cast<int>(s.size()), table, result, symbol);
  return result.amplitude[0];
}

std::vector<double> debye(const std::vector<double>& xyz, const std::vector<double>& s) {
  const int n = static_cast<int>(xyz.size() / 3);
  std::vector<double> out(s.size(), 0.0);
  for (std::size_t k = 0; k < s.size(); ++k) {
    for (int i = 0; i < n; ++i) {
      for (int j = 0; j < n; ++j) {
        const double x = s[k] * std::sqrt(dist2(&xyz[3 * i], &xyz[3 * j]));
        out[k] += x == 0 ? 1.0 : std::sin(x) / x;
      }
    }
  }
  return out;
}

std::vector<double> intensity_of(const AmplitudeSet& a, int order) {
  std::vector<double> out(a.points());
  intsum(a, 0, order, a.points(), out);
  return out;
}

TEST(MultipoleIntensity, DebyeSumOfPointScatterers) {
  struct Row {
    MaxOrder build;
    int order;
  };
  for (Row r : {Row{MaxOrder::order20, 20}, Row{MaxOrder::order50, 30}}) {
    cfact(r.build);
    const Body body = random_body(25, 10.0, 7);
    const std::vector<double> expected = debye(body.xyz, body.s);
    const std::vector<double> got =
        intensity_of(point_amplitudes(body.xyz, body.s, r.order), r.order);
    // s·r ≤ 4.5 is far inside order 20; the residual error is the Bessel table's linear
    // interpolation, about 1e-5 relative.
    for (std::size_t k = 0; k < got.size(); ++k) {
      EXPECT_NEAR(got[k], expected[k], 2e-4 * expected[0]) << k;
    }
  }
  cfact(MaxOrder::order50);
  const std::vector<double> origin = {0, 0, 0};
  const std::vector<double> s = {0.0, 0.1, 1.0};
  for (double v : intensity_of(point_amplitudes(origin, s, 10), 10)) EXPECT_NEAR(v, 1.0, 1e-12);
  // Only A(0,0) = a: 2π²|a|².
  AmplitudeSet a(4, 1);
  a(1, 1) = Complex(0.3, -0.4);
  EXPECT_NEAR(intensity_of(a, 4)[0], 19.739208802178716 * 0.25, 1e-14);
  std::vector<double> none(1, 5.0);
  intsum(a, 3, 2, 1, none);
  EXPECT_EQ(none[0], 0.0);
}

TEST(MultipoleIntensity, CrossTermOfTwoBodies) {
  cfact(MaxOrder::order20);
  const Body one = random_body(10, 6.0, 1), two = random_body(12, 6.0, 2);
  const AmplitudeSet a = point_amplitudes(one.xyz, one.s, 15);
  const AmplitudeSet b = point_amplitudes(two.xyz, one.s, 15);
  std::vector<double> both_xyz = one.xyz;
  both_xyz.insert(both_xyz.end(), two.xyz.begin(), two.xyz.end());
  const AmplitudeSet sum = point_amplitudes(both_xyz, one.s, 15);
  const int n = a.points();
  std::vector<double> ia(n), ib(n), iab(n), isum(n);
  intsum(a, 0, 15, n, ia);
  intsum(b, 0, 15, n, ib);
  cross(a, b, 0, 15, n, iab);
  intsum(sum, 0, 15, n, isum);
  for (int k = 0; k < n; ++k) EXPECT_NEAR(ia[k] + ib[k] + iab[k], isum[k], 1e-9 * isum[0]);
  cfact(MaxOrder::order50);
}

TEST(MultipoleRotation, MatchesRotatedPoints) {
  struct Row {
    MaxOrder build;
    int order;
  };
  for (Row r : {Row{MaxOrder::order20, 20}, Row{MaxOrder::order50, 24}}) {
    cfact(r.build);
    const Body body = random_body(15, 9.0, 3);
    const AmplitudeSet a = point_amplitudes(body.xyz, body.s, r.order);
    const double alpha = 0.7, beta = 1.1, gamma = -0.4;
    AmplitudeSet turned(r.order, a.points());
    almrot(a, r.order, a.points(), alpha, beta, gamma, turned);
    // Rotating the amplitudes by (α, β, γ) is turning the points by the eulrot matrix.
    std::vector<double> moved(body.xyz.size());
    for (std::size_t i = 0; i < moved.size(); i += 3) {
      rotvec(&body.xyz[i], alpha, beta, gamma, &moved[i]);
    }
    const AmplitudeSet direct = point_amplitudes(moved, body.s, r.order);
    double worst = 0, scale = 0;
    for (int k = 1; k <= a.points(); ++k) {
      for (int j = 1; j <= packed_count(r.order); ++j) {
        worst = std::max(worst, std::abs(turned(j, k) - direct(j, k)));
        scale = std::max(scale, std::abs(direct(j, k)));
      }
    }
    EXPECT_LT(worst, 1e-9 * scale);
    AmplitudeSet same(r.order, a.points());
    almrot(a, r.order, a.points(), 0.0, 0.0, 0.0, same);
    for (int j = 1; j <= packed_count(r.order); ++j) {
      ASSERT_LT(std::abs(same(j, 4) - a(j, 4)), 1e-12 * scale) << j;
    }
    const std::vector<double> before = intensity_of(a, r.order),
                              after = intensity_of(turned, r.order);
    for (std::size_t k = 0; k < before.size(); ++k)
      EXPECT_NEAR(after[k], before[k], 1e-9 * before[0]);
  }
  cfact(MaxOrder::order50);
}

TEST(MultipoleTranslation, MatchesMovedPoints) {
  cfact(MaxOrder::order20);
  const int order = 20;
  const Body body = random_body(12, 4.0, 5);
  const double shift = 3.0;
  const AmplitudeSet a = point_amplitudes(body.xyz, body.s, order);
  std::vector<int> active(packed_count(order), 1);
  TranslationCoefficients list;
  almgrz(order, active, body.s, static_cast<int>(body.s.size()), shift, order, list);
  AmplitudeSet moved_amplitudes(order, a.points());
  almshift(a, order, active, a.points(), moved_amplitudes, order, list);
  std::vector<double> moved = body.xyz;
  for (std::size_t i = 2; i < moved.size(); i += 3) moved[i] += shift;
  const std::vector<double> expected = intensity_of(point_amplitudes(moved, body.s, order), order);
  const std::vector<double> got = intensity_of(moved_amplitudes, order);
  for (std::size_t k = 0; k < got.size(); ++k) EXPECT_NEAR(got[k], expected[k], 1e-3 * expected[0]);
  // R = 0 leaves the active amplitudes unchanged.
  almgrz(order, active, body.s, static_cast<int>(body.s.size()), 0.0, order, list);
  almshift(a, order, active, a.points(), moved_amplitudes, order, list);
  for (int j = 1; j <= packed_count(order); ++j) {
    EXPECT_NEAR(std::abs(moved_amplitudes(j, 3) - a(j, 3)), 0.0, 1e-12);
  }
  cfact(MaxOrder::order50);
}

TEST(MultipoleTranslation, RefilledListEqualsAFreshOne) {
  // The coupling factors kept from the last fill serve the next distance, and a changed mask
  // or order rebuilds them: every refill equals a list made afresh, bit for bit.
  cfact(MaxOrder::order20);
  const std::vector<double> s = {0.05, 0.1, 0.2};
  std::vector<int> all(packed_count(10), 1), some = all;
  some[indxlm(3, 1) - 1] = 0;
  TranslationCoefficients reused;
  struct Row {
    int order_in, order_out;
    const std::vector<int>* mask;
    double distance;
  };
  for (Row r : {Row{10, 10, &all, 5.0}, {10, 10, &all, 7.0}, {10, 10, &some, 7.0},
                {10, 8, &some, 3.0}, {10, 10, &all, 9.0}}) {
    TranslationCoefficients fresh;
    almgrz(r.order_in, *r.mask, s, 3, r.distance, r.order_out, fresh);
    almgrz(r.order_in, *r.mask, s, 3, r.distance, r.order_out, reused);
    ASSERT_EQ(reused.values, fresh.values) << r.distance;
  }
  cfact(MaxOrder::order50);
}

// Random amplitudes of a real density: A(l, 0) real for even l and imaginary for odd l.
AmplitudeSet random_amplitudes(int order, int n, unsigned seed) {
  std::mt19937 gen(seed);
  std::normal_distribution<double> u;
  AmplitudeSet a(order, n);
  for (int k = 1; k <= n; ++k) {
    for (int l = 0; l <= order; ++l) {
      for (int m = 0; m <= l; ++m) a.lm(l, m, k) = Complex(u(gen), u(gen));
      const double x = u(gen);
      a.lm(l, 0, k) = l % 2 == 0 ? Complex(x, 0.0) : Complex(0.0, x);
    }
  }
  return a;
}

double largest_difference(const AmplitudeSet& a, const AmplitudeSet& b, int order) {
  double worst = 0;
  for (int k = 1; k <= a.points(); ++k)
    for (int j = 1; j <= packed_count(order); ++j) worst = std::max(worst, std::abs(a(j, k) - b(j, k)));
  return worst;
}

TEST(MultipoleRotation, EqualsTheWignerSumForm) {
  // The recurrence for the d matrices against rotations through Wigner's factorial sum, at
  // angles that include the poles β = 0 and π and a tiny β, up to order 16: above it the
  // alternating sum itself loses digits (its turn there and back misses by 3e-12 at order 20
  // and 2e-9 at order 30, where the recurrence keeps 1e-14).
  struct Row {
    MaxOrder build;
    int order;
    double alpha, beta, gamma;
  };
  const double pi = 3.141592653589793;
  for (Row r : {Row{MaxOrder::order20, 14, 0.7, 1.2, 2.1}, Row{MaxOrder::order20, 16, -2.5, 2.9, 0.4},
                Row{MaxOrder::order20, 16, 0.3, 0.0, -1.1}, Row{MaxOrder::order20, 16, 1.0, pi, 2.0},
                Row{MaxOrder::order20, 16, 0.2, 1e-9, 0.5}, Row{MaxOrder::order50, 16, 4.0, 0.6, -3.0},
                Row{MaxOrder::order20, 1, 0.7, 1.2, 2.1}, Row{MaxOrder::order20, 0, 0.7, 1.2, 2.1}}) {
    cfact(r.build);
    const AmplitudeSet a = random_amplitudes(r.order, 5, 21);
    AmplitudeSet fast(r.order, 5), direct(r.order, 5);
    almrot(a, r.order, 5, r.alpha, r.beta, r.gamma, fast);
    reference::almrot(a, r.order, 5, r.alpha, r.beta, r.gamma, direct);
    EXPECT_LT(largest_difference(fast, direct, r.order), 1e-12) << r.order << " " << r.beta;
  }
  cfact(MaxOrder::order50);
}

TEST(MultipoleRotation, HighOrdersStayUnitary) {
  // Order 50: each order's power is kept and the inverse turn gives the amplitudes back.
  // (Through Wigner's sum the turn there and back misses by 2e-9 already at order 30.)
  cfact(MaxOrder::order50);
  const int order = 50;
  const AmplitudeSet a = random_amplitudes(order, 2, 8);
  AmplitudeSet turned(order, 2), back(order, 2);
  almrot(a, order, 2, 0.9, 2.2, -1.3, turned);
  almrot(turned, order, 2, 1.3, -2.2, -0.9, back);
  EXPECT_LT(largest_difference(back, a, order), 1e-12);
  for (int l = 0; l <= order; ++l) {
    std::vector<double> before(2), after(2);
    intsum(a, l, l, 2, before);
    intsum(turned, l, l, 2, after);
    EXPECT_NEAR(after[0], before[0], 1e-12 * before[0]) << l;
    EXPECT_NEAR(after[1], before[1], 1e-12 * before[1]) << l;
  }
}

TEST(MultipoleTranslation, EqualsTheDirectSums) {
  // The tabulated coupling factors and the Bessel orders of one recurrence against the sums
  // of 3j products and bessph per order, including R = 0, an s point at 0, a partial mask,
  // differing orders and summation orders cut at 28.
  cfact(MaxOrder::order50);
  const std::vector<double> s = {0.0, 0.01, 0.05, 0.1, 0.2, 0.3, 0.45};
  std::vector<int> all(packed_count(20), 1), some = all;
  for (int j = 0; j < static_cast<int>(some.size()); j += 3) some[j] = 0;
  struct Row {
    int order_in, order_out;
    const std::vector<int>* mask;
    double distance;
  };
  for (Row r : {Row{14, 14, &all, 18.5}, {14, 14, &all, 0.0}, {20, 20, &some, 31.0},
                {9, 14, &all, 4.0}, {20, 12, &some, 60.0}, {20, 20, &all, 2.5}}) {
    TranslationCoefficients list;
    almgrz(r.order_in, *r.mask, s, 7, r.distance, r.order_out, list);
    std::vector<double> coupling;
    const std::vector<Complex> direct =
        reference::translation_list(r.order_in, *r.mask, s, 7, r.distance, r.order_out, coupling);
    ASSERT_EQ(list.values.size(), direct.size());
    double worst = 0, scale = 0;
    for (std::size_t i = 0; i < direct.size(); ++i) {
      worst = std::max(worst, std::abs(list.values[i] - direct[i]));
      scale = std::max(scale, std::abs(direct[i]));
    }
    EXPECT_LT(worst, 1e-12 * scale) << r.order_in << " " << r.distance;
  }
}

TEST(MultipoleTranslation, ListLimitKeepsItsStatus) {
  // 200000 coefficients fit, one entry more does not: order 20 to 20 has 3311 entries.
  cfact(MaxOrder::order20);
  std::vector<int> all(packed_count(20), 1);
  TranslationCoefficients list;
  const std::vector<double> fits(60, 0.1), too_many(61, 0.1);
  EXPECT_EQ(almgrzd(20, all, fits, 60, 5.0, 20, list), 0);
  EXPECT_EQ(list.values.size(), 3311u * 60);
  EXPECT_EQ(almgrzd(20, all, too_many, 61, 5.0, 20, list), 1);
  EXPECT_THROW(almgrz(20, all, too_many, 61, 5.0, 20, list), Failure);
  cfact(MaxOrder::order50);
}

}  // namespace
}  // namespace pelmo
