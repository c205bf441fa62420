// X-ray form factors: the forward values are the electron counts, groups sum their atoms and
// follow the Debye average of their rigid geometry over the grid.
#include "sasdata/xray_form_factors.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "sasdata/scattering_types.hpp"

namespace pelmo {
namespace {

TEST(Ffactxr, ForwardValuesAreElectronCounts) {
  const std::vector<double> s = {0.0};
  TypeFormFactors f;
  ffactxr(s, 1, f);
  ASSERT_EQ(xray_form_factor_coefficients().size(), 41u);
  for (const FormFactorCoefficients& row : xray_form_factor_coefficients()) {
    EXPECT_NEAR(f(1, row.type), scattering_type(row.type).electrons, 0.05) << "type " << row.type;
  }
  // Groups at s = 0 are the sums of their atoms; every group type lies within 0.05 of its
  // electron count as well (20: N with half a hydrogen).
  const double fc = f(1, 1), fn = f(1, 5), fo = f(1, 9), fs = f(1, 11), fh = f(1, 51);
  struct Group {
    int type;
    double sum;
  };
  for (const Group& g : {Group{2, fc + fh}, Group{3, fc + 2 * fh}, Group{4, fc + 3 * fh},
                         Group{6, fn + fh}, Group{7, fn + 2 * fh}, Group{8, fn + 3 * fh},
                         Group{10, fo + fh}, Group{12, fs + fh}, Group{20, fn + fh / 2},
                         Group{21, fn + fh}}) {
    EXPECT_NEAR(f(1, g.type), g.sum, 1e-12) << "type " << g.type;
  }
}

TEST(Ffactxr, GroupsOverTheGrid) {
  const std::vector<double> s = {0.0, 0.5, 1.5, 3.0};
  TypeFormFactors f;
  f(4 + 1, 1) = -7;  // a row past n keeps what it held
  ffactxr(s, 4, f);
  EXPECT_EQ(f(5, 1), -7);
  for (int j = 1; j <= 4; ++j) {
    EXPECT_LT(f(j, 1), j == 1 ? 6.05 : f(j - 1, 1)) << "carbon falls off with s";
    EXPECT_EQ(f(j, 6), f(j, 21));
    // CH3 from its Debye average with the suite's distances 1.07 and 1.79 Å.
    const double fc = f(j, 1), fh = f(j, 51);
    auto sinc = [](double x) { return x == 0 ? 1.0 : std::sin(x) / x; };
    const double ch3 = fc * fc + 3 * fh * fh + 6 * fc * fh * sinc(s[j - 1] * 1.07f) +
                       6 * fh * fh * sinc(s[j - 1] * 1.79f);
    EXPECT_NEAR(f(j, 4), std::sqrt(ch3), 1e-9);
  }
}

}  // namespace
}  // namespace pelmo
