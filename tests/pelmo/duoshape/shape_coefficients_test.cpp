// Start shapes of each symmetry (masks, seeds and free flags), the exchange with the parameter
// vector, the radii and negativity on the grid, and the projection of a radius function.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "sasdata/geometry.hpp"
#include "sasdata/multipole_tables.hpp"
#include "shape_coefficients.hpp"
#include "sys/failure.hpp"

namespace pelmo::duoshape {
namespace {

const std::string stamp = "  17-Dec-2026   14:05:09";

class ShapeCoefficientsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    cfact(MaxOrder::order20);
    agrid(20, 14);
  }
};

// The allowed (l, m) of a mask as "l,m" words.
std::string allowed_pairs(const ShapeCoefficients& c, int order) {
  std::string out;
  for (int l = 0; l <= order; ++l)
    for (int m = 0; m <= l; ++m)
      if (c.active[indxlm(l, m) - 1]) out += std::to_string(l) + "," + std::to_string(m) + " ";
  return out;
}

TEST_F(ShapeCoefficientsTest, GenflmMasksSeedsAndFlags) {
  struct Case {
    const char* symmetry;
    int order;
    const char* pairs;
    int harmonics, free_parts;
  };
  const Case cases[] = {
      {"P1", 0, "0,0 ", 1, 1},
      {"p2", 0, "0,0 ", 1, 1},
      {"P222", 0, "0,0 ", 1, 1},
      {"pmmm", 0, "0,0 ", 1, 1},
      {"P3", 0, "0,0 ", 1, 1},
      {"P1", 2, "0,0 1,0 1,1 2,0 2,1 2,2 ", 6, 1 + 1 + 2 + 1 + 2 + 2},
      {"P2", 2, "0,0 1,0 2,0 2,2 ", 4, 1 + 1 + 1 + 2},
      // D2: m even; odd l carries imaginary coefficients only, and (l odd, 0) vanishes.
      {"P222", 3, "0,0 2,0 2,2 3,2 ", 4, 4},
      {"Pmmm", 4, "0,0 2,0 2,2 4,0 4,2 4,4 ", 6, 6},
      {"P3", 3, "0,0 1,0 2,0 3,0 3,3 ", 5, 1 + 1 + 1 + 1 + 2},
  };
  for (const Case& k : cases) {
    const ShapeCoefficients c = genflm(k.symmetry, 1000.0, k.order, stamp);
    EXPECT_EQ(allowed_pairs(c, k.order), k.pairs) << k.symmetry << k.order;
    EXPECT_EQ(c.count, k.harmonics) << k.symmetry;
    EXPECT_EQ(free_part_count(c), k.free_parts) << k.symmetry << k.order;
    EXPECT_EQ(c.series_count, 85);
    EXPECT_NEAR(c.r0, std::cbrt(1000.0 * 3.0 / (4.0 * M_PI)), 1e-12);
    EXPECT_EQ(c.f[0], Complex(sqrt_four_pi, 0.0));
  }
  // P222 at odd l: imaginary seed, only the imaginary part free; nothing at l = 1.
  const ShapeCoefficients p222 = genflm("P222", 1000.0, 3, stamp);
  EXPECT_EQ(p222.active[indxlm(1, 0) - 1] + p222.active[indxlm(1, 1) - 1], 0);
  EXPECT_EQ(p222.f[indxlm(3, 2) - 1], Complex(0.0, 0.001));
  EXPECT_EQ(p222.switches[3], (std::array<int, 2>{0, 1}));
  const ShapeCoefficients p1 = genflm("P1", 1000.0, 1, stamp);
  EXPECT_EQ(p1.f[indxlm(1, 0) - 1], Complex(0.001, 0.0));
  EXPECT_EQ(p1.f[indxlm(1, 1) - 1], Complex(0.001, 0.001));
  EXPECT_EQ(p1.title.substr(0, 77),
            std::string(" Sphere of volume   1.000e+003   Symmetry P1     17-Dec-2026   14:05:09") +
                std::string(6, ' '));
  try {
    genflm("P4", 1000.0, 2, stamp);
    ADD_FAILURE() << "P4 accepted";
  } catch (const Failure& failure) {
    EXPECT_STREQ(failure.what(), " GENFLM ---E-: Called with wrong symmetry code.");
  }
}

