// The subunit amplitudes against exact Debye sums over the typed atoms of lysozyme: in vacuo,
// and in solution with the excluded solvent written as a per-atom form factor (the shell,
// which no atom carries, checked by its forward value); the neutron contrasts, the tail of
// the X-ray excluded-volume factor, the console lines and the stops.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <string>
#include <vector>

#include "../../libpelmo/sasdata/atom_scattering_support.hpp"
#include "console_capture.hpp"
#include "subprocess.hpp"
#include "sasdata/geometry.hpp"
#include "sasdata/multipole_intensity.hpp"
#include "sasdata/multipole_tables.hpp"
#include "sasdata/neutron_lengths.hpp"
#include "sasdata/scattering_types.hpp"
#include "subunit_amplitudes.hpp"
#include "sys/failure.hpp"
#include "sys/fixed_text.hpp"

namespace pelmo {
namespace {

using testing::lysozyme_pdb;

constexpr double pi = 3.141592653589793;

// The amplitudes of a driver in a set of the rigid-body layout (order 20, 256 points), every
// entry first set to a marker that the driver must leave where it writes nothing.
const Complex marker(7.0, -3.0);
AmplitudeSet marked_set() {
  AmplitudeSet a(20, max_amplitude_points);
  for (int k = 1; k <= max_amplitude_points; ++k) {
    for (int j = 1; j <= a.stride(); ++j) a(j, k) = marker;
  }
  return a;
}

std::vector<double> intensity_of(const AmplitudeSet& a) {
  std::vector<double> i(subunit_points);
  intsum(a, 0, subunit_order, subunit_points, i);
  return i;
}

// Every fifth point of the grid, where the Debye sums are evaluated.
std::vector<double> every_fifth(const std::vector<double>& v) {
  std::vector<double> out;
  for (std::size_t k = 0; k < v.size(); k += 5) out.push_back(v[k]);
  return out;
}

// The atoms as the driver reads them, and their displaced volume Σ V_t.
std::vector<TypedAtom> subunit_atoms(Radiation radiation, double& volume) {
  const std::vector<double> s = subunit_grid(0.3);
  AtomReadingSetup reading = subunit_request(s).reading;
  reading.radiation = radiation;
  reading.chains = std::string(1, 'A');
  const std::vector<TypedAtom> atoms = testing::typed_atoms(lysozyme_pdb, reading);
  volume = 0;
  for (const TypedAtom& a : atoms) volume += type_volume(a.type);
  return atoms;
}

// The Gaussian damping of the mean atomic volume, exp(−v̄^(2/3) s²/4π), with v̄ from the
// mean radius (3V/4πn)^(1/3) in single precision, as the program takes it.
double mean_damping(double volume, int n, double s) {
  const double r0 = std::pow(3 * volume / (4 * pi * n), static_cast<double>(0.3333333f));
  const double e = std::pow(4 * pi / 3 * r0 * r0 * r0, static_cast<double>(0.6666666f));
  return std::exp(-e * s * s / (4 * pi));
}


// The layer of 3 Å at 1 Å outside the envelope: Σ_j (4π/3)((R_j + 4)³ − (R_j + 1)³)/N.
double layer_volume(const std::vector<double>& envelope) {
  double sum = 0;
  for (double r : envelope) sum += std::pow(r + 4, 3) - std::pow(r + 1, 3);
  return 4 * pi / 3 * sum / static_cast<double>(envelope.size());
}

// Order 14 against the exact sums: measured at most 6e-6 up to 0.1 Å⁻¹ and 9.2e-4 above (in
// solution at 0.27 Å⁻¹, where the curve is lowest).
void expect_close_to_debye(const std::vector<double>& model, const std::vector<double>& debye,
                           const std::vector<double>& s, const char* why) {
  for (std::size_t k = 0; k < debye.size(); ++k) {
    EXPECT_NEAR(model[5 * k] / debye[k], 1.0, s[k] <= 0.1 ? 2e-5 : 1.5e-3)
        << why << ", s = " << s[k];
  }
}

TEST(Almxray3, LysozymeAgainstTheDebyeSums) {
  cfact(MaxOrder::order20);
  AmplitudeSet a = marked_set();
  const std::string console = testing::console_text_of([&] { almxray3(lysozyme_pdb, 0.3, a); });
  EXPECT_EQ(console, " Computing X-ray Alms for " + padded_text(lysozyme_pdb, 80) + "\n");
  const SubunitPartials p = xray_partials(lysozyme_pdb, 0.3);
  double volume = 0;
  const std::vector<TypedAtom> atoms = subunit_atoms(Radiation::xray, volume);
  ASSERT_EQ(static_cast<int>(atoms.size()), p.atom_count);
  const std::vector<double> s = every_fifth(p.s);
  TypeFormFactors f(xray_type_count);
  ffactxr(s, static_cast<int>(s.size()), f);

  const std::vector<double> vacuo = testing::debye_sum(
      atoms, s, [&](std::size_t i, int k) { return f(k + 1, atoms[i].type); });
  expect_close_to_debye(intensity_of(p.atoms), vacuo, s, "in vacuo");

  // In solution without the shell: each atom scatters f_t − ρ0·exp(−v̄^(2/3)s²/4π)·V_t, its
  // volume damped once, by the Gaussian of the mean atomic volume.
  const int n = p.atom_count;
  const std::vector<double> solution = testing::debye_sum(atoms, s, [&](std::size_t i, int k) {
    return f(k + 1, atoms[i].type) - static_cast<double>(0.334f) *
                                         mean_damping(volume, n, s[k]) *
                                         type_volume(atoms[i].type);
  });
  AmplitudeSet without_shell(subunit_order, subunit_points);
  for (int k = 1; k <= subunit_points; ++k) {
    for (int j = 1; j <= subunit_entries; ++j) {
      without_shell(j, k) = a(j, k) - 0.03 * p.shell(j, k);
      // The combination of the engine's partial sets, G = ρ0·(V/n)·damping on A_ex·n/V.
      const Complex expected = p.atoms(j, k) -
                               static_cast<double>(0.334f) * mean_damping(volume, n, p.s[k - 1]) *
                                   p.excluded(j, k) +
                               0.03 * p.shell(j, k);
      ASSERT_NEAR(std::abs(a(j, k) - expected), 0.0, 1e-9 * (1 + std::abs(expected)));
    }
  }
  expect_close_to_debye(intensity_of(without_shell), solution, s, "in solution");

  // I(0) = (Σ f_t(0) − 0.334·V + 0.03·V_layer)².
  double forward = 0;
  for (const TypedAtom& atom : atoms) forward += f(1, atom.type);
  forward += -static_cast<double>(0.334f) * volume + 0.03 * layer_volume(p.envelope);
  EXPECT_NEAR(intensity_of(a)[0] / (forward * forward), 1.0, 1e-9);

  // Orders above 14 and points past 101 keep what the caller had.
  EXPECT_EQ(a(subunit_entries + 1, 1), marker);
  EXPECT_EQ(a(1, subunit_points + 1), marker);
  EXPECT_EQ(a(a.stride(), max_amplitude_points), marker);
}

// Above 1 Å⁻¹ the excluded-volume factor follows C/(s²·√I_ex) from the point s_k* ≥ 1 where
// s²·√I_ex·exp(−v̄^(2/3)s²/4π) is largest, joining the Gaussian there.
TEST(Almxray3, ExcludedVolumeTailBeyondOne) {
  cfact(MaxOrder::order20);
  for (double smax : {0.8, 1.5}) {
    SubunitPartials p = xray_partials(lysozyme_pdb, smax);
    double volume = 0;
    subunit_atoms(Radiation::xray, volume);
    const std::vector<double> g = xray_excluded_factor(p);
    const std::vector<double> ie = intensity_of(p.excluded);
    const double rho_v = static_cast<double>(0.334f) * volume / p.atom_count;
    auto gaussian = [&](int k) { return rho_v * mean_damping(volume, p.atom_count, p.s[k]); };
    int last_gaussian = 0;
    for (int k = 0; k < subunit_points; ++k) {
      if (std::abs(g[k] - gaussian(k)) <= 1e-12 * gaussian(0)) last_gaussian = k;
    }
    if (smax < 1) {
      EXPECT_EQ(last_gaussian, subunit_points - 1) << "no tail below 1";
      continue;
    }
    // The search starts at the last point with s ≤ 1 (0.99 on this grid).
    int first_tail_candidate = 0;
    while (p.s[first_tail_candidate + 1] <= 1.0) ++first_tail_candidate;
    EXPECT_GE(last_gaussian, first_tail_candidate);
    ASSERT_LT(last_gaussian, subunit_points - 1);
    auto weight = [&](int k) { return p.s[k] * p.s[k] * std::sqrt(ie[k]) * gaussian(k); };
    const double joined = weight(last_gaussian);
    for (int k = last_gaussian; k < subunit_points; ++k) {
      EXPECT_LE(weight(k), joined * (1 + 1e-12)) << "s = " << p.s[k];
      if (k > last_gaussian) {
        EXPECT_NEAR(g[k] * p.s[k] * p.s[k] * std::sqrt(ie[k]) / joined, 1.0, 1e-12);
      }
    }
    for (int k = first_tail_candidate; k < last_gaussian; ++k) {
      EXPECT_LE(weight(k), joined) << "s = " << p.s[k];
    }
  }
}

// The neutron forward amplitude √2·π·A_00(0) = Σ b − 0.01·ρs·(V − 0.1·V_layer).
double neutron_forward(double x, double p) {
  AmplitudeSet a = marked_set();
  testing::console_text_of([&] { almneut(lysozyme_pdb, 0.3, x, p, a); });
  return pi * std::sqrt(2.0) * a(1, 1).real();
}

TEST(Almneut, LysozymeContrastsAgainstTheDebyeSums) {
  cfact(MaxOrder::order20);
  double volume = 0;
  const std::vector<TypedAtom> atoms = subunit_atoms(Radiation::neutron, volume);
  const int n = static_cast<int>(atoms.size());
  struct Case {
    double x, p, solvent;  // D2O fraction, perdeuteration, ρs (10¹⁰ cm⁻²)
    const char* why;
  };
  const Case cases[] = {{0.0, 0.0, -0.562, "H2O"},
                        {1.0, 0.0, 6.404, "D2O"},
                        {0.0, 1.0, -0.562, "deuterated in H2O"},
                        {0.562 / 6.966, 0.0, 0.0, "matched solvent: the atoms alone"}};
  for (const Case& c : cases) {
    AmplitudeSet a = marked_set();
    testing::console_text_of([&] { almneut(lysozyme_pdb, 0.3, c.x, c.p, a); });
    const SubunitPartials p = neutron_partials(lysozyme_pdb, 0.3, c.x, c.p);
    const std::vector<double> s = every_fifth(p.s);
    TypeFormFactors b(neutron_type_count);
    ffactnr(c.p, c.x, 0.1, s, static_cast<int>(s.size()), b);
    const std::vector<double> debye = testing::debye_sum(atoms, s, [&](std::size_t i, int k) {
      return b(k + 1, atoms[i].type) - 0.01 * c.solvent * mean_damping(volume, n, s[k]) *
                                           type_volume(atoms[i].type);
    });
    AmplitudeSet without_shell(subunit_order, subunit_points);
    for (int k = 1; k <= subunit_points; ++k) {
      for (int j = 1; j <= subunit_entries; ++j) {
        without_shell(j, k) = a(j, k) - 0.01 * 0.1 * c.solvent * p.shell(j, k);
      }
    }
    expect_close_to_debye(intensity_of(without_shell), debye, s, c.why);
    double lengths = 0;
    for (const TypedAtom& atom : atoms) lengths += b(1, atom.type);
    const double forward =
        lengths - 0.01 * c.solvent * (volume - 0.1 * layer_volume(p.envelope));
    EXPECT_NEAR(pi * std::sqrt(2.0) * a(1, 1).real(), forward, 1e-9 * std::abs(lengths))
        << c.why;
    if (c.solvent == 0.0) {
      for (int k = 1; k <= subunit_points; ++k) {
        for (int j = 1; j <= subunit_entries; ++j) {
          ASSERT_NEAR(std::abs(a(j, k) - p.atoms(j, k)), 0.0, 1e-12 * std::abs(p.atoms(1, 1)));
        }
      }
    }
    EXPECT_EQ(a(subunit_entries + 1, 1), marker);
    EXPECT_EQ(a(1, subunit_points + 1), marker);
  }
}

TEST(Almneut, ForwardAmplitudeLinearInContrastAndDeuteration) {
  cfact(MaxOrder::order20);
  const double h2o = neutron_forward(0, 0), d2o = neutron_forward(1, 0);
  EXPECT_NEAR(neutron_forward(0.5, 0), (h2o + d2o) / 2, 1e-9 * std::abs(d2o));
  const double deuterated = neutron_forward(0, 1);
  EXPECT_NEAR(neutron_forward(0, 0.5), (h2o + deuterated) / 2, 1e-9 * std::abs(deuterated));
  // Proteins are matched near 40–45 % D2O: I(0) = A_00(0)² vanishes between 0.35 and 0.55.
  // 0.50 for lysozyme (0.46 without its denser shell).
  const double match = h2o / (h2o - d2o);
  EXPECT_GT(match, 0.35);
  EXPECT_LT(match, 0.55);
  // A perdeuteration outside (0, 1] is none.
  for (double p : {1.5, -0.2}) EXPECT_EQ(neutron_forward(0, p), h2o) << "p = " << p;
}

// The D2O fraction enters the solvent density, the shell contrast and the excluded-volume
// factor linearly; only the lengths of the groups with exchangeable hydrogens are not linear
// in it beyond s = 0 (the Debye average of a rigid group is a root of a quadratic form in the
// hydrogen length). So the driver departs from the linear mix of H2O and D2O exactly as its
// atom amplitudes do.
TEST(Almneut, OnlyTheGroupLengthsAreNotLinearInTheD2OFraction) {
  cfact(MaxOrder::order20);
  const double xs[3] = {0.0, 0.42, 1.0};
  std::vector<AmplitudeSet> net;
  std::vector<SubunitPartials> parts;
  for (double x : xs) {
    net.push_back(marked_set());
    testing::console_text_of([&] { almneut(lysozyme_pdb, 0.3, x, 0.0, net.back()); });
    parts.push_back(neutron_partials(lysozyme_pdb, 0.3, x, 0.0));
  }
  const auto departure = [](const AmplitudeSet& a0, const AmplitudeSet& a, const AmplitudeSet& a1,
                            int j, int k) { return a(j, k) - (0.58 * a0(j, k) + 0.42 * a1(j, k)); };
  const double scale = std::abs(net[0](1, 1));
  double largest = 0;
  for (int k = 1; k <= subunit_points; ++k) {
    for (int j = 1; j <= subunit_entries; ++j) {
      const Complex whole = departure(net[0], net[1], net[2], j, k);
      const Complex atoms = departure(parts[0].atoms, parts[1].atoms, parts[2].atoms, j, k);
      ASSERT_NEAR(std::abs(whole - atoms), 0.0, 1e-12 * scale) << j << " " << k;
      if (k == 1) {
        ASSERT_NEAR(std::abs(whole), 0.0, 1e-12 * scale) << j;
      }
      largest = std::max(largest, std::abs(whole));
    }
  }
  EXPECT_GT(largest, 1e-4 * scale);  // a real departure, from the groups alone
  // The amide group NH (type 6) at s = 0 and at s = 0.3.
  const std::vector<double> s = {0.0, 0.3};
  std::vector<TypeFormFactors> b(3, TypeFormFactors(neutron_type_count));
  for (int i = 0; i < 3; ++i) ffactnr(0.0, xs[i], 0.1, s, 2, b[i]);
  EXPECT_NEAR(b[1](1, 6), 0.58 * b[0](1, 6) + 0.42 * b[2](1, 6), 1e-12);
  EXPECT_GT(std::abs(b[1](2, 6) - (0.58 * b[0](2, 6) + 0.42 * b[2](2, 6))), 1e-4);
}

// A grid too coarse for the particle (f_00 > 3.3 and s_101·R_max/100 > 0.5) warns and goes on
// without reading a line; lysozyme's envelope radius makes it so at smax = 3, not at 0.3.
TEST(Almxray3, SamplingWarning) {
  cfact(MaxOrder::order20);
  for (double smax : {0.3, 3.0}) {
    AmplitudeSet a = marked_set();
    std::istringstream in;
    std::ostringstream out;
    {
      ConsoleRedirect redirect(in, out);
      almxray3(lysozyme_pdb, smax, a);
    }
    // Beyond 1.5 Å⁻¹ the residue curves end: regrid warns for each of its two columns.
    const std::string line = " Computing X-ray Alms for " + padded_text(lysozyme_pdb, 80) + "\n";
    EXPECT_EQ(out.str(), smax < 1 ? line
                                  : line + " REGRID ---W- Out of abscissa range.\n"
                                           " REGRID ---W- Out of abscissa range.\n"
                                           " --WARNING: Recompute the intensity with larger "
                                           "number of points\n");
    EXPECT_TRUE(std::isfinite(a(1, subunit_points).real()));
  }
}

// The net intensity column of a prediction of atomscat or neutscat (s and I after a title).
std::vector<double> predicted_intensity(const std::string& path, const std::vector<double>& s) {
  std::ifstream in(path);
  std::string title;
  std::getline(in, title);
  std::vector<double> intensity;
  double sk = 0, ik = 0;
  std::string rest;
  while (in >> sk >> ik && std::getline(in, rest)) {
    EXPECT_NEAR(sk, s[intensity.size()], 1e-6) << path;
    intensity.push_back(ik);
  }
  return intensity;
}

// One lysozyme in solution, the way the atomic-model programs predict it with their default
// solvent and shell on the same grid and order: rigidfitcv's curve of the subunit is theirs
// within 2 %, its excluded volume damped once, as they damp it. Measured: 4e-6 for X-rays, H2O
// and D2O alike (the six digits of their files); an excluded volume damped twice put the X-ray
// curve 30 % above theirs at 0.4 1/Å and the D2O curve 24 % below (2.5 % in H2O).
TEST(SubunitAmplitudes, OneSubunitAsTheAtomicModelProgramsPredictIt) {
  namespace fs = std::filesystem;
  cfact(MaxOrder::order20);
  const fs::path folder = fs::absolute("predicted_subunit");
  struct Case {
    std::string program;
    double d2o;  // the D2O fraction of a neutron curve, −1 for X-rays
  };
  for (const Case& c : {Case{"atomscat", -1}, Case{"neutscat", 0}, Case{"neutscat", 1}}) {
    std::vector<std::string> arguments = {"lysozyme.pdb", "/lm", "14", "/sm", "0.5", "/ns", "101"};
    if (c.d2o >= 0) arguments.insert(arguments.end(), {"/D2O", c.d2o > 0 ? "1" : "0"});
    // A folder of its own for each run: the programs number their files past existing ones.
    fs::create_directories(folder);
    fs::copy_file(lysozyme_pdb, folder / "lysozyme.pdb", fs::copy_options::overwrite_existing);
    const fs::path here = fs::current_path();
    fs::current_path(folder);
    const testing::ProcessRun run =
        testing::run_process(std::string(PELMO_PROGRAM_DIR) + "/" + c.program, arguments);
    fs::current_path(here);
    ASSERT_EQ(run.exit_status, 0) << c.program << run.output << run.errors;
    AmplitudeSet a = marked_set();
    testing::console_text_of([&] {
      if (c.d2o < 0) {
        almxray3(lysozyme_pdb, 0.5, a);
      } else {
        almneut(lysozyme_pdb, 0.5, c.d2o, 0.0, a);
      }
    });
    const std::vector<double> ours = intensity_of(a);
    const std::vector<double> theirs =
        predicted_intensity((folder / "lysozyme00.int").string(), subunit_grid(0.5));
    ASSERT_EQ(theirs.size(), ours.size()) << c.program;
    double worst = 0;
    for (std::size_t k = 0; k < ours.size(); ++k) {
      worst = std::max(worst, std::abs(ours[k] / theirs[k] - 1));
      EXPECT_NEAR(ours[k] / theirs[k], 1.0, 0.02)
          << c.program << " " << c.d2o << ", s = " << 0.005 * k;
    }
    std::cout << c.program << " (D2O " << c.d2o << "): largest departure " << worst << "\n";
    fs::remove_all(folder);
  }
}

TEST(Almneut, ComputingLine) {
  cfact(MaxOrder::order20);
  AmplitudeSet a = marked_set();
  const std::string console =
      testing::console_text_of([&] { almneut(lysozyme_pdb + "   ", 0.3, 0.42, 1.0, a); });
  EXPECT_EQ(console, " Computing neutron Alms for " + lysozyme_pdb +
                         " --- D2O fraction: 0.4, perdeuteration: 1.0\n");
}

std::string temporary_model(const std::string& name, const std::vector<std::string>& lines) {
  const std::string path = ::testing::TempDir() + "/" + name;
  testing::write_file(path, lines);
  return path;
}

// The failure text of a run of the driver.
template <class F>
std::string stop_of(F&& run) {
  try {
    testing::console_text_of(run);
  } catch (const Failure& failure) {
    return failure.what();
  }
  return "(no stop)";
}

// The reading of this program end to end: an alternate location B is an atom too, an unknown
// element is oxygen without a line, an unreadable B factor is not looked at.
TEST(SubunitAmplitudes, ReadingOfTheProgram) {
  cfact(MaxOrder::order20);
  const std::string model = temporary_model(
      "cvamps_variants.pdb",
      {"ATOM      1  O   ALA A   1       5.000   0.000   0.000  1.00 10.00           O",
       "ATOM      2  O  BALA A   1      -5.000   0.000   0.000  1.00 10.00           O",
       "ATOM      3   F  ALA A   2       0.000   5.000   0.000  1.00 ??.??           X"});
  AmplitudeSet a = marked_set();
  const std::string console = testing::console_text_of([&] { almxray3(model, 0.3, a); });
  EXPECT_EQ(console, " Computing X-ray Alms for " + padded_text(model, 80) + "\n");
  const SubunitPartials p = xray_partials(model, 0.3);
  EXPECT_EQ(p.atom_count, 3);
  TypeFormFactors f(xray_type_count);
  ffactxr(std::vector<double>{0.0}, 1, f);
  const double forward = 3 * f(1, type_oxygen) -
                         static_cast<double>(0.334f) * 3 * type_volume(type_oxygen) +
                         0.03 * layer_volume(p.envelope);
  EXPECT_NEAR(pi * std::sqrt(2.0) * a(1, 1).real(), forward, 1e-9 * forward);
}

// A C-alpha trace is made of dummy residues only: no excluded volume, A = A_at + 0.03·A_sh.
TEST(SubunitAmplitudes, TraceOfDummyResidues) {
  cfact(MaxOrder::order20);
  const std::string trace = temporary_model(
      "cvamps_trace.pdb",
      {"ATOM      1  CA  ALA A   1       0.000   0.000   0.000  1.00 10.00           C",
       "ATOM      2  CA  GLY A   2       3.800   0.000   0.000  1.00 10.00           C",
       "ATOM      3  CA  SER A   3       3.800   3.800   0.000  1.00 10.00           C",
       "TER"});
  AmplitudeSet a = marked_set();
  testing::console_text_of([&] { almxray3(trace, 0.3, a); });
  SubunitPartials p = xray_partials(trace, 0.3);
  for (int k = 1; k <= subunit_points; k += 20) {
    for (int j = 1; j <= subunit_entries; ++j) {
      ASSERT_EQ(p.excluded(j, k), Complex(0, 0));
      ASSERT_EQ(a(j, k), p.atoms(j, k) + 0.03 * p.shell(j, k));
    }
  }
  EXPECT_EQ(xray_excluded_factor(p), std::vector<double>(subunit_points, 0.0));
}

TEST(SubunitAmplitudes, Stops) {
  cfact(MaxOrder::order20);
  const std::string waters = temporary_model(
      "cvamps_waters.pdb",
      {"HETATM    1  O   HOH A   1       1.000   2.000   3.000  1.00  0.00           O",
       "ATOM      2  HB2 ALA A   2       1.000   2.000   3.000  1.00  0.00           H"});
  const std::string bad_residue = temporary_model(
      "cvamps_bad_residue.pdb",
      {"ATOM      1  N   ALA AABCD       1.000   2.000   3.000  1.00  0.00           N",
       "ATOM      2  CA  ALA A   1       2.000   2.000   3.000  1.00  0.00           C"});
  const std::string point = temporary_model(
      "cvamps_point.pdb",
      {"ATOM      1  N   ALA A   1       1.000   2.000   3.000  1.00  0.00           N"});
  const std::string bad_coordinates = temporary_model(
      "cvamps_bad_xyz.pdb",
      {"ATOM      1  N   ALA A   1       1.0x0   2.000   3.000  1.00  0.00           N"});
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    std::string file;
    double smax;
    bool neutron;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"no_such_model.pdb", 0.3, false, " Error -- File does not exist "},
      {"no_such_model.pdb", 0.3, true, " Error -- File does not exist "},
      {lysozyme_pdb, -0.1, false, " Wrong Smax "},
      {lysozyme_pdb, nan, true, " Wrong Smax "},
      {lysozyme_pdb, nan, false, " Wrong Smax "},
      {lysozyme_pdb, 0.0, false, " ANGLIN ==> Fatal error: two equal abscissae"},
      {lysozyme_pdb, 0.0, true, " ANGLIN ==> Fatal error: two equal abscissae"},
      {point, 0.3, false, " ANGLIN ==> Fatal error: two equal abscissae"},
      {waters, 0.3, false, " Wrong PDB file "},
      {waters, 0.3, true, " Wrong PDB file "},
      {bad_residue, 0.3, false,
       " Error reading string :\n"
       "ATOM      1  N   ALA AABCD       1.000   2.000   3.000  1.00  0.00           N"},
      {bad_coordinates, 0.3, true,
       " ERROR: Error reading (X,Y,Z) in string :"},
  };
  for (const Case& c : cases) {
    AmplitudeSet a = marked_set();
    const std::string stop = stop_of([&] {
      if (c.neutron) {
        almneut(c.file, c.smax, 0.0, 0.0, a);
      } else {
        almxray3(c.file, c.smax, a);
      }
    });
    EXPECT_NE(stop.find(c.expected), std::string::npos) << c.file << " smax " << c.smax << ": " << stop;
  }
}

}  // namespace
}  // namespace pelmo
