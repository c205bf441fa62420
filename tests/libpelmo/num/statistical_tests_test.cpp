// The runs test: critical numbers from the exact distribution, the counting of groups and
// runs, the three ways of testing and the failures; the straight-line fit on exact lines.
#include "num/statistical_tests.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "console_capture.hpp"
#include "num/machine_constants.hpp"
#include "num/random.hpp"

namespace pelmo {
namespace {

using testing::console_text_of;

// A sequence of runs of the given lengths, alternating below (0) and above (1) the level 0.5.
std::vector<double> runs_of(const std::vector<int>& lengths, bool start_low = true) {
  std::vector<double> y;
  bool low = start_low;
  for (int len : lengths) {
    for (int i = 0; i < len; ++i) y.push_back(low ? 0.0 : 1.0);
    low = !low;
  }
  return y;
}

TEST(RunsTest, CriticalNumbers) {
  struct Row {
    int n1, n2;
    double alpha;
    int lower, upper;
  } rows[] = {
      {10, 10, 0.025, 7, 14}, {3, 4, 0.025, 2, 6}, {4, 3, 0.025, 2, 6}, {0, 5, 0.025, 1, 1}};
  for (const Row& r : rows) {
    int lower = -1, upper = -1;
    g01wald(r.n1, r.n2, r.alpha, lower, upper);
    EXPECT_EQ(lower, r.lower) << r.n1 << " " << r.n2;
    EXPECT_EQ(upper, r.upper) << r.n1 << " " << r.n2;
  }
}

TEST(RunsTest, ExactTestOnRunsOfTen) {
  // Ten values on each side, arranged in R runs: randomness is kept for 8 to 13 runs only.
  for (int runs = 2; runs <= 20; ++runs) {
    // Split 10 lows over ceil(runs/2) runs and 10 highs over floor(runs/2).
    int low_runs = (runs + 1) / 2, high_runs = runs / 2;
    std::vector<int> lengths;
    for (int k = 0; k < runs; ++k) {
      int count = k % 2 == 0 ? low_runs : high_runs;
      int index = k / 2;
      lengths.push_back(10 / count + (index < 10 % count ? 1 : 0));
    }
    std::vector<double> y = runs_of(lengths);
    ASSERT_EQ(y.size(), 20u);
    double statistic, lower, upper;
    int status = 9;
    bool kept = g02wald2(y, 0.5, 0.05, statistic, lower, upper, status);
    if (runs <= 2) {
      EXPECT_EQ(status, runs_too_few_to_test);
      continue;
    }
    EXPECT_EQ(status, runs_test_made) << runs;
    EXPECT_EQ(statistic, runs);
    EXPECT_EQ(lower, 7.0);
    EXPECT_EQ(upper, 14.0);
    EXPECT_EQ(kept, runs >= 8 && runs <= 13) << runs;
  }
}

TEST(RunsTest, GroupsAndLevelValues) {
  double statistic, lower, upper;
  int status;
  // All above the level except the first: the smaller group holds one value.
  std::vector<double> y(20, 1.0);
  y[0] = 0.0;
  EXPECT_FALSE(g02wald2(y, 0.5, 0.05, statistic, lower, upper, status));
  EXPECT_EQ(status, runs_too_few_to_test);
  EXPECT_EQ(statistic, 1.0);
  EXPECT_EQ(lower, 0.0);
  EXPECT_EQ(upper, 0.0);
  // A value equal to the level inside a lower run continues that run but counts as upper:
  // 5 low, [low, level, low], 5 high ... gives the same runs as without it.
  std::vector<double> base = runs_of({4, 3, 3, 3, 3, 4});  // 6 runs, 10 and 10
  std::vector<double> with_level = base;
  with_level[1] = 0.5;  // inside the first (lower) run
  g02wald2(base, 0.5, 0.05, statistic, lower, upper, status);
  EXPECT_EQ(statistic, 6.0);
  g02wald2(with_level, 0.5, 0.05, statistic, lower, upper, status);
  EXPECT_EQ(statistic, 6.0);  // no new run; groups are now 9 and 11
  EXPECT_EQ(status, runs_test_made);
  // g02wald1 tests about the mean: alternating 0 and 1 have mean 0.5.
  std::vector<double> alternating;
  for (int i = 0; i < 20; ++i) alternating.push_back(i % 2);
  EXPECT_FALSE(g02wald1(alternating, 0.05, statistic, lower, upper, status));
  EXPECT_EQ(statistic, 20.0);
  EXPECT_EQ(status, runs_test_made);
}

TEST(RunsTest, Approximations) {
  double statistic, lower, upper;
  int status;
  // Normal approximation: 60 and 60 values in 40 runs of three.
  std::vector<double> blocks = runs_of(std::vector<int>(40, 3));
  EXPECT_FALSE(g02wald2(blocks, 0.5, 0.05, statistic, lower, upper, status));
  const double sd = std::sqrt(7200.0 * 7080.0 / (14400.0 * 119.0));
  EXPECT_NEAR(statistic, (40 - 1 - 60) / sd, 1e-12);
  EXPECT_NEAR(lower, -1.959963984540054 - 0.5 / sd, 1e-12);
  EXPECT_NEAR(upper, 1.959963984540054 + 0.5 / sd, 1e-12);
  // A random sequence keeps randomness.
  std::int32_t idum = -17;
  std::vector<double> noise(400);
  for (double& v : noise) v = ran1(idum);
  EXPECT_TRUE(g02wald1(noise, 0.05, statistic, lower, upper, status));
  EXPECT_EQ(status, runs_test_made);
  // Beta approximation: 10 lower and 90 upper values.
  std::vector<int> lengths;
  for (int k = 0; k < 10; ++k) {
    lengths.push_back(9);
    lengths.push_back(1);
  }
  std::vector<double> sparse = runs_of(lengths, false);
  g02wald2(sparse, 0.5, 0.05, statistic, lower, upper, status);
  EXPECT_EQ(status, runs_test_made);
  EXPECT_NEAR(statistic, 1.0 - 1800.0 / 9900.0, 1e-15);
  EXPECT_LT(lower, upper);
}

TEST(RunsTest, Failures) {
  std::vector<double> nineteen(19, 1.0);
  double statistic = 7, lower = 7, upper = 7;
  int status = 0;
  std::string text = console_text_of(
      [&] { EXPECT_TRUE(g02wald1(nineteen, 0.05, statistic, lower, upper, status)); });
  EXPECT_EQ(status, runs_too_few_points);
  EXPECT_EQ(text, "  G02WALD1 -E- Number of data points less than 20.\n");
  EXPECT_EQ(statistic, 7.0);
  text = console_text_of(
      [&] { EXPECT_FALSE(g02wald2(nineteen, 0.5, 0.05, statistic, lower, upper, status)); });
  EXPECT_EQ(status, runs_too_few_points);
  EXPECT_EQ(text, "  G02WALD2 -E- Number of data points less than 20.\n");
  EXPECT_EQ(statistic, x02rmdc(safe_large_code));
  EXPECT_EQ(lower, 0.0);
  std::vector<double> twenty(20, 1.0);
  for (double alpha : {0.0, 1.0}) {
    text = console_text_of(
        [&] { EXPECT_FALSE(g02wald2(twenty, 0.5, alpha, statistic, lower, upper, status)); });
    EXPECT_EQ(status, runs_bad_significance);
    EXPECT_EQ(statistic, -1.0);
    EXPECT_EQ(lower, -1.0);
    EXPECT_EQ(upper, -1.0);
    EXPECT_EQ(text, std::string("  G02WALD2 -E- Wrong significance level specified: ") +
                        (alpha == 0.0 ? "0.0" : "1.00000") +
                        "\n               Must be in the range (0,1).\n");
  }
}

TEST(StraightLineFit, ExactAndNoisyLines) {
  std::vector<double> x{0, 1, 2, 3, 4, 5}, y, sig(6, 0.5);
  for (double v : x) y.push_back(2.0 - 0.75 * v);
  double a, b, siga, sigb, chi2, q;
  EXPECT_EQ(fit(x, y, 6, sig, 1, a, b, siga, sigb, chi2, q), 0);
  EXPECT_NEAR(a, 2.0, 1e-14);
  EXPECT_NEAR(b, -0.75, 1e-14);
  EXPECT_NEAR(chi2, 0.0, 1e-26);
  EXPECT_NEAR(q, 1.0, 1e-15);
  // sigb^2 = 1/sum w (x - mean)^2 with w = 4: 1/70; siga^2 = sum w x^2 / (S * 70) = 220/1680.
  EXPECT_NEAR(sigb, std::sqrt(1.0 / 70.0), 1e-15);
  EXPECT_NEAR(siga, std::sqrt(220.0 / 1680.0), 1e-15);
  // Without errors q = 1 and the deviations scale with the scatter.
  std::vector<double> bumpy = y;
  bumpy[0] += 0.1;
  bumpy[5] -= 0.1;
  EXPECT_EQ(fit(x, bumpy, 6, sig, 0, a, b, siga, sigb, chi2, q), 0);
  EXPECT_EQ(q, 1.0);
  EXPECT_GT(siga, 0.0);
  // With errors q is gammq((n - 2)/2, chi2/2). Residuals orthogonal to 1 and x leave the line
  // alone: chi2 = 2 at 4 degrees of freedom gives q = Q(2, 1) = 2/e.
  const double r[] = {1, -2, 1, 1, -2, 1};
  std::vector<double> unit(6, 1.0), scattered = y;
  for (int i = 0; i < 6; ++i) scattered[i] += r[i] / std::sqrt(6.0);
  fit(x, scattered, 6, unit, 1, a, b, siga, sigb, chi2, q);
  EXPECT_NEAR(a, 2.0, 1e-14);
  EXPECT_NEAR(b, -0.75, 1e-14);
  EXPECT_NEAR(chi2, 2.0, 1e-14);
  EXPECT_NEAR(q, 2.0 / std::exp(1.0), 1e-14);
}

TEST(StraightLineFit, TwoPointsLeaveNoGoodnessOfFit) {
  std::vector<double> x{1, 3}, y{2, 6}, sig{1, 1};
  double a, b, siga, sigb, chi2, q;
  for (int mwt : {0, 1}) {
    std::string text = console_text_of(
        [&] { EXPECT_EQ(fit(x, y, 2, sig, mwt, a, b, siga, sigb, chi2, q), fit_not_computable); });
    EXPECT_EQ(text, "");
    EXPECT_NEAR(a, 0.0, 1e-15);
    EXPECT_NEAR(b, 2.0, 1e-15);
    EXPECT_TRUE(std::isnan(q));
    EXPECT_EQ(std::isnan(siga), mwt == 0);
    EXPECT_EQ(std::isnan(sigb), mwt == 0);
  }
}

}  // namespace
}  // namespace pelmo
