// Envelope scattering against closed forms: the powers of a sphere, its form factor V²Φ²(sR)
// through the Padé sums, I(0) = V² of any body, the layer moments, and the continuity of the
// interface layer.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "console_capture.hpp"
#include "envelope_geometry.hpp"
#include "envelope_scattering.hpp"
#include "sasdata/geometry.hpp"
#include "sasdata/multipole_tables.hpp"
#include "shape_coefficients.hpp"

namespace pelmo::duoshape {
namespace {

const std::string stamp = "  17-Dec-2026   14:05:09";

class EnvelopeScatteringTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    cfact(MaxOrder::order20);
    agrid(20, 14);
  }
};

// The powers of a shape of order L for intensity order LI.
PowerCoefficients powers_of(const ShapeCoefficients& c, int li, ThreeJTable& table) {
  PowerCoefficients fp(c.series_count);
  fp.set_shape(c);
  wigrid(table, c.order, li, c.active);
  powflm(fp, c.order, li, c.active, table);
  return fp;
}

ShapeCoefficients pure_sphere(double volume, int order) {
  ShapeCoefficients c = genflm("P1", volume, order, stamp);
  for (int j = 1; j < 231; ++j) c.f[j] = Complex();
  return c;
}

TEST_F(EnvelopeScatteringTest, SpherePowersAndFormFactor) {
  const double volume = 37700.0;
  const ShapeCoefficients c = pure_sphere(volume, 4);
  ThreeJTable table;
  const std::string line = pelmo::testing::console_text_of([&] {
    const PowerCoefficients fp = powers_of(c, 9, table);
    for (int n = 1; n <= fp.powers(); ++n) {
      EXPECT_NEAR(fp.at(n, 1).real(), sqrt_four_pi, 1e-12) << n;
      for (int j = 2; j <= packed_count(14); ++j) EXPECT_NEAR(std::abs(fp.at(n, j)), 0, 1e-12);
    }
    // V²Φ²(sR) for sR ≤ 15 within 1e-8·I(0).
    const double r = c.r0;
    std::vector<double> s;
    for (int i = 0; i <= 60; ++i) s.push_back(15.0 / r * i / 60);
    AmplitudeSet amp(20, static_cast<int>(s.size()));
    std::vector<double> intensity(s.size());
    envint(fp, 9, r, 0.0, fp.powers(), s, static_cast<int>(s.size()), amp, intensity);
    const double v2 = volume * volume;
    EXPECT_NEAR(intensity[0] / v2, 1.0, 1e-12);
    for (std::size_t i = 1; i < s.size(); ++i) {
      const double x = s[i] * r;
      const double phi = 3.0 * (std::sin(x) - x * std::cos(x)) / (x * x * x);
      EXPECT_NEAR(intensity[i], v2 * phi * phi, 1e-8 * v2) << "sR = " << x;
    }
  });
  ASSERT_EQ(line.size(), 12u + 7u + 21u + 1u);
  EXPECT_EQ(line.substr(0, 12), " WIGRID --- ");
  EXPECT_EQ(line.substr(19), " 3j coefficients used\n");
  EXPECT_EQ(std::stoi(line.substr(12, 7)), static_cast<int>(table.values.size()));
  // The first-call line appears once per table.
  EXPECT_EQ(pelmo::testing::console_text_of([&] { powers_of(c, 9, table); }), "");
}

TEST_F(EnvelopeScatteringTest, ZeroAngleIsVolumeSquaredAndLayerIsContinuous) {
  ShapeCoefficients c = genflm("P1", 20000.0, 4, stamp);
  c.f[indxlm(2, 0) - 1] = Complex(-0.4, 0.0);
  c.f[indxlm(3, 1) - 1] = Complex(0.1, -0.05);
  ThreeJTable table;
  PowerCoefficients fp(1);
  pelmo::testing::console_text_of([&] { fp = powers_of(c, 9, table); });
  const EnvelopeParameters p = envpar(fp, c.r0, 0.0);
  std::vector<double> s = {0.0, 0.02, 0.05, 0.1};
  AmplitudeSet amp(20, 4);
  std::vector<double> sharp(4), layer(4), thin(4);
  envint(fp, 9, c.r0, 0.0, fp.powers(), s, 4, amp, sharp);
  EXPECT_NEAR(sharp[0] / (p.sharp.volume * p.sharp.volume), 1.0, 1e-10);
  envint(fp, 9, c.r0, 1e-6, fp.powers(), s, 4, amp, thin);
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(thin[i] / sharp[i], 1.0, 1e-5) << i;
  // A layer of width B/R = 0.1 keeps I(0) = VB² of the graded density.
  envint(fp, 9, c.r0, 0.1, fp.powers(), s, 4, amp, layer);
  const EnvelopeParameters q = envpar(fp, c.r0, 0.1);
  EXPECT_NEAR(layer[0] / (q.layer.volume * q.layer.volume), 1.0, 1e-10);
  EXPECT_LT(q.layer.volume, p.sharp.volume);
}

TEST_F(EnvelopeScatteringTest, LayerMomentsOfASphere) {
  // For r ≡ 1: S_n = [1 − (1 − B)^{n+1}] / (n(n+1)B) · √(4π).
  const ShapeCoefficients c = pure_sphere(1000.0, 2);
  ThreeJTable table;
  PowerCoefficients fp(1);
  pelmo::testing::console_text_of([&] { fp = powers_of(c, 4, table); });
  for (int n : {1, 3, 5, 20}) {
    for (double b : {0.0, 0.05, 0.3}) {
      const double expected =
          b == 0.0 ? 1.0 / n : (1.0 - std::pow(1.0 - b, n + 1)) / (n * (n + 1.0) * b);
      EXPECT_NEAR(laymom(fp, b, 1, n).real(), expected * sqrt_four_pi, 1e-13) << n << " " << b;
    }
  }
  // ratval: (1 + 2x) / (1 + 3x) at x = 2.
  const std::vector<double> cof = {1.0, 2.0, 3.0};
  EXPECT_NEAR(ratval(2.0, cof, 1, 1), 5.0 / 7.0, 1e-15);
}

}  // namespace
}  // namespace pelmo::duoshape
