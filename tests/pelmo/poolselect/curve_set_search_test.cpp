// The curve-set search: the fitness closed forms (the dummy set, a constant offset), the
// brackets against regrid, the draw rules as one table, the duplicate repair by sorted
// inclusion against the pairwise scan, the selection's tie rule and the seeded repeat.
#include "curve_set_search.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>

#include "num/dense.hpp"                   // for linlsq
#include "num/random.hpp"                  // for ran1
#include "pool_fixtures.hpp"               // for sphere_form_factor, even_grid
#include "sasdata/curve_conditioning.hpp"  // for regrid

namespace pelmo::poolselect {
namespace {

using testing::even_grid;
using testing::sphere_form_factor;

// A pool of spheres of the radii on the grid.
PoolCurves sphere_pool(const std::vector<double>& s, const std::vector<double>& radii) {
  std::vector<std::vector<double>> curves;
  for (const double r : radii) {
    std::vector<double> curve;
    for (const double x : s) curve.push_back(sphere_form_factor(x, r));
    curves.push_back(curve);
  }
  return make_pool_curves(s, curves);
}

// Measured points: s, I and σ = 2 % of |I| + 1e-4, their weights.
MeasuredCurve measured(const std::vector<double>& s, const std::vector<double>& intensity) {
  MeasuredCurve data;
  data.s = s;
  data.intensity = intensity;
  for (const double v : intensity) {
    data.sigma.push_back(0.02 * std::fabs(v) + 1e-4);
    data.weight.push_back(1.0 / (data.sigma.back() * data.sigma.back()));
  }
  return data;
}

TEST(CurveFitter, DummySetAndConstantOffsetMatchTheClosedForms) {
  const std::vector<double> grid = even_grid(0.0, 0.3, 31);
  const PoolCurves pool = sphere_pool(grid, {20.0});
  const std::vector<double> s = even_grid(0.01, 0.29, 40);
  std::vector<double> intensity;
  for (const double x : s) intensity.push_back(3.0 * sphere_form_factor(x, 20.0) + 0.25);
  const MeasuredCurve data = measured(s, intensity);
  CurveFitter fitter(pool, data);
  const double n_minus_1 = static_cast<double>(s.size() - 1);
  // The dummy set's average is zero: a = 0; with b the weighted mean of I.
  double sum_w = 0.0, sum_wi = 0.0, sum_wi2 = 0.0;
  for (std::size_t k = 0; k < s.size(); ++k) {
    sum_w += data.weight[k];
    sum_wi += data.weight[k] * intensity[k];
    sum_wi2 += data.weight[k] * intensity[k] * intensity[k];
  }
  const double b = sum_wi / sum_w;
  double spread = 0.0;
  for (std::size_t k = 0; k < s.size(); ++k) {
    spread += data.weight[k] * (intensity[k] - b) * (intensity[k] - b);
  }
  const CurveFit plain = fitter.fit(pool.curve(dummy_curve), false);
  EXPECT_EQ(plain.scale, 0.0);
  EXPECT_NEAR(plain.chi_square, sum_wi2 / n_minus_1, 1e-9 * sum_wi2 / n_minus_1);
  const CurveFit shifted = fitter.fit(pool.curve(dummy_curve), true);
  EXPECT_EQ(shifted.scale, 0.0);
  EXPECT_NEAR(shifted.constant, b, 1e-12 * std::fabs(b));
  EXPECT_NEAR(shifted.chi_square, spread / n_minus_1, 1e-9 * spread / n_minus_1);
  // An offset of the data is absorbed by b; the rest is the scale of the curve. The pool's
  // grid is interpolated, so the fit holds to the interpolation's error only.
  const CurveFit offset = fitter.fit(pool.curve(1), true);
  EXPECT_NEAR(offset.scale, 3.0, 0.05);
  EXPECT_NEAR(offset.constant, 0.25, 0.01);
  // The search writes the data less b as its experimental column.
  SearchSettings settings;
  settings.generations = 0;
  settings.sets = 2;
  settings.curves = 1;
  settings.crossings = 0;
  CurveSetSearch search(pool, data, settings, -5);
  search.create_population();
  search.finish_cycle(1);
  ASSERT_EQ(search.best_experimental().size(), s.size());
  for (std::size_t k = 0; k < s.size(); ++k) {
    EXPECT_NEAR(search.best_experimental()[k], intensity[k] - offset.constant, 1e-12);
  }
}

TEST(CurveFitter, TwoParameterFitEqualsLinlsq) {
  const std::vector<double> grid = even_grid(0.0, 0.3, 51);
  std::vector<double> radii;
  for (int r = 10; r < 60; r += 7) radii.push_back(r);
  const PoolCurves pool = sphere_pool(grid, radii);
  const std::vector<double> s = even_grid(0.004, 0.3, 120);
  std::vector<double> intensity;
  testing::Noise noise(99);
  for (const double x : s) {
    intensity.push_back(0.7 * sphere_form_factor(x, 23.0) + 0.02 + 0.01 * noise.next());
  }
  const MeasuredCurve data = measured(s, intensity);
  CurveFitter fitter(pool, data);
  for (int c = 1; c <= pool.count + 1; ++c) {
    const int curve = c <= pool.count ? c : dummy_curve;  // the dummy: an all-zero column
    const CurveFit fit = fitter.fit(pool.curve(curve), true);
    std::vector<double> design(fitter.fitted_average().begin(), fitter.fitted_average().end());
    design.resize(2 * s.size(), 1.0);
    double coefficients[2], errors[2];
    ASSERT_EQ(linlsq(2, static_cast<int>(s.size()), static_cast<int>(s.size()), design,
                     intensity, data.sigma, coefficients, errors),
              0);
    EXPECT_NEAR(fit.scale, coefficients[0], 1e-9 * (std::fabs(coefficients[0]) + 1e-3)) << c;
    EXPECT_NEAR(fit.constant, coefficients[1], 1e-9 * (std::fabs(coefficients[1]) + 1e-3)) << c;
  }
}

TEST(GridBrackets, InterpolateAsRegridDoes) {
  const std::vector<double> grid = even_grid(0.0, 0.3, 51);
  std::vector<double> values;
  for (const double x : grid) values.push_back(sphere_form_factor(x, 35.0) + x * x);
  // Points on and between grid points, both ends included.
  std::vector<double> s = even_grid(0.0, 0.3, 400);
  s.push_back(0.006);
  s.push_back(0.3);
  std::vector<double> expected(s.size()), found(s.size());
  regrid(static_cast<int>(grid.size()), grid, values, static_cast<int>(s.size()), s, expected);
  interpolate_on_brackets(find_brackets(grid, s), values, found);
  for (std::size_t k = 0; k < s.size(); ++k) EXPECT_NEAR(found[k], expected[k], 1e-12) << k;
}

// The draws of a seed, replayed.
std::vector<int> draws(std::int32_t seed, int m, int count) {
  std::vector<int> result;
  for (int i = 0; i < count; ++i) result.push_back(random_integer(m, seed));
  return result;
}

TEST(CurveSetRules, DrawRules) {
  // check_pres: with repetitions always 1; without, 0 exactly for a curve of the row.
  const std::vector<int> row = {4, 7, 7, 9};
  struct PresenceCase {
    bool repetitions;
    int curve;
    int expected;
  };
  for (const PresenceCase& c : {PresenceCase{true, 7, 1}, PresenceCase{true, 5, 1},
                                PresenceCase{false, 7, 0}, PresenceCase{false, 9, 0},
                                PresenceCase{false, 5, 1}}) {
    EXPECT_EQ(check_pres(c.repetitions, c.curve, row), c.expected) << c.curve;
  }
  // With repetitions a mutation takes the first draw.
  {
    std::vector<int> r = {1, 1, 1};
    std::int32_t seed = -77;
    pool_mutation(1, r, seed, 5, true);
    EXPECT_EQ(r[1], draws(-77, 5, 1)[0]);
  }
  // Without repetitions the new curve is none of the row's, the replaced one included.
  {
    std::int32_t seed = -3;
    for (int i = 0; i < 2000; ++i) {
      std::vector<int> r = {1, 2, 3, 4};
      pool_mutation(i % 4, r, seed, 5, false);
      EXPECT_EQ(r[static_cast<std::size_t>(i % 4)], 5);
    }
  }
  // A gene exchange whose donors hold only curves of the row gives up and keeps the entry.
  {
    CurveSetTable table(4, 2);
    table.row(1)[0] = 1, table.row(1)[1] = 2, table.row(2)[0] = 2, table.row(2)[1] = 1;
    std::vector<int> receiver = {1, 2};
    std::int32_t seed = -11;
    gene_exchange(0, receiver, table, 2, seed, false);
    EXPECT_EQ(receiver, (std::vector<int>{1, 2}));
    std::int32_t replay = -11;
    for (int i = 0; i < 2 * max_exchange_draws; ++i) random_integer(2, replay);
    EXPECT_EQ(seed, replay);
  }
  // The mutation share is the single-precision 0.999.
  EXPECT_NEAR(static_cast<double>(pool_mutation_share), 0.99900001287, 1e-11);
}

TEST(CurveSetRules, DuplicatesBecomeTheDummySet) {
  CurveSetTable table(4, 3);
  const int rows[4][3] = {{5, 6, 7}, {7, 5, 6}, {5, 6, 8}, {5, 5, 6}};
  for (int r = 0; r < 4; ++r) std::copy(rows[r], rows[r] + 3, table.row(r + 1).begin());
  replace_duplicate_sets(table, 4);
  // The same curves in another order: the later row becomes the dummy set.
  EXPECT_EQ(std::vector<int>(table.row(2).begin(), table.row(2).end()),
            (std::vector<int>(3, dummy_curve)));
  // A row holding every curve of an earlier one plus another is a duplicate too.
  EXPECT_EQ(std::vector<int>(table.row(1).begin(), table.row(1).end()),
            (std::vector<int>{5, 6, 7}));
  EXPECT_EQ(std::vector<int>(table.row(3).begin(), table.row(3).end()),
            (std::vector<int>{5, 6, 8}));
  // Row 4 lacks row 1's 7 and row 3's 8: it stays (only a later row that holds every curve
  // of an earlier one is replaced).
  EXPECT_EQ(std::vector<int>(table.row(4).begin(), table.row(4).end()),
            (std::vector<int>{5, 5, 6}));
}

TEST(CurveSetRules, SortedInclusionEqualsThePairwiseScan) {
  std::int32_t seed = -2024;
  for (int trial = 0; trial < 300; ++trial) {
    const int rows = 2 + random_integer(60, seed);
    const int curves = random_integer(6, seed);
    const int pool = random_integer(8, seed);
    CurveSetTable a(rows, curves), b(rows, curves);
    for (int r = 1; r <= rows; ++r) {
      for (int p = 0; p < curves; ++p) {
        const int c = random_integer(10, seed) == 1 ? dummy_curve : random_integer(pool, seed);
        a.row(r)[static_cast<std::size_t>(p)] = c;
        b.row(r)[static_cast<std::size_t>(p)] = c;
      }
    }
    replace_duplicates_pairwise(a, rows);
    replace_duplicate_sets(b, rows);
    for (int r = 1; r <= rows; ++r) {
      ASSERT_TRUE(std::ranges::equal(a.row(r), b.row(r))) << "trial " << trial << " row " << r;
    }
  }
}

// A search over a pool of spheres, with its data the average of two of them.
struct SmallSearch {
  std::vector<double> grid = even_grid(0.0, 0.3, 21);
  PoolCurves pool;
  MeasuredCurve data;
  SmallSearch(int curve_count, bool identical) {
    std::vector<double> radii;
    for (int i = 0; i < curve_count; ++i) radii.push_back(identical ? 20.0 : 15.0 + 2.0 * i);
    pool = sphere_pool(grid, radii);
    const std::vector<double> s = even_grid(0.01, 0.3, 30);
    std::vector<double> intensity;
    for (const double x : s) {
      intensity.push_back(0.5 * (sphere_form_factor(x, 17.0) + sphere_form_factor(x, 21.0)));
    }
    data = measured(s, intensity);
  }
};

std::vector<int> row_of(const CurveSetSearch& search, int r) {
  const std::span<const int> row = search.table().row(r);
  return {row.begin(), row.end()};
}

TEST(CurveSetRules, GenerationRules) {
  // G = 0: the population as drawn, row 1 the first set drawn, sorted within the row.
  {
    SmallSearch small(9, false);
    SearchSettings settings;
    settings.generations = 0;
    settings.sets = 3;
    settings.curves = 4;
    CurveSetSearch search(small.pool, small.data, settings, -123);
    search.create_population();
    search.finish_cycle(1);
    std::vector<int> first = draws(-123, 9, 4);
    std::ranges::sort(first);
    EXPECT_EQ(row_of(search, 1), first);
  }
  // Equal chi-square: every rank receives the last equal row, so parents 1 and 2 agree.
  {
    SmallSearch small(3, true);
    SearchSettings settings;
    settings.sets = 2;
    settings.curves = 2;
    settings.crossings = 2;
    settings.generations = 1;
    CurveSetSearch search(small.pool, small.data, settings, -9);
    search.create_population();
    search.run_generation(1);
    EXPECT_EQ(row_of(search, 1), row_of(search, 2));
  }
  // M = 1 without repetitions: the cut is always 1 = M, so each crossing child is a copy of
  // its parent d, an earlier row, and the repair turns every child into the dummy set (the
  // selection writes rows 1..N only, so rows 2N+1..T keep the repaired children).
  {
    SmallSearch small(6, false);
    SearchSettings settings;
    settings.sets = 4;
    settings.curves = 1;
    settings.crossings = 6;
    settings.generations = 5;
    settings.repetitions = false;
    CurveSetSearch search(small.pool, small.data, settings, -31);
    search.create_population();
    for (int g = 1; g <= settings.generations; ++g) {
      search.run_generation(g);
      for (int r = 2 * 4 + 1; r <= 2 * 4 + 6; ++r) {
        EXPECT_EQ(row_of(search, r)[0], dummy_curve) << "generation " << g << " row " << r;
      }
    }
  }
  // Without repetitions no set ever holds a curve twice.
  {
    SmallSearch small(12, false);
    SearchSettings settings;
    settings.sets = 6;
    settings.curves = 5;
    settings.crossings = 4;
    settings.generations = 30;
    settings.repetitions = false;
    CurveSetSearch search(small.pool, small.data, settings, -17);
    search.create_population();
    for (int g = 1; g <= settings.generations; ++g) {
      search.run_generation(g);
      for (int r = 1; r <= 2 * 6 + 4; ++r) {
        std::vector<int> row = row_of(search, r);
        if (row[0] == dummy_curve) continue;
        std::ranges::sort(row);
        EXPECT_EQ(std::adjacent_find(row.begin(), row.end()), row.end()) << "row " << r;
      }
    }
  }
}

TEST(CurveSetRules, OverflowingFitsRankLast) {
  // Curves of 1e308 overflow the sums of the fit: their chi-square is not a number, which
  // ranks last, and the cycle still reports a best set.
  const std::vector<double> grid = even_grid(0.0, 0.3, 11);
  const PoolCurves pool = make_pool_curves(grid, std::vector<std::vector<double>>(
                                                     4, std::vector<double>(11, 1e308)));
  SmallSearch small(3, false);
  SearchSettings settings;
  settings.sets = 3;
  settings.curves = 2;
  settings.crossings = 2;
  settings.generations = 3;
  CurveSetSearch search(pool, small.data, settings, -8);
  search.create_population();
  for (int g = 1; g <= settings.generations; ++g) search.run_generation(g);
  search.finish_cycle(1);
  CurveFitter fitter(pool, small.data);
  EXPECT_FALSE(std::isfinite(fitter.fit(pool.curve(1), true).chi_square));
  // The dummy sets of the repair are the only finite fits: they lead every generation.
  EXPECT_TRUE(std::isfinite(search.generation_best()[0]));
  EXPECT_EQ(search.best_cycle(), 1);
  for (int r = 1; r <= 3; ++r) {
    for (const int c : row_of(search, r)) EXPECT_TRUE(c == dummy_curve || (c >= 1 && c <= 4));
  }
}

TEST(CurveSetRules, ASeedRepeatsTheSearch) {
  SmallSearch small(10, false);
  SearchSettings settings;
  settings.sets = 5;
  settings.curves = 4;
  settings.crossings = 3;
  settings.generations = 40;
  auto run = [&] {
    CurveSetSearch search(small.pool, small.data, settings, -4242);
    for (int cycle = 1; cycle <= 2; ++cycle) {
      search.create_population();
      for (int g = 1; g <= settings.generations; ++g) search.run_generation(g);
      search.finish_cycle(cycle);
    }
    return std::make_pair(row_of(search, 1), search.best_chi());
  };
  EXPECT_EQ(run(), run());
}

}  // namespace
}  // namespace pelmo::poolselect
