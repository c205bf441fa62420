// Dimer intensity of two spheres against 2F²(1 + sin(sd)/(sd)), the rotation of power
// coefficients there and back, and the inhomogeneity average's exact cases.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "console_capture.hpp"
#include "dimer_scattering.hpp"
#include "sasdata/geometry.hpp"
#include "sasdata/multipole_tables.hpp"
#include "shape_coefficients.hpp"

namespace pelmo::duoshape {
namespace {

// Each test starts from genflm coefficients, turns them into power coefficients through powers_of,
// and hands those to the routine under test: envint and dimint for the dimer, rotflm for
// rotations, inhint and inhamp for the averages. The expected values are closed forms or
// identities, so no stored reference data is needed. The suite setup runs cfact and agrid once,
// before any case, because the later calls rely on the tables they fill.
const std::string stamp = "  17-Dec-2026   07:42:09";

class DimerScatteringTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    cfact(MaxOrder::order20);
    agrid(20, 14);
  }
};

PowerCoefficients powers_of(const ShapeCoefficients& c, int li) {
  PowerCoefficients fp(c.series_count);
  fp.set_shape(c);
  ThreeJTable table;
  // wigrid must fill the table before powflm reads it. The table is new on every call, so wigrid
  // prints its first-use line each time; the capture keeps that out of the test log.
  pelmo::testing::console_text_of([&] {
    wigrid(table, c.order, li, c.active);
    powflm(fp, c.order, li, c.active, table);
  });
  return fp;
}

TEST_F(DimerScatteringTest, TwoSpheres) {
  ShapeCoefficients c = genflm("P1", 20000.0, 0, stamp);
  const PowerCoefficients fp = powers_of(c, 0);
  const double d = 40.0;
  std::vector<double> s;
  for (int i = 0; i <= 50; ++i) s.push_back(20.0 / d * i / 50);  // s·d/2 ≤ 10
  const int n = static_cast<int>(s.size());
  AmplitudeSet amp(20, n), bd(20, n);
  std::vector<double> mono(n), dimer(n);
  envint(fp, 0, c.r0, 0.0, fp.powers(), s, n, amp, mono);
  // One entry per packed (l, m) up to order 20: 21 · 22 / 2 = 231. Only l = 0 is switched on,
  // which is all a sphere has.
  std::vector<int> mask(231, 0);
  mask[0] = 1;
  TranslationCoefficients translation;
  // The shift is d / 2 = 20, half the centre distance, while the expected curve below uses the
  // full distance d.
  pelmo::testing::console_text_of([&] { almgrz(0, mask, s, n, d / 2, 20, translation); });
  dimint(amp, 0, mask, n, bd, 20, translation, dimer);
  for (int i = 0; i < n; ++i) {
    const double x = s[i] * d;
    // The limit of sin(x)/x at 0 is set by hand, since s[0] = 0 would give 0/0.
    const double sinc = x == 0.0 ? 1.0 : std::sin(x) / x;
    // The tolerance is relative to the dimer's forward intensity: at s = 0 the formula gives 2 ·
    // mono[0] · (1 + 1) = 4 · mono[0].
    EXPECT_NEAR(dimer[i], 2.0 * mono[i] * (1.0 + sinc), 1e-6 * 4.0 * mono[0]) << "s = " << s[i];
    for (int j = 1; j <= packed_count(20); ++j) EXPECT_EQ(bd(j, i + 1).imag(), 0.0);
  }
}

