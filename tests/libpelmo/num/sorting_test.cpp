// Heap sorts with companions, the index table, the table searches, extremes and the inverse
// pair index, checked against std::sort, brute-force counts and the pair numbering itself.
#include "num/sorting.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <vector>

#include "num/random.hpp"
#include "sys/failure.hpp"

namespace pelmo {
namespace {

std::vector<double> random_values(int n, std::int32_t seed, double scale = 100.0) {
  std::int32_t idum = -seed;
  std::vector<double> v(n);
  // Rounded values give many repeated keys.
  for (double& x : v) x = static_cast<int>(ran1(idum) * scale);
  return v;
}

TEST(Sorting, Sort2AndSort3CarryCompanions) {
  for (int n : {2, 3, 7, 50, 1000}) {
    std::vector<double> ra = random_values(n, n, 30.0);
    std::vector<double> rb(n), rc(n);
    for (int i = 0; i < n; ++i) {
      rb[i] = 1000.0 * ra[i] + i;  // each companion remembers its key
      rc[i] = -rb[i];
    }
    std::vector<double> expected = ra;
    std::sort(expected.begin(), expected.end());
    std::vector<double> ra2 = ra, rb2 = rb;
    sort3(ra, rb, rc);
    sort2(ra2, rb2);
    EXPECT_EQ(ra, expected) << n;
    EXPECT_EQ(ra2, expected) << n;
    for (int i = 0; i < n; ++i) {
      EXPECT_EQ(static_cast<int>(rb[i]) / 1000, ra[i]);
      EXPECT_EQ(rc[i], -rb[i]);
      EXPECT_EQ(static_cast<int>(rb2[i]) / 1000, ra2[i]);
    }
    // Companions are a permutation of the original set.
    std::sort(rb2.begin(), rb2.end());
    std::sort(rb.begin(), rb.end());
    EXPECT_EQ(rb, rb2);
  }
  std::vector<double> one{5.0}, companion{7.0};
  sort2(one, companion);
  EXPECT_EQ(one[0], 5.0);
  EXPECT_EQ(companion[0], 7.0);
}

TEST(Sorting, IndexTable) {
  // Already sorted distinct keys give the identity; six elements use insertion only, which
  // keeps equal keys in order.
  std::vector<double> sorted{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  std::vector<int> indx(sorted.size());
  indexx(sorted, indx);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(indx[i], i);
  std::vector<double> six{3, 1, 3, 0, 1, 2};
  std::vector<int> six_index(6);
  indexx(six, six_index);
  EXPECT_EQ(six_index, (std::vector<int>{3, 1, 4, 5, 0, 2}));
  for (int n : {1, 7, 8, 100, 5000}) {
    std::vector<double> arr = random_values(n, 7 + n, 1e6);
    std::vector<double> copy = arr;
    std::vector<int> ix(n);
    indexx(arr, ix);
    EXPECT_EQ(arr, copy);
    std::vector<int> seen = ix;
    std::sort(seen.begin(), seen.end());
    for (int i = 0; i < n; ++i) EXPECT_EQ(seen[i], i);
    for (int i = 1; i < n; ++i) EXPECT_LE(arr[ix[i - 1]], arr[ix[i]]);
  }
}

TEST(Sorting, LocateAndHunt) {
  std::vector<double> up{1, 2, 3, 4, 5, 6, 7, 8};
  std::vector<double> down(up.rbegin(), up.rend());
  struct Row {
    double x;
    int ascending, descending;  // expected from the bracketing rules
  } rows[] = {{0.5, 0, 8}, {1.0, 0, 7}, {1.5, 1, 7}, {3.0, 2, 5}, {8.0, 7, 0}, {9.0, 8, 0}};
  for (const Row& r : rows) {
    int j = -5;
    locate(up, r.x, j);
    EXPECT_EQ(j, r.ascending) << r.x;
    locate(down, r.x, j);
    EXPECT_EQ(j, r.descending) << r.x;
  }
  // The last point at or below: a knot hit counts as below (locate counts it above), and
  // among equal knots the last one is taken.
  const std::vector<double> ties{1, 2, 2, 2, 5};
  struct TieRow {
    double x;
    int expected;
  } tie_rows[] = {{0.5, 0}, {1.0, 1}, {1.5, 1}, {2.0, 4}, {4.9, 4}, {5.0, 5}, {7.0, 5}};
  for (const TieRow& r : tie_rows) EXPECT_EQ(last_at_or_below(ties, r.x), r.expected) << r.x;
  std::vector<double> flat{2, 2, 2};
  int j = 9;
  locate(flat, 2.0, j);
  EXPECT_EQ(j, 0);
  // Hunting from every guess agrees with the brackets of the table.
  std::vector<double> table(200);
  for (int i = 0; i < 200; ++i) table[i] = 0.5 * i * i;
  for (double x : {-1.0, 0.0, 0.3, 17.2, 5000.0, 19900.5, 3e4}) {
    for (int guess : {0, 1, 2, 57, 199, 200, 201}) {
      int jlo = guess;
      hunt(table, x, jlo);
      ASSERT_GE(jlo, 0);
      ASSERT_LE(jlo, 200);
      // An exact hit of a knot may be bracketed from either side.
      if (jlo > 0) {
        EXPECT_LE(table[jlo - 1], x) << x << " " << guess;
      }
      if (jlo < 200) {
        EXPECT_GE(table[jlo], x) << x << " " << guess;
      }
    }
  }
  // A correct guess takes one step upwards and stays.
  int jlo = 4;
  hunt(up, 4.5, jlo);
  EXPECT_EQ(jlo, 4);
  jlo = 3;
  hunt(down, 4.5, jlo);
  EXPECT_EQ(jlo, 4);
}

TEST(Sorting, M01mnxrPositionsAndTies) {
  const struct {
    std::vector<double> x;
    double xmin, xmax;
    int imin, imax;
    const char* where;
  } cases[] = {
      {{4.0}, 4.0, 4.0, 1, 1, "one element: both at 1"},
      {{3, -1, 8, 2, 8, -7}, -7, 8, 6, 3, "ties keep the first position"},
      {{5, 5, 5}, 5, 5, 1, 1, "all equal"},
      {{2, 1, 9, -3}, -3, 9, 4, 3, "both extremes move on"},
  };
  for (const auto& c : cases) {
    double lo = 0, hi = 0;
    int at_lo = 0, at_hi = 0;
    m01mnxr(c.x, static_cast<int>(c.x.size()), lo, hi, at_lo, at_hi);
    EXPECT_EQ(lo, c.xmin) << c.where;
    EXPECT_EQ(hi, c.xmax) << c.where;
    EXPECT_EQ(at_lo, c.imin) << c.where;
    EXPECT_EQ(at_hi, c.imax) << c.where;
  }
  // Only the first n elements count.
  double lo = 0, hi = 0;
  int at_lo = 0, at_hi = 0;
  m01mnxr(std::vector<double>{1, 2, 100}, 2, lo, hi, at_lo, at_hi);
  EXPECT_EQ(hi, 2.0);
  EXPECT_EQ(at_hi, 2);
  try {
    m01mnxr(std::vector<double>{1.0}, 0, lo, hi, at_lo, at_hi);
    FAIL();
  } catch (const Failure& stop) {
    EXPECT_STREQ(stop.what(), " M01MNXR --E- Zero array length specified.");
  }
}

TEST(Sorting, MinMaxAndPairIndex) {
  double lo, hi;
  minmax(std::vector<double>{4.0}, lo, hi);
  EXPECT_EQ(lo, 4.0);
  EXPECT_EQ(hi, 4.0);
  minmax(std::vector<double>{3, -1, 8, 2, 8, -7}, lo, hi);
  EXPECT_EQ(lo, -7.0);
  EXPECT_EQ(hi, 8.0);
  int rows[][3] = {{1, 2, 1}, {2, 3, 1}, {3, 3, 2}, {4, 4, 1}, {6, 4, 3}, {7, 5, 1}};
  for (auto& r : rows) {
    int i, j;
    ind2num(r[0], i, j);
    EXPECT_EQ(i, r[1]) << r[0];
    EXPECT_EQ(j, r[2]) << r[0];
  }
  // Round trip over many pairs: k = (i-1)(i-2)/2 + j.
  for (int i = 2; i < 300; ++i) {
    for (int j = 1; j < i; ++j) {
      int a, b;
      ind2num((i - 1) * (i - 2) / 2 + j, a, b);
      ASSERT_EQ(a, i);
      ASSERT_EQ(b, j);
    }
  }
  int i, j;
  try {
    ind2num(0, i, j);
    FAIL();
  } catch (const Failure& f) {
    EXPECT_STREQ(f.what(), " ind2num --E-: index must be positive ");
  }
}

}  // namespace
}  // namespace pelmo
