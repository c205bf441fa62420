// Perceptual criteria of pdis computed by hand on short vectors, their edge cases, the total
// with its rejection rule and grades, and the expert-parameter file round trip.
#include "criteria.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

using namespace pelmo::pdis;

TEST(Criteria, ValuesByHandOnShortVectors) {
  // Eight knots on [0, 7] (dr = 1); the sums run over knots 1..7.
  const std::vector<double> p = {0, 1, 2, -1, 3, 2, 1, 5};
  const std::vector<double> p_prime = {0, 1, 2, -1, 3, 2, 2, 9};  // differs at knot 7 by 1
  // Residual signs + + - - + - + - + : sign changes at 2-3, 4-5, 5-6, 6-7, 7-8, 8-9.
  const std::vector<double> data = {1, 1, 1, 1, 1, 1, 1, 1, 1};
  const std::vector<double> fit = {2, 2, 0, 0, 2, 0, 2, 0, 2};
  Criteria criteria = default_criteria();
  expest(criteria, 8, p, p_prime, 0, 7, 9, data, fit);
  const double s0 = 0 + 1 + 4 + 1 + 9 + 4 + 1;          // 20
  const double s1 = 1 + 1 + 9 + 16 + 1 + 1 + 16;  // differences up to knot 8: (5 - 1)² last
  EXPECT_NEAR(criteria.rows[oscill].value, std::sqrt(s1 / s0) / (3.1416 / 7), 1e-12);
  EXPECT_NEAR(criteria.rows[stabil].value, 100 * std::sqrt(1 / s0), 1e-12);
  EXPECT_NEAR(criteria.rows[sysdev].value, 2.0 * 6 / 8, 1e-12);
  EXPECT_NEAR(criteria.rows[positv].value, std::sqrt((s0 - 1) / s0), 1e-12);
  // q = 2: knots 2..6 are 1, 2, -1, 3, 2: runs {1, 2} and {-1} and {3, 2}: the largest is 13.
  EXPECT_NEAR(criteria.rows[valcen].value, std::sqrt(13 / s0), 1e-12);
  for (const Criterion& c : criteria.rows) {
    if (&c == &criteria.rows[discrp] || &c == &criteria.rows[sysdev]) continue;
    EXPECT_NEAR(c.estimate, std::exp(-std::pow((c.ideal - c.value) / c.sigma, 2)), 1e-15) << c.name;
  }
  // |1 - 1.5| = 0.5 is above 1/√8 = 0.354: the Gaussian applies.
  EXPECT_NEAR(criteria.rows[sysdev].estimate, std::exp(-std::pow(0.5 / 0.12, 2)), 1e-15);
}

TEST(Criteria, EdgeCases) {
  Criteria criteria = default_criteria();
  // One sign change inside the central half: VALCEN takes the larger run.
  const std::vector<double> p = {0, 1, 1, 3, -2, -2, 1, 0, 0};
  const std::vector<double> ones(4, 1.0), alternating = {2, 0, 2, 0};
  expest(criteria, 9, p, p, 0, 8, 4, ones, alternating);
  EXPECT_NEAR(criteria.rows[valcen].value, std::sqrt((1 + 1 + 9) / 20.0), 1e-12);
  // Residuals alternating at every point: SYSDEV 2 and an estimate of about 0.
  EXPECT_DOUBLE_EQ(criteria.rows[sysdev].value, 2.0);
  EXPECT_LT(criteria.rows[sysdev].estimate, 1e-30);
  EXPECT_DOUBLE_EQ(criteria.rows[stabil].value, 0.0);
  // Within 1/√(N - 1) of the ideal SYSDEV counts as ideal.
  const std::vector<double> fit = {2, 0, 0, 2};  // one change in three: 2/3, |1 - 2/3| < 0.577
  expest(criteria, 9, p, p, 0, 8, 4, ones, fit);
  EXPECT_EQ(criteria.rows[sysdev].estimate, 1.0);
  // A zero sigma: 1 when the value is the ideal, else 0.
  EXPECT_EQ(gaussian_estimate(1.0, 1.0, 0.0), 1.0);
  EXPECT_EQ(gaussian_estimate(1.0, 1.1, 0.0), 0.0);
  // One data point and a zero solution stay defined.
  const std::vector<double> zero(9, 0.0), one = {1.0};
  expest(criteria, 9, zero, zero, 0, 8, 1, one, one);
  EXPECT_EQ(criteria.rows[sysdev].value, 0.0);
  EXPECT_EQ(criteria.rows[oscill].value, 0.0);
  EXPECT_EQ(criteria.rows[valcen].value, 0.0);
}

