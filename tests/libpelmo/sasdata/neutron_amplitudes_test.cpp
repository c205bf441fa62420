// Neutron lengths against published coherent lengths and their group rules, and the neutron
// engine against the exact Debye sum with per-chain lengths.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "atom_scattering_support.hpp"
#include "console_capture.hpp"
#include "sasdata/atom_amplitudes.hpp"
#include "sasdata/geometry.hpp"
#include "sasdata/multipole_intensity.hpp"
#include "sasdata/neutron_lengths.hpp"
#include "sasdata/scattering_types.hpp"

namespace pelmo {
namespace {

TypeFormFactors lengths(double p, double x, double f, std::vector<double> s = {0.0}) {
  TypeFormFactors t(neutron_type_count);
  ffactnr(p, x, f, s, static_cast<int>(s.size()), t);
  return t;
}

TEST(Ffactnr, PublishedLengthsAndGroups) {
  // Coherent lengths in fm from V. F. Sears, Neutron News 3 (1992) 26.
  struct Published {
    int type;
    double fm;
  };
  const TypeFormFactors t = lengths(0, 0, 0);
  for (const Published& p : {Published{51, -3.739}, Published{52, 6.671}, Published{1, 6.646},
                             Published{5, 9.36}, Published{9, 5.803}, Published{11, 2.847}}) {
    EXPECT_NEAR(t(1, p.type) / (0.1 * p.fm), 1.0, 0.005) << "type " << p.type;
  }
  struct Case {
    double p, x, f;
    int type;
    double expected;
    const char* why;
  };
  const std::vector<Case> cases = {
      {0, 0, 0, 6, 0.5658, "NH in H2O: |b_N + b_H|"},
      {0, 0, 0, 3, -0.0833, "protonated CH2 is negative"},
      {0, 0, 0, 4, -0.4575, "protonated CH3"},
      {0, 0, 0, 12, -0.0895, "SH in H2O"},
      {0, 1, 0, 10, 1.2475, "OH in D2O"},
      {0, 1, 0, 4, -0.4575, "C-bound hydrogens keep the chain's deuteration"},
      {0, 1, 0, 51, -0.3742, "an explicit H stays protium in D2O"},
      {1, 0, 1, 21, 0.94 + 0.6671, "f = 1: the peptide NH follows the chain"},
      {1, 0, 0, 21, 0.5658, "f = 0: the peptide NH follows the solvent"},
      {0, 1, 0, 20, 0.94 + 0.6671 / 2, "the histidine ring N with half a hydrogen"},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(lengths(c.p, c.x, c.f)(1, c.type), c.expected, 1e-4) << c.why;
  }
  // Over s a group keeps its sign.
  const TypeFormFactors wide = lengths(0, 0, 0, {0.0, 1.0, 3.0});
  for (int j = 1; j <= 3; ++j) EXPECT_LT(wide(j, 3), 0.0);
}

// Lysozyme's records with the chain column set to A and B alternately.
std::string two_chain_lysozyme() {
  std::ifstream in(testing::lysozyme_pdb);
  const std::string path = ::testing::TempDir() + "/lysozyme_two_chains_" +
                           ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".pdb";
  std::ofstream out(path);
  int count = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("ATOM", 0) == 0) line[21] = count++ % 2 == 0 ? 'A' : 'B';
    out << line << "\n";
  }
  return path;
}

TEST(Atfalmn, AgreesWithTheDebyeSum) {
  cfact(MaxOrder::order50);
  agrid(15, 17);
  const std::vector<double> s = testing::s_grid(51, 0.5);
  struct Case {
    std::string path;
    NeutronContrast contrast;
    const char* why;
  };
  const std::vector<Case> cases = {
      {testing::lysozyme_pdb, {"A", {0.0}, 0.0, 0.0}, "H2O"},
      {testing::lysozyme_pdb, {"A", {0.0}, 1.0, 0.1}, "D2O"},
      {two_chain_lysozyme(), {"AB", {0.0, 1.0}, 0.4, 0.1}, "interleaved chains, one deuterated"},
  };
  for (const Case& c : cases) {
    testing::open_for_reading(49, c.path);
    AmplitudeSet a(15, 51), cv(15, 51);
    AtomAmplitudeRequest request;
    request.lmax = 15;
    request.s = s;
    HydrogenMode mode;
    std::vector<double> envelope;
    testing::console_text_of([&] { atfalmn(49, 6, request, mode, c.contrast, envelope, a, cv); });
    std::vector<double> engine(51);
    intsum(a, 0, 15, 51, engine);
    AtomReadingSetup reading;
    reading.radiation = Radiation::neutron;
    reading.chains = c.contrast.chains;
    const std::vector<TypedAtom> atoms = testing::typed_atoms(c.path, reading);
    std::vector<TypeFormFactors> tables;
    for (double p : c.contrast.deuteration) {
      tables.push_back(TypeFormFactors(neutron_type_count));
      ffactnr(p, c.contrast.solvent_d2o, c.contrast.nonexchanged_nh, s, 51, tables.back());
    }
    const std::vector<double> debye = testing::debye_sum(atoms, s, [&](std::size_t i, int k) {
      return tables[atoms[i].chain - 1](k + 1, atoms[i].type);
    });
    // The bounds of the X-ray engine, but 1.5e-3 above 0.1: in D2O the curve has a deeper
    // minimum near 0.26 1/A, where the table errors weigh more (1.01e-3 measured there).
    for (int k = 0; k < 51; ++k) {
      EXPECT_NEAR(engine[k] / debye[k], 1.0, s[k] <= 0.1 ? 2e-5 : 1.5e-3)
          << c.why << ", s = " << s[k];
    }
  }
}

}  // namespace
}  // namespace pelmo
