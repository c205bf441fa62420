// Composition of the solution intensity: the forward value from the electron and volume sums,
// and the whole curve as the intensity of the net amplitude A − g(s)·C + δρ·B.
#include "sasdata/solution_intensity.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "atom_scattering_support.hpp"
#include "console_capture.hpp"
#include "sasdata/envelope_shell.hpp"
#include "sasdata/geometry.hpp"
#include "sasdata/multipole_intensity.hpp"
#include "sasdata/xray_form_factors.hpp"

namespace pelmo {
namespace {

constexpr double pi = 3.141592653589793;

TEST(ComposeIntensity, LysozymeAgainstItsAmplitudes) {
  cfact(MaxOrder::order50);
  agrid(15, 17);
  // 1.5 1/Å: past 1.0 the excluded-volume factor takes its 1/s² tail.
  for (const double s_max : {0.5, 1.5}) {
    const std::vector<double> s = testing::s_grid(51, s_max);
    testing::ModelRun run = testing::run_model(testing::lysozyme_pdb, 15, s);
    AmplitudeSet b(15, 51);
    testing::console_text_of(
        [&] { border_amplitudes(run.envelope, run.summary.envelope_radius, 15, s, b); });
    const double vd = std::sqrt(2.0) * pi * run.c.lm(0, 0, 1).real();
    const double v_layer = std::sqrt(2.0) * pi * b.lm(0, 0, 1).real();
    const int n_at = run.summary.atom_count;
    for (int k = 1; k <= 51; ++k) {
      for (int j = 1; j <= packed_count(15); ++j) run.c(j, k) /= vd / n_at;
    }
    const PartialIntensities p = partial_intensities(run.a, run.c, b, 15, 51);
    TypeFormFactors f;
    ffactxr(s, 1, f);
    double f0 = 0;
    for (const TypedAtom& a : testing::typed_atoms(testing::lysozyme_pdb)) f0 += f(1, a.type);
    for (const double contrast : {0.03, 0.0}) {
      SolventParameters q;
      q.solvent_density = 0.334;
      q.shell_contrast = contrast;
      q.excluded_volume = 0.97 * vd;
      q.atomic_radius = 1.62;
      q.atom_count = n_at;
      std::vector<double> g(51), intensity(51);
      compose_intensity(p, s, q, 1, 51, g, intensity);
      const double forward = f0 - q.solvent_density * q.excluded_volume + contrast * v_layer;
      EXPECT_NEAR(intensity[0] / (forward * forward), 1.0, 1e-10);
      AmplitudeSet net(15, 51);
      for (int k = 1; k <= 51; ++k) {
        for (int j = 1; j <= packed_count(15); ++j) {
          net(j, k) = run.a(j, k) - g[k - 1] * run.c(j, k) + contrast * b(j, k);
        }
      }
      std::vector<double> expected(51);
      intsum(net, 0, 15, 51, expected);
      for (int k = 0; k < 51; ++k) {
        EXPECT_NEAR(intensity[k] / expected[k], 1.0, 1e-10) << "s = " << s[k];
      }
      // The tail: above 1 1/Å beyond its peak g·s²·√I_c stays constant.
      if (s_max > 1.0) {
        EXPECT_NEAR(g[50] * s[50] * s[50] * std::sqrt(p.excluded[50]),
                    g[49] * s[49] * s[49] * std::sqrt(p.excluded[49]), 1e-9 * g[0]);
      }
    }
  }
}

TEST(ComposeIntensity, RadiiAndDensity) {
  // Atoms alone: Rg_t is the electron rg; Rg_s from two points of a Guinier curve of Rg 2.
  PartialIntensities p;
  p.atoms = {100.0, 90.0};
  p.excluded = {0.0, 0.0};
  p.border = {0.0, 0.0};
  const std::vector<double> g = {0.0, 0.0}, intensity = {100.0, 100.0 * std::exp(-0.01 * 4 / 3)};
  EXPECT_NEAR(composed_rg(p, g, intensity, 0.0, 14.0, 5.0, 9.0), 14.0, 1e-12);
  EXPECT_NEAR(slope_rg(std::vector<double>{0.0, 0.1}, intensity), 2.0, 1e-12);
  EXPECT_EQ(composed_rg(p, g, std::vector<double>{0.0, 0.0}, 0.0, 14.0, 5.0, 9.0), 0.0);
  EXPECT_EQ(slope_rg(std::vector<double>{0.0, 0.1}, std::vector<double>{0.0, 1.0}), 0.0);
  EXPECT_NEAR(mean_electron_density(p, 20.0, 0, 5), 0.5, 1e-12);
  EXPECT_EQ(mean_electron_density(p, 20.0, 5, 5), 0.4);
}

}  // namespace
}  // namespace pelmo
