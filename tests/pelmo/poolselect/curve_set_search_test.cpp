// The curve-set search: the fitness closed forms (the dummy set, a constant offset), the
// brackets against regrid, the draw rules as one table, the duplicate repair against the
// pairwise scan, the selection's tie rule and the seeded repeat; the fast paths of a
// generation (fits side by side, blocked averages, kept parent fits) against the plain forms,
// bit for bit.
#include "curve_set_search.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <string>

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

// Curves of a pool whose values span many orders of magnitude, so that any change in the
// order of a sum shows in the last bits.
PoolCurves wide_pool(int count, int points, std::int32_t seed) {
  std::vector<std::vector<double>> curves(static_cast<std::size_t>(count));
  for (std::vector<double>& curve : curves) {
    for (int k = 0; k < points; ++k) curve.push_back(std::pow(10.0, 16.0 * ran1(seed) - 8.0));
  }
  return make_pool_curves(even_grid(0.0, 0.3, points), curves);
}

TEST(CurveFitter, SideBySideFitsEqualTheSingleFits) {
  // Groups around the lane count, with the dummy's zeros and an overflowing curve among them,
  // on grids of one, two and 51 points, with and without the constant.
  for (const int points : {1, 2, 51}) {
    std::vector<std::vector<double>> curves;
    std::int32_t seed = -31;
    for (int c = 0; c < 19; ++c) {
      std::vector<double> curve;
      for (int k = 0; k < points; ++k) curve.push_back(0.2 + ran1(seed));
      curves.push_back(curve);
    }
    curves[4].assign(static_cast<std::size_t>(points), 1e308);
    const PoolCurves pool = make_pool_curves(
        points == 1 ? std::vector<double>{0.1} : even_grid(0.0, 0.3, points), curves);
    const std::vector<double> s =
        points == 1 ? std::vector<double>(7, 0.1) : even_grid(0.001, 0.299, 137);
    std::vector<double> intensity;
    for (const double x : s) intensity.push_back(0.5 + 0.4 * std::cos(20.0 * x));
    const MeasuredCurve data = measured(s, intensity);
    for (const int count : {1, 7, 8, 9, 19, 20}) {
      std::vector<double> averages;
      for (int c = 1; c <= count; ++c) {
        const std::span<const double> curve = pool.curve(c < 20 ? c : dummy_curve);
        averages.insert(averages.end(), curve.begin(), curve.end());
      }
      for (const bool constant : {true, false}) {
        CurveFitter fitter(pool, data);
        std::vector<CurveFit> several(static_cast<std::size_t>(count));
        fitter.fit_several(averages, constant, several);
        for (int c = 0; c < count; ++c) {
          const CurveFit single = fitter.fit(
              std::span<const double>(averages).subspan(static_cast<std::size_t>(c * points),
                                                        static_cast<std::size_t>(points)),
              constant);
          const CurveFit& other = several[static_cast<std::size_t>(c)];
          const std::string where = "points " + std::to_string(points) + " count " +
                                    std::to_string(count) + " curve " + std::to_string(c) +
                                    (constant ? " with constant" : "");
          // Bit for bit, NaN included.
          EXPECT_EQ(std::memcmp(&single, &other, sizeof single), 0)
              << where << ": " << single.chi_square << " " << other.chi_square;
        }
      }
    }
  }
}

TEST(CurveSetRules, AveragesAddTheCurvesInRowOrder) {
  // Grids on either side of the point blocks and rows longer than a group of looked-up curves,
  // with dummies: every value equals the sum taken curve after curve, then scaled by 1/M.
  for (const int points : {1, 15, 16, 17, 51}) {
    const PoolCurves pool = wide_pool(40, points, -3 - points);
    std::int32_t seed = -11;
    for (const int m : {1, 20, 31, 32, 33, 70}) {
      std::vector<int> row;
      for (int i = 0; i < m; ++i) {
        row.push_back(random_integer(8, seed) == 1 ? dummy_curve : random_integer(40, seed));
      }
      std::vector<double> expected(static_cast<std::size_t>(points), 0.0);
      for (const int c : row) {
        for (int k = 0; k < points; ++k) {
          expected[static_cast<std::size_t>(k)] += pool.curve(c)[static_cast<std::size_t>(k)];
        }
      }
      for (double& v : expected) v *= 1.0 / m;
      std::vector<double> average(static_cast<std::size_t>(points), -1.0);
      ave_scat(row, pool, average);
      EXPECT_EQ(average, expected) << "points " << points << " curves " << m;
    }
  }
}