TEST_F(ShapeCoefficientsTest, FlmpackRoundTripLeavesFixedPartsAlone) {
  ShapeCoefficients c = genflm("P222", 2000.0, 4, stamp);
  std::vector<double> x(64);
  std::vector<ParameterSlot> slots;
  const int n = flmpack(c, x, "PUT", &slots);
  ASSERT_EQ(n, free_part_count(c));
  ASSERT_EQ(static_cast<int>(slots.size()), n);
  EXPECT_EQ(x[0], sqrt_four_pi);
  EXPECT_EQ(slots[3].l, 3);
  EXPECT_EQ(slots[3].m, 2);
  EXPECT_EQ(x[3], 0.001);  // the imaginary part of (3, 2)
  const ShapeCoefficients before = c;
  EXPECT_EQ(flmpack(c, x, "GET"), n);
  EXPECT_EQ(c.f, before.f);
  for (int i = 0; i < n; ++i) x[i] = 0.5 + i;
  flmpack(c, x, "GET");
  EXPECT_EQ(c.f[0], Complex(0.5, 0.0));
  EXPECT_EQ(c.f[indxlm(2, 0) - 1], Complex(1.5, 0.0));
  EXPECT_EQ(c.f[indxlm(3, 2) - 1], Complex(0.0, 3.5));  // the fixed real part stays 0
}

TEST_F(ShapeCoefficientsTest, RadiiNegativityAndProjection) {
  ShapeCoefficients sphere = genflm("P1", 1000.0, 4, stamp);
  for (int j = 1; j < 231; ++j) sphere.f[j] = Complex();
  std::vector<double> radius(611);
  EXPECT_EQ(envrad(sphere, radius), 0.0);
  for (double r : radius) EXPECT_NEAR(r, sphere.r0, 1e-12);
  // A dominant negative constant with a small positive wave: negativity near 1.
  ShapeCoefficients negative = sphere;
  negative.f[0] = Complex(-sqrt_four_pi, 0.0);
  EXPECT_NEAR(envrad(negative, radius), 1.0, 1e-12);
  for (double r : radius) EXPECT_LT(r, 0.0);
  negative.f[indxlm(1, 0) - 1] = Complex(3.0 * sqrt_four_pi, 0.0);  // r ∝ −1 + 3√3·cos θ
  const double neg = envrad(negative, radius);
  EXPECT_GT(neg, 0.0);
  EXPECT_LT(neg, 1.0);
  // r = 1 + cos θ projects on F_00 = √(4π) and F_10 = √(4π/3) (equal weights on 611
  // directions: a few parts in a thousand).
  const Complex f00 = flmproj(0, 0, [](double u, double) { return 1.0 + u; });
  const Complex f10 = flmproj(1, 0, [](double u, double) { return 1.0 + u; });
  const Complex f11 = flmproj(1, 1, [](double u, double) { return 1.0 + u; });
  EXPECT_NEAR(f00.real(), sqrt_four_pi, 2e-3);
  EXPECT_NEAR(f10.real(), std::sqrt(4.0 * M_PI / 3.0), 1e-2);
  EXPECT_NEAR(std::abs(f11), 0.0, 2e-3);
  // The ellipsoid radius along the axes and a diagonal.
  EXPECT_NEAR(ellrad(0.0, 0.0, 30, 20, 15), 30.0, 1e-12);
  EXPECT_NEAR(ellrad(0.0, M_PI / 2, 30, 20, 15), 20.0, 1e-12);
  EXPECT_NEAR(ellrad(1.0, 0.3, 30, 20, 15), 15.0, 1e-12);
  EXPECT_NEAR(ellrad(0.0, M_PI / 4, 1, 1, 5), 1.0, 1e-12);
}

}  // namespace
}  // namespace pelmo::duoshape