TEST(Criteria, TotalRejectionAndGrades) {
  Criteria criteria = default_criteria();
  // The default weights sum to 12: STABIL, OSCILL and SYSDEV carry a quarter each.
  for (Criterion& c : criteria.rows) c.estimate = 0;
  criteria.rows[stabil].estimate = 1;
  EXPECT_DOUBLE_EQ(total_estimate(criteria), 0.25);
  for (Criterion& c : criteria.rows) c.estimate = 1;
  criteria.rows[oscill].value = 14;
  criteria.rows[sysdev].value = 0.6;
  EXPECT_EQ(total_estimate(criteria), 0.0);  // strongly oscillating: rejected
  criteria.rows[sysdev].value = 0.5;
  EXPECT_DOUBLE_EQ(total_estimate(criteria), 1.0);
  for (Criterion& c : criteria.rows) c.weight = 0;
  EXPECT_EQ(total_estimate(criteria), 0.0);
  const std::vector<std::pair<double, std::string_view>> grades = {
      {0.0, "    A BAD     "},   {0.3, "    A BAD     "},   {0.31, " A SUSPICIOUS "},
      {0.5, " A SUSPICIOUS "},   {0.75, " A REASONABLE "},  {0.76, "   A GOOD     "},
      {0.9, "   A GOOD     "},   {0.95, " AN EXCELLENT "}};
  for (auto [total, text] : grades) EXPECT_EQ(grade_text(total), text) << total;
}

TEST(ExpertFile, LayoutAndRoundTrip) {
  Criteria criteria = default_criteria();
  criteria.rows[oscill].weight = 2.5;
  criteria.rows[valcen].ideal = 0.875;
  const std::string text = expert_file_text(criteria);
  EXPECT_EQ(text,
            " Parameter    DISCRP    OSCILL    STABIL    SYSDEV    POSITV    VALCEN\n"
            " Weight        1.000     2.500     3.000     3.000     1.000     1.000\n"
            " Sigma         0.300     0.600     0.120     0.120     0.120     0.120\n"
            " Ideal         0.700     1.100     0.000     1.000     1.000     0.875\n");
  const std::string path = "expert-round-trip.txt";
  ASSERT_TRUE(write_expert_file(path, criteria));
  Criteria read = default_criteria();
  ASSERT_TRUE(read_expert_file(path, read));
  for (int k = 0; k < criterion_count; ++k) {
    EXPECT_EQ(read.rows[k].name, criteria.rows[k].name);
    EXPECT_DOUBLE_EQ(read.rows[k].weight, criteria.rows[k].weight);
    EXPECT_DOUBLE_EQ(read.rows[k].sigma, criteria.rows[k].sigma);
    EXPECT_DOUBLE_EQ(read.rows[k].ideal, criteria.rows[k].ideal);
  }
  // A file cut short or holding a word for a number changes nothing.
  std::ofstream(path) << text.substr(0, text.find(" Ideal"));
  Criteria untouched = default_criteria();
  EXPECT_FALSE(read_expert_file(path, untouched));
  std::ofstream(path) << " Parameter\n Weight    abc\n Sigma\n Ideal\n";
  EXPECT_FALSE(read_expert_file(path, untouched));
  EXPECT_FALSE(read_expert_file("no-such-expert-file.txt", untouched));
  EXPECT_DOUBLE_EQ(untouched.rows[oscill].weight, 3.0);
  std::filesystem::remove(path);
}

}  // namespace