TEST(CurveSetRules, RepairOfLargeTablesEqualsThePairwiseScan) {
  // Generation-sized tables over small pools, so that repeated curves, sets within sets,
  // the same set in another order and partly dummy rows are all frequent; rows on either side
  // of the length where the repair sorts.
  struct Case {
    int rows, curves, pool;
  };
  const Case cases[] = {{120, 20, 25}, {120, 20, 400}, {130, 19, 30}, {90, 40, 45}, {60, 1, 5},
                        {60, 2, 6},    {100, 21, 22},  {40, 64, 70},  {40, 65, 70}, {30, 200, 150}};
  std::int32_t seed = -606;
  for (const Case& c : cases) {
    for (int trial = 0; trial < 20; ++trial) {
      CurveSetTable a(c.rows, c.curves);
      for (int r = 1; r <= c.rows; ++r) {
        const std::span<int> row = a.row(r);
        const int kind = random_integer(6, seed);
        if (kind == 1 && r > 1) {
          // An earlier row shuffled.
          const int earlier = random_integer(r - 1, seed);
          std::ranges::copy(a.row(earlier), row.begin());
          for (int p = c.curves - 1; p > 0; --p) {
            std::swap(row[static_cast<std::size_t>(p)],
                      row[static_cast<std::size_t>(random_integer(p + 1, seed) - 1)]);
          }
          continue;
        }
        for (int& entry : row) {
          entry = random_integer(40, seed) == 1 ? dummy_curve : random_integer(c.pool, seed);
        }
        if (kind == 2) std::fill(row.begin(), row.end(), dummy_curve);
      }
      CurveSetTable b = a;
      replace_duplicates_pairwise(a, c.rows);
      RepairScratch scratch;
      replace_duplicate_sets(b, c.rows, scratch);
      for (int r = 1; r <= c.rows; ++r) {
        ASSERT_TRUE(std::ranges::equal(a.row(r), b.row(r)))
            << c.rows << " x " << c.curves << " of " << c.pool << ", trial " << trial << ", row "
            << r;
      }
    }
  }
}

TEST(CurveSetRules, EveryGenerationRanksTheParentsByTheirOwnFits) {
  // The parents' chi-squares are kept from the rows they were copied from: after every
  // generation the best chi-square is row 1's fit taken afresh, and the parents rank in
  // order. A parent changed between generations (here the best set made a poor one, then
  // reordered) is fitted again, not ranked by its former chi-square.
  SmallSearch small(30, false);
  SearchSettings settings;
  settings.sets = 8;
  settings.curves = 5;
  settings.crossings = 6;
  settings.generations = 60;
  for (const bool constant : {true, false}) {
    settings.constant = constant;
    CurveSetSearch search(small.pool, small.data, settings, -71);
    for (int cycle = 1; cycle <= 2; ++cycle) {
      search.create_population();
      for (int g = 1; g <= settings.generations; ++g) {
        if (g % 10 == 0) std::ranges::fill(search.table().row(1), 1);
        if (g % 10 == 5) std::ranges::reverse(search.table().row(1));
        search.run_generation(g);
        const double best = search.generation_best()[static_cast<std::size_t>(g - 1)];
        ASSERT_EQ(search.fit_row(1).chi_square, best) << "generation " << g;
        for (int b = 2; b <= settings.sets; ++b) {
          ASSERT_LE(search.fit_row(b - 1).chi_square, search.fit_row(b).chi_square)
              << "generation " << g << " rank " << b;
        }
      }
      // The cycle's best set, sorted within the row, is fitted afresh.
      const double chi = search.finish_cycle(cycle);
      EXPECT_EQ(chi, std::sqrt(search.fit_row(1).chi_square));
    }
  }
  // Over a pool whose every fit overflows, the dummy sets of the repair lead: their kept
  // chi-square is the dummy set's own fit.
  const PoolCurves overflowing = make_pool_curves(
      small.grid,
      std::vector<std::vector<double>>(4, std::vector<double>(small.grid.size(), 1e308)));
  settings.curves = 2;
  CurveSetSearch search(overflowing, small.data, settings, -8);
  search.create_population();
  for (int g = 1; g <= 5; ++g) {
    search.run_generation(g);
    ASSERT_EQ(search.table().row(1)[0], dummy_curve) << "generation " << g;
    EXPECT_EQ(search.fit_row(1).chi_square,
              search.generation_best()[static_cast<std::size_t>(g - 1)]);
  }
}

}  // namespace
}  // namespace pelmo::poolselect