TEST_F(DimerScatteringTest, RotationThereAndBack) {
  ShapeCoefficients c = genflm("P1", 20000.0, 3, stamp);
  // indxlm counts from 1 and the vector from 0, hence the - 1; the at() calls below take the index
  // unshifted.
  c.f[indxlm(2, 0) - 1] = Complex(-0.4, 0.0);
  c.f[indxlm(2, 1) - 1] = Complex(0.2, 0.1);
  c.f[indxlm(3, 3) - 1] = Complex(-0.05, 0.15);
  const PowerCoefficients fp = powers_of(c, 6);
  PowerCoefficients there(fp.powers()), back(fp.powers());
  const double alpha = 0.7, beta = 1.1, gamma = -0.4;
  rotflm(fp, 6, fp.powers(), alpha, beta, gamma, there);
  // The inverse of a rotation by three Euler angles takes them negated and in reverse order;
  // negating alone would not bring the shape back.
  rotflm(there, 6, fp.powers(), -gamma, -beta, -alpha, back);
  for (int n = 1; n <= fp.powers(); ++n) {
    double largest = 0.0;  // the powers grow with n: compare within each block's scale
    for (int j = 1; j <= packed_count(6); ++j) largest = std::max(largest, std::abs(fp.at(n, j)));
    for (int l = 0; l <= 6; ++l)
      for (int m = 0; m <= l; ++m) {
        const int j = indxlm(l, m);
        EXPECT_NEAR(std::abs(back.at(n, j) - fp.at(n, j)), 0.0, 1e-12 * largest)
            << n << " " << l << m;
      }
  }
  // The rotation keeps each order's power Σ_m |f_lm|² (m > 0 counted twice).
  for (int l = 1; l <= 3; ++l) {
    double before = 0.0, after = 0.0;
    for (int m = 0; m <= l; ++m) {
      const double w = m == 0 ? 1.0 : 2.0;
      before += w * std::norm(fp.at(1, indxlm(l, m)));
      after += w * std::norm(there.at(1, indxlm(l, m)));
    }
    EXPECT_NEAR(after, before, 1e-12) << l;
  }
}

TEST_F(DimerScatteringTest, InhomogeneityAverages) {
  std::vector<double> s = {0.0, 0.05, 0.1, 0.2};
  // L2 = 0 on a sphere: every orientation gives the unrotated intensity.
  ShapeCoefficients sphere = genflm("P1", 20000.0, 2, stamp);
  // Clearing everything after the first coefficient leaves the l = 0 term alone, a sphere.
  for (int j = 1; j < 231; ++j) sphere.f[j] = Complex();
  const PowerCoefficients fs = powers_of(sphere, 7);
  std::vector<double> unrotated(4), averaged(4);
  inhint(fs, 7, sphere.r0, fs.powers(), s, 4, 0, 5.0, 0, stamp, unrotated);
  inhint(fs, 7, sphere.r0, fs.powers(), s, 4, 0, 5.0, 12, stamp, averaged);
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(averaged[i], unrotated[i], 1e-9 * unrotated[0]);
  EXPECT_GT(unrotated[0], 0.0);
  // NMC = 0 returns the unrotated pass of any body; a negative count is taken as 0.
  ShapeCoefficients body = sphere;
  // An l = 2 term makes the body non-spherical, so that its orientation can affect the intensity.
  body.f[indxlm(2, 0) - 1] = Complex(-0.5, 0.0);
  const PowerCoefficients fb = powers_of(body, 7);
  std::vector<double> none(4), negative(4), many(4);
  inhint(fb, 7, body.r0, fb.powers(), s, 4, 3, 5.0, 0, stamp, none);
  inhint(fb, 7, body.r0, fb.powers(), s, 4, 3, 5.0, -1, stamp, negative);
  EXPECT_EQ(none, negative);
  inhint(fb, 7, body.r0, fb.powers(), s, 4, 3, 5.0, 10, stamp, many);
  // Guards the checks above: if the orientation count were ignored, they would still pass.
  EXPECT_NE(none, many);
  // Orders that LI cannot couple give zero amplitudes.
  AmplitudeSet amp(20, 4);
  // A non-zero value is planted at the second s point, so the zeros expected below show that
  // inhamp overwrites old contents.
  amp(indxlm(1, 0), 2) = Complex(9.0, 9.0);
  inhamp(1, 0, fb, body.r0, fb.powers(), s, 4, amp, 5.0, 2, 5);
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(amp(indxlm(1, 0), i), Complex());
}

}  // namespace
}  // namespace pelmo::duoshape
