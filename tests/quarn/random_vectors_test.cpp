// The free-variable vector routines and the random generators: the universal generator's
// published test, URAND's first value, the halving of large seeds and the normal deviate's
// moments.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "quarn/free_vectors.hpp"
#include "quarn/random_numbers.hpp"

namespace pelmo::quarn {
namespace {

TEST(FreeVectors, NormDotAndSumSkipFixedVariables) {
  const std::vector<int> fixer{1, 0, 1, 1};
  const std::vector<double> v{3, 100, 0, 4}, u{1, 5, 2, -1};
  double sq = 0;
  EXPECT_DOUBLE_EQ(e4norm(v, 4, sq, fixer), 5.0);
  EXPECT_DOUBLE_EQ(sq, 25.0);
  const std::vector<double> only_fixed{0, 7, 0, 0};
  EXPECT_EQ(e4norm(only_fixed, 4, sq, fixer), 0.0);
  EXPECT_EQ(sq, 0.0);
  EXPECT_EQ(e4dot(u, v, 4, fixer), 3 + 0 - 4);
  std::vector<double> w(4, 9);
  e4vadd(w, u, '+', v, 4, fixer);
  EXPECT_EQ(w, (std::vector<double>{4, 0, 2, 3}));
  e4vadd(w, u, '-', v, 4, fixer);
  EXPECT_EQ(w, (std::vector<double>{-2, 0, 2, -5}));
}

TEST(FreeVectors, RelativeChangeAndStep) {
  const std::vector<int> fixer{1, 1, 0};
  const std::vector<double> direction{2, -1, 50}, steps{1, 4, 1};
  double r = 0;
  e4relchg(direction, steps, 3, r, fixer);
  EXPECT_DOUBLE_EQ(r, 0.5);  // 0.5·direction stays within the steps
  e4relchg(direction, steps, 3, r, std::vector<int>{0, 0, 0});
  EXPECT_EQ(r, 1.0);
  const std::vector<double> x{1, 2, 3};
  std::vector<double> y(3);
  int same = -1;
  e4step(x, y, direction, 3, -1, 0.5, same, fixer);
  EXPECT_EQ(y, (std::vector<double>{0, 2.5, 3}));
  EXPECT_EQ(same, 0);
  e4step(x, y, direction, 3, 1, 0, same, fixer);
  EXPECT_EQ(same, 1);
  e4step(x, y, std::vector<double>{0, 0, 9}, 3, 1, 1, same, fixer);
  EXPECT_EQ(same, 1);
  EXPECT_EQ(y, x);
}

TEST(RandomNumbers, UniversalGeneratorPublishedTest) {
  e4ranmar(1, 1);  // another initialisation first, so the test's seeds start afresh
  for (int k = 0; k < 20000; ++k) e4ranmar(1802, 9373);
  // Marsaglia, Zaman and Tsang's test values: the next six numbers times 4096².
  const double expected[] = {6533892, 14220222, 7275067, 6172232, 8354498, 10633180};
  for (double value : expected) EXPECT_EQ(4096.0 * 4096.0 * e4ranmar(1802, 9373), value);
}

TEST(RandomNumbers, LargeSeedsAreHalvedUntilTheyFit) {
  e4ranmar(1, 1);
  const float halved = e4ranmar(31328, 9373);
  e4ranmar(1, 1);
  EXPECT_EQ(e4ranmar(62657, 9373), halved);
  e4ranmar(1, 1);
  EXPECT_EQ(e4ranmar(-62657, -9373), halved);
}

TEST(RandomNumbers, UrandFirstNumberAndGaussMoments) {
  int iy = 0, second = 5;
  const double first = e4rnint(iy, second);
  EXPECT_NEAR(first, 0.21132486, 1e-8);  // c / 2h = 1/2 - √3/6 rounded to the grid
  EXPECT_EQ(second, 0);
  EXPECT_EQ(iy, static_cast<int>(std::ldexp(first, 31)));
  for (int k = 0; k < 1000; ++k) {
    const double u = e4rnint(iy, second);
    ASSERT_GE(u, 0.0);
    ASSERT_LT(u, 1.0);
  }
  int s1 = 0, s2 = 0;
  double sum = 0, squares = 0;
  constexpr int draws = 100000;
  for (int k = 0; k < draws; ++k) {
    const double z = e4gauss(ranmar_uniform, s1, s2);
    sum += z;
    squares += z * z;
  }
  EXPECT_EQ(s1, 1802);
  EXPECT_EQ(s2, 9373);
  const double mean = sum / draws;
  EXPECT_NEAR(mean, 0.0, 0.01);
  EXPECT_NEAR(squares / draws - mean * mean, 1.0, 0.01);
}

}  // namespace
}  // namespace pelmo::quarn
