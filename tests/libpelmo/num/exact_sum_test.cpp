// Exact sums: the total read back is the correctly rounded sum (the values Python's math.fsum
// gives for the same doubles, written out below), it does not depend on the order values come
// and go in, and a scale is refused where no whole-number unit can hold the values.
#include "num/exact_sum.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace pelmo {
namespace {

double exact_total(const std::vector<double>& values) {
  const std::optional<ExactSumScale> scale = ExactSumScale::for_values(values, values.size());
  EXPECT_TRUE(scale.has_value());
  if (!scale) return std::nan("");
  ExactUnits total = 0;
  for (double v : values) total += scale->units(v);
  return scale->value(total);
}

// Whole numbers times powers of two from 2^-30 to 2^30, of both signs: exact doubles that
// Python builds the same way, math.ldexp((k * 7919 % 10007) - 5003, k % 61 - 30).
std::vector<double> spread_values(int count) {
  std::vector<double> values;
  for (int k = 1; k <= count; ++k) {
    values.push_back(std::ldexp((k * 7919 % 10007) - 5003, k % 61 - 30));
  }
  return values;
}

TEST(ExactSum, TotalsAreTheCorrectlyRoundedSums) {
  struct Case {
    const char* what;
    std::vector<double> values;
    double fsum;  // math.fsum of the values
  };
  const std::vector<Case> cases = {
      {"ten tenths (math.fsum's own example; a running sum gives 0.9999999999999999)",
       std::vector<double>(10, 0.1), 1.0},
      {"a big value cancelled around small ones",
       {1e16, 1.0, -1e16, 3.0, 0x1p-40},
       0x1.0000000000400p+2},
      {"2000 values over 60 binary orders", spread_values(2000), -0x1.3cb26fef9af87p+42},
      {"nothing but zeros", {0.0, 0.0, -0.0}, 0.0},
  };
  for (const Case& c : cases) EXPECT_EQ(exact_total(c.values), c.fsum) << c.what;
}

TEST(ExactSum, RunningTotalsDependOnTheSetOnly) {
  // Every value added, then every third taken away, once front to back and once back to
  // front: both totals are the exact total of the values left.
  const std::vector<double> values = spread_values(500);
  const std::optional<ExactSumScale> scale = ExactSumScale::for_values(values, values.size());
  ASSERT_TRUE(scale.has_value());
  const std::size_t n = values.size();
  ExactUnits forward = 0, backward = 0;
  for (std::size_t i = 0; i < n; ++i) forward += scale->units(values[i]);
  for (std::size_t i = 0; i < n; i += 3) forward -= scale->units(values[i]);
  for (std::size_t i = n; i-- > 0;) backward += scale->units(values[i]);
  for (std::size_t i = n; i-- > 0;) {
    if (i % 3 == 0) backward -= scale->units(values[i]);
  }
  std::vector<double> left;
  for (std::size_t i = 0; i < n; ++i) {
    if (i % 3 != 0) left.push_back(values[i]);
  }
  EXPECT_EQ(forward, backward);
  EXPECT_EQ(scale->value(forward), exact_total(left));
}

TEST(ExactSum, ScalesThatCannotHoldTheValuesAreRefused) {
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_FALSE(ExactSumScale::for_values(std::vector<double>{1.0, inf}, 2).has_value());
  EXPECT_FALSE(ExactSumScale::for_values(std::vector<double>{1.0, std::nan("")}, 2).has_value());
  // 1e30 and 1e-30 are 200 binary orders apart: no 126-bit whole number holds both.
  EXPECT_FALSE(ExactSumScale::for_values(std::vector<double>{1e30, 1e-30}, 2).has_value());
  // (1 + 2^-52)·2^-20, whose lowest bit is 2^-72, and 2^20 (93 bits from there to the top)
  // hold a million terms, not 2^40 of them; the unit is the lowest bit set, so 2^-20 itself
  // and 2^20 would.
  const std::vector<double> near = {0x1.0000000000001p-20, 0x1p20};
  EXPECT_TRUE(ExactSumScale::for_values(std::vector<double>{0x1p-20, 0x1p20}, std::size_t{1} << 40)
                  .has_value());
  EXPECT_TRUE(ExactSumScale::for_values(near, std::size_t{1} << 20).has_value());
  EXPECT_FALSE(ExactSumScale::for_values(near, std::size_t{1} << 40).has_value());
}

}  // namespace
}  // namespace pelmo
