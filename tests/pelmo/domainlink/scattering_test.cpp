// Dummy-residue amplitudes against the Debye sum, the harmonics each symmetry keeps, and the
// curve fit.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "console_capture.hpp"
#include "domainlink_scattering.hpp"
#include "sasdata/symmetry.hpp"

namespace pelmo::domainlink {
namespace {

std::vector<double> grid(int n, double smax) {
  std::vector<double> s(n);
  for (int j = 0; j < n; ++j) s[j] = smax * j / (n - 1);
  return s;
}

Theory theory_for(const char* symbol, int order = 15) {
  Theory t = make_theory(grid(51, 0.3), order, decode_symmetry_symbol(symbol));
  set_form_factors(t, 'I', 1.0);
  return t;
}

// Σ_ij f_i f_j sin(s r_ij)/(s r_ij) over all points (with their symmetry copies).
double debye(const Theory& t, const std::vector<double>& xyz, const std::vector<int>& types,
             int j) {
  const double s = t.s[j];
  double sum = 0;
  const std::size_t n = types.size();
  for (std::size_t a = 0; a < n; ++a) {
    for (std::size_t b = 0; b < n; ++b) {
      double r2 = 0;
      for (int k = 0; k < 3; ++k) r2 += std::pow(xyz[3 * a + k] - xyz[3 * b + k], 2);
      const double x = s * std::sqrt(r2);
      sum += t.form_factor[types[a] - 1][j] * t.form_factor[types[b] - 1][j] *
             (x < 1e-12 ? 1.0 : std::sin(x) / x);
    }
  }
  return sum;
}

TEST(DummyResidueAmplitudes, OneResidueAtTheOriginIsOrderZero) {
  for (const char* symbol : {"P1", "P3", "P32"}) {
    const Theory t = theory_for(symbol);
    AmplitudeSet a(t.order, t.ns);
    const double origin[3] = {0, 0, 0};
    const int type = 18;
    dralm(t, origin, std::vector<int>{type}, a);
    for (int k = 1; k <= t.ns; ++k) {
      const double expected =
          t.symmetry.neq * 0.7978845608028653 * std::sqrt(1 / (4 * M_PI)) * t.form_factor[type - 1][k - 1];
      EXPECT_NEAR(a.lm(0, 0, k).real(), expected, 1e-12 * std::abs(expected)) << symbol;
      EXPECT_EQ(a.lm(0, 0, k).imag(), 0.0);
      for (int j = 2; j <= packed_count(t.order); ++j) EXPECT_EQ(std::abs(a(j, k)), 0.0) << symbol;
    }
  }
}

TEST(DummyResidueAmplitudes, IntensityIsTheDebyeSumUnderEverySymmetry) {
  // Residues within 25 Å of the origin; with L = 15 and s ≤ 0.3 the multipole sum has
  // converged and the Bessel table's straight segments (step 0.06) set the error.
  const std::vector<double> points = {3, -4, 7, -12, 5, 2, 8, 9, -6, 0.5, -15, 10, 14, 3, -2, -5, -7, 11};
  const std::vector<int> types = {1, 8, 18, 21, 12, 5};
  for (const char* symbol : {"P1", "P3", "P32", "P2"}) {
    const Theory t = theory_for(symbol);
    AmplitudeSet a(t.order, t.ns);
    dralm(t, points, types, a);
    std::vector<double> intensity;
    construct_intensity(t, a, intensity);
    // The particle is the residues and their symmetry copies.
    std::vector<double> all(points.size() * t.symmetry.neq);
    std::copy(points.begin(), points.end(), all.begin());
    gensymate(t.symmetry.symbol, static_cast<int>(types.size()), 1000, all);
    std::vector<int> all_types;
    for (int c = 0; c < t.symmetry.neq; ++c) all_types.insert(all_types.end(), types.begin(), types.end());
    const double i0 = debye(t, all, all_types, 0);
    double worst = 0;
    for (int j = 0; j < t.ns; ++j) {
      worst = std::max(worst, std::abs(intensity[j] - debye(t, all, all_types, j)) / i0);
    }
    EXPECT_LT(worst, 2e-3) << symbol;
    // Only harmonics with m a multiple of the fold are set; under a dihedral group all real.
    for (int k = 1; k <= t.ns; ++k) {
      for (int l = 0; l <= t.order; ++l) {
        for (int m = 0; m <= l; ++m) {
          const Complex v = a.lm(l, m, k);
          if (m % t.symmetry.fold != 0) {
            EXPECT_EQ(std::abs(v), 0.0);
          }
          if (t.symmetry.dihedral == 2) {
            EXPECT_EQ(v.imag(), 0.0);
          }
        }
      }
    }
  }
}

TEST(CurveFit, ScaleAndChiSquare) {
  const Theory t = theory_for("P1");
  Curve c;
  c.s = {0.01, 0.05, 0.1};
  c.intensity = {4, 2, 1};
  c.weight = {1, 4, 9};
  c.first_point = 1;
  c.last_point = t.ns;
  // A model of zeros: k = 0 and chi² = Σ w I² / (N − 1).
  const std::vector<double> zeros(t.ns, 0.0);
  CurveFit fit = fit_curve(c, t, zeros, 1e-20);
  EXPECT_EQ(fit.scale, 0.0);
  EXPECT_DOUBLE_EQ(fit.chi2, (16 + 4 * 4 + 9) / 2.0);
  // A model proportional to the curve fits exactly with its scale (linear in s, so that the
  // interpolation onto the curve is exact).
  std::vector<double> model(t.ns);
  for (int j = 0; j < t.ns; ++j) model[j] = 0.5 * (2 - t.s[j]);
  c.intensity.clear();
  for (double s : c.s) c.intensity.push_back(3 * 0.5 * (2 - s));
  fit = fit_curve(c, t, model, 1e-20);
  EXPECT_NEAR(fit.scale, 3.0, 1e-12);
  EXPECT_LT(fit.chi2, 1e-20);
}

TEST(CurveFit, TheoreticalRangeOfACurve) {
  // Grid s_j = 0.006·(j − 1), j = 1..51; tolerance 1e-5. The range runs from the last grid
  // point below the curve's first s to the first one above its last s; a curve reaching the
  // last point in use loses the points from it on.
  const Theory t = theory_for("P1");
  struct Case {
    std::vector<double> s;
    bool kratky;
    int first, last, kept;
  };
  const Case cases[] = {
      {{0.02, 0.05, 0.1, 0.2}, false, 4, 35, 4},
      {{0.03, 0.06, 0.09}, false, 5, 17, 3},      // ends on grid points
      {{0.0, 0.1, 0.3}, false, 1, 51, 2},          // from 0 to the grid's end: cut
      {{0.02, 0.05, 0.1, 0.2}, true, 4, 25, 3},    // half the grid in use, to 0.144
  };
  for (const Case& c : cases) {
    Curve curve;
    curve.s = c.s;
    curve.intensity.assign(c.s.size(), 1.0);
    curve.weight.assign(c.s.size(), 1.0);
    const int used = c.kratky ? t.ns / 2 : t.ns;
    rigidfit::RunReport report;
    const std::string screen = testing::console_text_of(
        [&] { match_theoretical_range(curve, t, used, 1e-5, c.kratky, "2-nd", report); });
    EXPECT_EQ(curve.first_point, c.first) << c.s.back() << " " << c.kratky;
    EXPECT_EQ(curve.last_point, c.last) << c.s.back() << " " << c.kratky;
    EXPECT_EQ(static_cast<int>(curve.s.size()), c.kept);
    EXPECT_EQ(curve.weight.size(), curve.s.size());
    EXPECT_EQ(screen.find(" 2-nd curve:"), 0u) << screen;
    EXPECT_EQ(screen.find("NEXP reduced to ") != std::string::npos,
              c.kept < static_cast<int>(c.s.size()));
    EXPECT_EQ(screen.find("Theoretical  points from ") != std::string::npos, !c.kratky);
  }
}

}  // namespace
}  // namespace pelmo::domainlink
