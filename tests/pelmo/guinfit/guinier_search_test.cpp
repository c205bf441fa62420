// The Guinier interval search against independent truth: noisy Guinier curves of known Rg and
// I(0), the uniform sphere (Rg = √(3/5)·R), admixtures of large particles, an independent
// weighted fit of the bundled conalbumin curve, and the edges of the searched range.
#include "guinier_estimate.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "guinfit_entry.hpp"
#include "synthetic_curves.hpp"

namespace pelmo::guinfit {
namespace {

using testing::Curve;

GuinierEstimator estimator_of(const Curve& curve) {
  GuinierEstimator estimator;
  for (std::size_t k = 0; k < curve.s.size(); ++k) {
    estimator.points.push_back(
        {curve.s[k], curve.intensity[k], curve.sigma[k], static_cast<std::int32_t>(k + 1)});
  }
  return estimator;
}

GuinierResult search(const Curve& curve, std::int32_t a = default_min_interval) {
  GuinierEstimator estimator = estimator_of(curve);
  guiniersearch(estimator, a, default_sminrg, default_smaxrg);
  return result(estimator);
}

TEST(GuinierTruth, NoisyGuinierCurvesGiveRgAndI0WithinTheirDeviations) {
  struct Row {
    double i0, rg, s_last;
    int points;
    double noise;
    unsigned seed;
  };
  // Curves I0·exp(−s²Rg²/3) up to s·Rg = 3 to 4, with Gaussian noise of known relative size.
  const Row rows[] = {
      {1000, 30, 0.10, 300, 0.01, 1}, {1000, 30, 0.10, 300, 0.01, 2}, {1, 15, 0.25, 200, 0.02, 3},
      {5e4, 60, 0.06, 500, 0.005, 4}, {0.3, 45, 0.08, 150, 0.03, 5},  {20, 25, 0.16, 400, 0.01, 6},
  };
  for (const Row& row : rows) {
    const Curve curve = testing::noisy_curve(
        testing::uniform_grid(row.s_last / row.points, row.s_last, row.points),
        [&](double s) { return testing::guinier_intensity(s, row.i0, row.rg); }, row.noise,
        row.seed);
    const GuinierResult r = search(curve);
    ASSERT_GT(r.interval_count, 0u) << row.seed;
    EXPECT_LE(std::fabs(r.rg - row.rg), 3 * r.rg_sigma) << row.seed << " Rg " << r.rg;
    EXPECT_LE(std::fabs(r.i0 - row.i0), 3 * r.i0_sigma) << row.seed << " I0 " << r.i0;
    EXPECT_LT(r.rg_sigma / r.rg, 0.2) << row.seed;
    EXPECT_EQ(r.aggregated, 0) << row.seed;
    const double quality = guinier_quality(r);
    EXPECT_TRUE(quality >= 0 && quality <= 1) << row.seed;
  }
}

TEST(GuinierTruth, UniformSphereGivesRgOfRootThreeFifthsR) {
  for (double radius : {20.0, 50.0, 120.0}) {
    const Curve curve = testing::noisy_curve(
        testing::uniform_grid(0.02 / radius, 6 / radius, 400),
        [&](double s) { return 1e3 * testing::sphere_intensity(s, radius); }, 0.005, 11);
    const GuinierResult r = search(curve);
    const double expected = std::sqrt(3.0 / 5.0) * radius;
    EXPECT_NEAR(r.rg, expected, 0.02 * expected) << radius;
    EXPECT_NEAR(r.i0, 1e3, 10) << radius;
    EXPECT_EQ(r.aggregated, 0) << radius;
  }
}

// The conalbumin curve of the examples as the test reads it: s in 1/Å, I and σ.
Curve conalbumin_curve() {
  std::ifstream in(std::string(PELMO_SOURCE_DIR) + "/examples/conalbumin_sans.dat");
  std::string title, columns;
  std::getline(in, title);
  std::getline(in, columns);
  Curve curve;
  for (double s = 0, i = 0, sigma = 0; in >> s >> i >> sigma;) {
    curve.s.push_back(s);
    curve.intensity.push_back(i);
    curve.sigma.push_back(sigma);
  }
  return curve;
}

// The same measurement with s in 1/Å and in 1/nm (ten times the numbers) is one result: Rg
// and its deviation ten times smaller in nm, their ratio and the quality the same, on a
// measured curve and on noisy spheres whose accepted intervals spread in Rg.
TEST(GuinierTruth, DeviationAndQualityDoNotDependOnTheUnitOfS) {
  std::vector<std::pair<const char*, Curve>> curves = {{"conalbumin", conalbumin_curve()}};
  for (double radius : {20.0, 120.0}) {
    curves.emplace_back("sphere", testing::noisy_curve(
                                      testing::uniform_grid(0.02 / radius, 6 / radius, 400),
                                      [&](double s) { return 1e3 * testing::sphere_intensity(s, radius); },
                                      0.02, 5));
  }
  for (const auto& [name, in_angstrom] : curves) {
    Curve in_nanometre = in_angstrom;
    for (double& s : in_nanometre.s) s *= 10;
    const GuinierResult a = search(in_angstrom), n = search(in_nanometre);
    ASSERT_GT(a.interval_count, 1u) << name;
    ASSERT_EQ(a.interval_count, n.interval_count) << name;
    EXPECT_NEAR(n.rg * 10, a.rg, 1e-9 * a.rg) << name;
    EXPECT_GT(a.rg_sigma, 0) << name;
    EXPECT_NEAR(n.rg_sigma / n.rg, a.rg_sigma / a.rg, 0.01 * a.rg_sigma / a.rg) << name;
    const double quality = guinier_quality(a);
    if (std::string(name) == "conalbumin") {
      EXPECT_GT(quality, 0.1);
    }
    EXPECT_NEAR(guinier_quality(n), quality, 0.01 * quality + 1e-12) << name;
  }
}

TEST(GuinierTruth, AdmixtureOfLargeParticlesSetsTheAggregationFlag) {
  // Particles of Rg 31 Å with a mass fraction f of spheres of radius R: their forward intensity
  // relative to the small particles is f·(R/40 Å)³ (mass grows with volume), and their form
  // factor makes ln I convex at the smallest s.
  struct Row {
    double mass_fraction;
    double large_radius;
    int expected_flag;
  };
  const Row rows[] = {
      {0.0, 300, 0}, {0.002, 300, 1}, {0.003, 250, 1}, {0.003, 350, 1}, {0.005, 300, 1},
  };
  for (const Row& row : rows) {
    for (unsigned seed = 21; seed < 24; ++seed) {
      const double ratio = row.large_radius / 40;
      const Curve curve = testing::noisy_curve(
          testing::uniform_grid(0.002, 0.15, 300),
          [&](double s) {
            return testing::guinier_intensity(s, 1, 31) +
                   row.mass_fraction * ratio * ratio * ratio *
                       testing::sphere_intensity(s, row.large_radius);
          },
          0.005, seed);
      EXPECT_EQ(search(curve).aggregated, row.expected_flag)
          << row.mass_fraction << " " << row.large_radius << " " << seed;
    }
  }
}

TEST(GuinierTruth, ConalbuminAgreesWithAnIndependentWeightedGuinierFit) {
  // The independent fit: weighted least squares of ln I on s² (weights (I/σ)²) over the
  // points with 0.5 ≤ s·Rg ≤ 1.3, which leaves out the rising first points, iterated until Rg
  // is consistent with its own interval.
  const Curve curve = conalbumin_curve();
  ASSERT_EQ(curve.s.size(), 395u);
  double independent_rg = 31;
  for (int iteration = 0; iteration < 50; ++iteration) {
    double w = 0, wx = 0, wy = 0, wxx = 0, wxy = 0;
    for (std::size_t k = 0; k < curve.s.size(); ++k) {
      const double s = curve.s[k], i = curve.intensity[k], sigma = curve.sigma[k];
      if (s * independent_rg < 0.5 || s * independent_rg > 1.3) continue;
      const double weight = (i / sigma) * (i / sigma), x = s * s, y = std::log(i);
      w += weight, wx += weight * x, wy += weight * y;
      wxx += weight * x * x, wxy += weight * x * y;
    }
    independent_rg = std::sqrt(-3 * (w * wxy - wx * wy) / (w * wxx - wx * wx));
  }
  EXPECT_NEAR(independent_rg, 31, 1.5);

  const GuinierResult r = estimate(std::string(PELMO_SOURCE_DIR) + "/examples/conalbumin_sans.dat",
                                   default_min_interval, default_sminrg, default_smaxrg);
  EXPECT_NEAR(r.rg, independent_rg, 1.5);
  EXPECT_LE(std::fabs(r.rg - independent_rg), r.rg_sigma);
  EXPECT_EQ(r.aggregated, 1);  // the first two points rise: ln I convex at the smallest s
  // The array entry gives the same numbers as the file form.
  double rg = 0, rg_sigma = 0, i0 = 0, quality = 0;
  std::int32_t first = 0, last = 0;
  char aggregated = 0, found = 0;
  const std::int32_t status = guinfit(static_cast<std::int32_t>(curve.s.size()), curve.s.data(),
                                      curve.intensity.data(), curve.sigma.data(), &rg, &rg_sigma,
                                      &i0, &first, &last, &quality, &aggregated, &found);
  EXPECT_EQ(status, guinfit_found);
  EXPECT_DOUBLE_EQ(rg, r.rg);
  EXPECT_DOUBLE_EQ(rg_sigma, r.rg_sigma);
  EXPECT_DOUBLE_EQ(i0, r.i0);
  EXPECT_EQ(first, r.first);
  EXPECT_EQ(last, r.last);
  EXPECT_DOUBLE_EQ(quality, guinier_quality(r));
  EXPECT_EQ(aggregated, 'Y');
  EXPECT_EQ(found, 'Y');
}

TEST(GuinierEntry, FailureGivesRgZeroSoThatCallersSeeIt) {
  const double s[] = {0.01, 0.02, 0.03}, intensity[] = {3, 2, 1};
  double rg = -7, rg_sigma = -7, i0 = -7, quality = -7;
  std::int32_t first = -7, last = -7;
  char aggregated = 0, found = 0;
  EXPECT_EQ(guinfit(3, s, intensity, nullptr, &rg, &rg_sigma, &i0, &first, &last, &quality,
                    &aggregated, &found),
            guinfit_not_found);
  EXPECT_EQ(rg, 0);  // not NaN: the callers test Rg ≤ 0
  EXPECT_EQ(quality, 0);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(last, -1);
  EXPECT_EQ(found, 'N');
}

TEST(GuinierQuality, FormulaOnHandMadeResults) {
  struct Row {
    std::uint64_t k;
    std::int32_t first, last_searched;
    double rg, rg_sigma, expected;
  };
  const Row rows[] = {
      {100, 5, 50, 20, 2, 1 - 0.25 - 0.1 - 0.1},  // each term by hand
      {10, 5, 50, 20, 2, 0},                      // 1 − 2.5 − … is negative: raised to 0
      {0, 5, 50, 20, 2, 0},                       // no interval
      {200, 1, 20, 30, 0, 1 - 0.05 - 0.05},
  };
  for (const Row& row : rows) {
    GuinierResult r;
    r.interval_count = row.k;
    r.first = row.first;
    r.last_searched = row.last_searched;
    r.rg = row.rg;
    r.rg_sigma = row.rg_sigma;
    EXPECT_NEAR(guinier_quality(r), row.expected, 1e-15) << row.k;
  }
  GuinierResult unknown;
  unknown.interval_count = 3;
  unknown.last_searched = 10;
  EXPECT_TRUE(std::isnan(guinier_quality(unknown)));  // not-a-number is kept
}

TEST(AggregationCurvature, ExactQuadraticAndTooFewPoints) {
  std::vector<SelPoint> points;
  for (int k = 0; k < 12; ++k) {
    const double s = 0.01 * (k + 1);
    points.push_back({s, std::exp(1 + 2 * s + 3 * s * s), 0, k + 1});
  }
  EXPECT_NEAR(aggregation_curvature(points, 0, 12), 3, 1e-6);
  EXPECT_NEAR(aggregation_curvature(points, 4, 7), 3, 1e-6);
  EXPECT_TRUE(std::isnan(aggregation_curvature(points, 0, 2)));
}

// A noisy Guinier curve of `count` points, Rg 30 Å, the s grid ending at s_last (s·Rg = 3).
Curve guinier_curve(int count, unsigned seed = 7, double s_last = 0.1) {
  return testing::noisy_curve(
      testing::uniform_grid(s_last / count, s_last, count),
      [](double s) { return testing::guinier_intensity(s, 100, 30); }, 0.01, seed);
}

TEST(GuinierSearchEdges, RangeRowsAndRefusals) {
  // Rows count points that are not selected: two leading points with I ≤ 0.
  Curve skipped = guinier_curve(200);
  skipped.intensity[0] = 0;
  skipped.intensity[1] = -1;
  EXPECT_GE(search(skipped).first_searched, 3);

  // Among equal maxima the earliest is the start.
  Curve plateau = guinier_curve(200);
  plateau.intensity[3] = plateau.intensity[4] = 1000;
  EXPECT_EQ(search(plateau).first_searched, 4);

  // A curve that never falls to a tenth: up to its end, never beyond, at most 40a points.
  Curve slow = testing::noisy_curve(
      testing::uniform_grid(0.001, 0.03, 200),
      [](double s) { return testing::guinier_intensity(s, 1, 30); }, 0.01, 8);
  slow.intensity[0] = 2;  // the maximum
  const GuinierResult near_end = search(slow, 10);
  EXPECT_EQ(near_end.first_searched, 1);
  EXPECT_EQ(near_end.last_searched, 200);
  const GuinierResult capped = search(slow, 3);
  EXPECT_EQ(capped.last_searched, 120);

  // Exactly a Guinier points: no interval is tried, the range is set, the quality is 0.
  const GuinierResult exact = search(guinier_curve(10), 10);
  EXPECT_EQ(exact.interval_count, 0u);
  EXPECT_EQ(exact.first_searched, 1);
  EXPECT_EQ(exact.last_searched, 10);
  EXPECT_EQ(guinier_quality(exact), 0);
  EXPECT_TRUE(std::isnan(exact.rg));

  // Fewer than a points: the search fails before the range is set.
  const GuinierResult short_range = search(guinier_curve(9), 10);
  EXPECT_EQ(short_range.first_searched, -1);
  EXPECT_EQ(short_range.last_searched, -1);

  // A minimum length below 3 (or a letters value, 0) is refused the same way.
  for (std::int32_t a : {-5, 0, 1, 2}) EXPECT_EQ(search(guinier_curve(200), a).first_searched, -1);
  EXPECT_GT(search(guinier_curve(200), 3).interval_count, 0u);
  // A minimum length beyond the curve, up to the largest the command line passes.
  for (std::int32_t a : {201, INT32_MAX}) {
    EXPECT_EQ(search(guinier_curve(200), a).first_searched, -1);
  }
}

TEST(GuinierSearchEdges, AcceptedIntervalsKeepTheirLimitsAndWeights) {
  Curve curve = guinier_curve(300, 9);
  curve.sigma[5] = 0;
  curve.sigma[6] = std::nan("");
  GuinierEstimator estimator = estimator_of(curve);
  ASSERT_EQ(guiniersearch(estimator, 10, 0.8, 1.1), 0);
  ASSERT_FALSE(estimator.intervals.empty());
  const std::vector<LnPoint>& p = estimator.ln_points;
  for (const LnPoint& point : p) {
    // σ 0 or missing: the weight of a relative error of 4 %; else (I/σ)² = 10⁴ for 1 % noise.
    if (point.row == 6 || point.row == 7) {
      EXPECT_EQ(point.w, 625) << point.row;
    }
    if (point.row == 8) {
      EXPECT_NEAR(point.w, 1e4, 1e-6);
    }
  }
  for (const IntervalRec& interval : estimator.intervals) {
    ASSERT_LT(interval.slope, 0);
    ASSERT_LT(interval.end, p.size());  // the last searched point is never inside
    ASSERT_GE(interval.length, 10);
    const double rg = std::sqrt(-3 * interval.slope);
    ASSERT_LT(std::sqrt(p[interval.first].x) * rg, 0.8);
    ASSERT_LT(std::sqrt(p[interval.end - 1].x) * rg, 1.1);
  }
}

TEST(GuinierSearchEdges, LimitsAreExclusive) {
  // The fraction of sign changes must exceed 0.23: 23 of 100 pairs fail, 24 pass.
  const std::pair<std::int64_t, std::int64_t> needed[] = {
      {100, 24}, {200, 47}, {9, 3}, {13, 3}, {1, 1}, {4, 1}, {5, 2},
  };
  for (const auto& [pairs, least] : needed) EXPECT_EQ(least_sign_changes(pairs), least) << pairs;

  // An accepted interval whose s_max·Rg equals the limit is rejected; just above, accepted.
  const Curve curve = guinier_curve(300, 12);
  GuinierEstimator wide = estimator_of(curve);
  ASSERT_EQ(guiniersearch(wide, 10, default_sminrg, default_smaxrg), 0);
  ASSERT_FALSE(wide.intervals.empty());
  const IntervalRec probe = wide.intervals[wide.intervals.size() / 2];
  const double limit = std::sqrt(wide.ln_points[probe.end - 1].x) * std::sqrt(-3 * probe.slope);
  const auto holds_probe = [&](double smaxrg) {
    GuinierEstimator estimator = estimator_of(curve);
    guiniersearch(estimator, 10, default_sminrg, smaxrg);
    for (const IntervalRec& interval : estimator.intervals) {
      if (interval.first == probe.first && interval.end == probe.end) return true;
    }
    return false;
  };
  EXPECT_FALSE(holds_probe(limit));
  EXPECT_TRUE(holds_probe(std::nextafter(limit, 2 * limit)));
}

TEST(GuinierSearchEdges, SingleIntervalHasAFiniteDeviation) {
  // With a + 1 Guinier points only one interval can be tried; when it is accepted its score
  // is 0, and the spread term must not turn σRg into 0/0.
  int accepted = 0;
  for (unsigned seed = 1; seed <= 40; ++seed) {
    // Eleven points up to s·Rg = 1.25, all inside the limits.
    const GuinierResult r = search(guinier_curve(11, seed, 1.25 / 30), 10);
    if (r.interval_count != 1) continue;
    ++accepted;
    EXPECT_TRUE(std::isfinite(r.rg_sigma)) << seed;
    EXPECT_GT(r.rg_sigma, 0) << seed;
  }
  EXPECT_GT(accepted, 0);
}

}  // namespace
}  // namespace pelmo::guinfit
