// Neutron contrast of lysozyme: the solvent densities, the forward intensity from the particle
// contrast, the match point of the protein, the net amplitudes behind the composition, and the
// chain scan.
#include "sasdata/neutron_contrast.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "atom_scattering_support.hpp"
#include "console_capture.hpp"
#include "sasdata/atom_amplitudes.hpp"
#include "sasdata/envelope_shell.hpp"
#include "sasdata/geometry.hpp"
#include "sasdata/multipole_intensity.hpp"

namespace pelmo {
namespace {

constexpr double pi = 3.141592653589793;

struct NeutronModel {
  AmplitudeSet a, c, b;
  int atoms = 0;
  double vd = 0;
};

NeutronModel lysozyme_in(double d2o, const std::vector<double>& s) {
  NeutronModel m{AmplitudeSet(15, static_cast<int>(s.size())),
                 AmplitudeSet(15, static_cast<int>(s.size())),
                 AmplitudeSet(15, static_cast<int>(s.size()))};
  testing::open_for_reading(51, testing::lysozyme_pdb);
  NeutronContrast contrast{"", {}, d2o, 0.1};
  scan_chains(51, contrast.chains);
  contrast.deuteration.assign(contrast.chains.size(), 0.0);
  AtomAmplitudeRequest request;
  request.lmax = 15;
  request.s = s;
  HydrogenMode mode;
  std::vector<double> envelope;
  testing::console_text_of([&] {
    const AtomModelSummary summary = atfalmn(51, 6, request, mode, contrast, envelope, m.a, m.c);
    m.atoms = summary.atom_count;
    border_amplitudes(envelope, summary.envelope_radius, 15, s, m.b);
  });
  m.vd = std::sqrt(2.0) * pi * m.c.lm(0, 0, 1).real();
  return m;
}

TEST(NeutronContrast, LysozymeContrastAndComposition) {
  EXPECT_DOUBLE_EQ(solvent_length_density(0.0), -0.562);
  EXPECT_DOUBLE_EQ(solvent_length_density(1.0), 6.404);
  cfact(MaxOrder::order50);
  agrid(15, 17);
  const std::vector<double> s = testing::s_grid(21, 0.3);
  double contrast_at[2] = {0, 0};
  for (int i : {0, 1}) {
    NeutronModel m = lysozyme_in(i, s);
    const double rho_s = solvent_length_density(i);
    const double dp = particle_contrast(m.a.lm(0, 0, 1).real(), m.vd, rho_s);
    contrast_at[i] = dp;
    for (int k = 1; k <= 21; ++k) {
      for (int j = 1; j <= packed_count(15); ++j) m.c(j, k) *= m.atoms / m.vd;
    }
    const PartialIntensities p = partial_intensities(m.a, m.c, m.b, 15, 21);
    // With V_ex = V_d and no shell, I(0) = (0.01·V_d·Δρ_p)².
    NeutronSolventParameters q{rho_s, 0.0, m.vd, 1.62, m.atoms};
    std::vector<double> g(21), intensity(21);
    compose_neutron_intensity(p, s, q, g, intensity);
    EXPECT_NEAR(intensity[0] / std::pow(0.01 * m.vd * dp, 2), 1.0, 1e-9);
    // With a shell: the intensity of the net amplitude A − 0.01·g·C + 0.01·δρ·B.
    q.shell_contrast = 0.1 * rho_s;
    compose_neutron_intensity(p, s, q, g, intensity);
    AmplitudeSet net(15, 21);
    for (int k = 1; k <= 21; ++k) {
      for (int j = 1; j <= packed_count(15); ++j) {
        net(j, k) = m.a(j, k) - 0.01 * g[k - 1] * m.c(j, k) + 0.01 * q.shell_contrast * m.b(j, k);
      }
    }
    std::vector<double> expected(21);
    intsum(net, 0, 15, 21, expected);
    for (int k = 0; k < 21; ++k) EXPECT_NEAR(intensity[k] / expected[k], 1.0, 1e-9);
  }
  // The contrast is linear in x; proteins match at 40-45 % D2O.
  const double match = contrast_at[0] / (contrast_at[0] - contrast_at[1]);
  EXPECT_GT(match, 0.40);
  EXPECT_LT(match, 0.50);
}

TEST(NeutronContrast, ChainScan) {
  const std::string path = ::testing::TempDir() + "/chains_" +
                           ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".pdb";
  testing::write_file(path, {"ATOM      1  N   ALA B   1       0.000   0.000   0.000",
                             "ATOM      2  H   ALA C   1       0.000   0.000   0.000",
                             "HETATM    3  O   HOH D   2       0.000   0.000   0.000",
                             "ATOM      4  CA  ALA A   1       0.000   0.000   0.000",
                             "ATOM      5  C   ALA B   1       0.000   0.000   0.000"});
  testing::open_for_reading(52, path);
  std::string chains = "A";  // a batch keeps the list of the models before
  scan_chains(52, chains);
  close_unit(52);
  EXPECT_EQ(chains, "AB");
}

}  // namespace
}  // namespace pelmo
