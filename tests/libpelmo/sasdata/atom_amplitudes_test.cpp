// The amplitude engine against independent truth: the exact Debye sum of the same typed atoms
// with the same form factors, the forward values Σ f_t(0) and Σ V_t, single atoms and a
// methyl group of explicit atoms against the united-atom form factor.
#include "sasdata/atom_amplitudes.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "atom_scattering_support.hpp"
#include "console_capture.hpp"
#include "scoped_variable.hpp"
#include "sasdata/curve_conditioning.hpp"
#include "sasdata/geometry.hpp"
#include "sasdata/multipole_intensity.hpp"
#include "sasdata/multipole_tables.hpp"
#include "sasdata/residue_form_factors.hpp"
#include "sasdata/scattering_types.hpp"
#include "sys/failure.hpp"

#ifdef _OPENMP
#include <omp.h>
#endif

namespace pelmo {
namespace {

using testing::debye_sum;
using testing::lysozyme_pdb;
using testing::run_model;
using testing::s_grid;
using testing::typed_atoms;
using testing::write_file;

constexpr double pi = 3.141592653589793;

std::vector<double> intensity_of(const AmplitudeSet& a, int lmax, int n) {
  std::vector<double> i(n);
  intsum(a, 0, lmax, n, i);
  return i;
}

// The Debye reference for X-ray form factors. debye_sum asks for atom i at point k counted from 0,
// whereas the table counts points from 1, hence f(k + 1, type).
std::vector<double> xray_debye(const std::vector<TypedAtom>& atoms, const std::vector<double>& s) {
  TypeFormFactors f;
  ffactxr(s, static_cast<int>(s.size()), f);
  return debye_sum(atoms, s, [&](std::size_t i, int k) { return f(k + 1, atoms[i].type); });
}

// A PDB ATOM record with the atom name in columns 13-16 and the residue in 18-20.
std::string atom_record(int serial, const std::string& name, const std::string& residue,
                        int residue_number, double x, double y, double z) {
  // Room for the 80 columns of a PDB record and the closing null; the format below fills 66 of
  // them.
  char line[81];
  // The name is left-justified in its four columns, so the caller supplies the leading blank of a
  // one-letter element: " C" becomes " C  ". Coordinates are rounded to 0.001 Å on the way into
  // the file.
  std::snprintf(line, sizeof line, "ATOM  %5d %-4s %3s A%4d    %8.3f%8.3f%8.3f  1.00 10.00",
                serial, name.c_str(), residue.c_str(), residue_number, x, y, z);
  return line;
}

// Measured here: at most 4.7e-6 and 2.7e-4 (L = 15), 1.5e-5 and 1.3e-3 (L = 50).
struct DebyeCase {
  int lmax;
  double s_max;
  double low_bound;   // s ≤ 0.1
  double high_bound;  // the rest of the grid
};

TEST(Atfalmx, LysozymeAgreesWithTheDebyeSum) {
  const std::vector<TypedAtom> atoms = typed_atoms(lysozyme_pdb);
  ASSERT_EQ(atoms.size(), 1001u);
  for (const DebyeCase& c : {DebyeCase{15, 0.5, 2e-5, 1e-3}, DebyeCase{50, 1.0, 5e-5, 3e-3}}) {
    cfact(MaxOrder::order50);
    // The tables set by cfact and agrid are shared by the process and not passed to run_model, so
    // they are set again for each lmax before its run.
    agrid(c.lmax, 17);
    const std::vector<double> s = s_grid(51, c.s_max);
    const testing::ModelRun run = run_model(lysozyme_pdb, c.lmax, s);
    const std::vector<double> engine = intensity_of(run.a, c.lmax, 51);
    const std::vector<double> debye = xray_debye(atoms, s);
    double worst_low = 0, worst_high = 0;
    for (int k = 0; k < 51; ++k) {
      // worst refers to one of the two maxima, so the next line updates the right range. The 1e-12
      // keeps a grid point at 0.1 in the low range when rounding puts it slightly above.
      double& worst = s[k] <= 0.1 + 1e-12 ? worst_low : worst_high;
      worst = std::max(worst, std::fabs(engine[k] / debye[k] - 1));
    }
    EXPECT_LE(worst_low, c.low_bound) << "L = " << c.lmax;
    EXPECT_LE(worst_high, c.high_bound) << "L = " << c.lmax;

    // Forward values: (Σ f_t(0))² and √2·π·Re C_00(0) = Σ V_t.
    TypeFormFactors f;
    // Only the first point is tabulated. It is s = 0, so f(1, type) is the forward value f_t(0).
    ffactxr(s, 1, f);
    double f0 = 0, volume = 0;
    for (const TypedAtom& a : atoms) {
      f0 += f(1, a.type);
      volume += type_volume(a.type);
    }
    // At s = 0 each j_l with l > 0 vanishes, so only the l = 0 term is left and the intensity is
    // the square of the plain sum.
    EXPECT_NEAR(engine[0] / (f0 * f0), 1.0, 1e-10);
    // The factor undoes the scaling of the l = 0 term: √(2/π)·V/√(4π) = V/(√2·π), and multiplying
    // by √2·π gives back the volume.
    EXPECT_NEAR(std::sqrt(2.0) * pi * run.c.lm(0, 0, 1).real() / volume, 1.0, 1e-10);
    EXPECT_NEAR(run.summary.displaced_volume / volume, 1.0, 1e-12);
  }
}

TEST(Atfalmx, LysozymeParameters) {
  cfact(MaxOrder::order50);
  agrid(15, 17);
  const testing::ModelRun run = run_model(lysozyme_pdb, 15, s_grid(21, 0.5));
  EXPECT_EQ(run.summary.atom_count, 1001);
  EXPECT_EQ(run.summary.unknown_atoms, 0);
  EXPECT_EQ(run.summary.residues.amino_acids, 129);
  EXPECT_EQ(run.summary.residues.dummy, 0);
  // 14 320 Da from the sequence's residue masses (an independent count).
  EXPECT_NEAR(run.summary.mass / 14320.0, 1.0, 0.002);
  EXPECT_EQ(run.summary.zero_directions, 0);
  EXPECT_GT(run.summary.envelope_radius, 20.0);
  EXPECT_LT(run.summary.envelope_radius, 40.0);
  // Progress: 1001 atoms print a mark every 25 atoms, 40 marks.
  EXPECT_NE(run.console.find(std::string(atom_progress_header) + "\n Processing atoms   : " +
                             std::string(40, '>') + "\n"),
            std::string::npos);
  EXPECT_NE(run.console.find(" Center of the excess electron density:"), std::string::npos);

  // An envelope-only call gives the same envelope and parameters, leaving A untouched.
  cfact(MaxOrder::order50);
  // The last argument asks for the envelope alone. The results are compared exactly, because
  // leaving out the amplitudes must not change a bit of the rest.
  const testing::ModelRun envelope = run_model(lysozyme_pdb, 15, s_grid(21, 0.5), false, true);
  EXPECT_EQ(envelope.envelope, run.envelope);
  EXPECT_EQ(envelope.summary.mass, run.summary.mass);
  EXPECT_EQ(envelope.summary.electron_rg, run.summary.electron_rg);
  // After a full run this term would be the sum of the forward form factors over √2·π, far from
  // zero, so an exact zero shows that nothing was added.
  EXPECT_EQ(envelope.a.lm(0, 0, 1), Complex(0, 0));
}

// Single atoms fed straight to the accumulation: |A|² is f_t(s)² wherever the atom lies.
TEST(AtomAmplitudeAccumulator, SingleAtomsGiveTheirFormFactor) {
  cfact(MaxOrder::order50);
  agrid(15, 17);
  const std::vector<double> s = s_grid(51, 0.5);
  TypeFormFactors f;
  ffactxr(s, 51, f);
  struct Case {
    TypedAtom atom;
    double tolerance;
    const char* where;
  };
  // The diagonal atom lies at √3·d = 10 Å, the same radius as the two atoms on the axes and the
  // one given to prepare_xray_tables.
  const double d = 10.0 / std::sqrt(3.0);
  // The atom at the centre needs a single term, hence 1e-12. At 10 Å s·r reaches 5, the series
  // stops at l = 15 and the harmonics come from tables, so those atoms get 1e-4.
  const std::vector<Case> cases = {
      {{0, 0, 0, 11}, 1e-12, "at the centre (only its l = 0 term)"},
      {{10, 0, 0, 11}, 1e-4, "10 A along x"},
      {{0, 0, -10, 9}, 1e-4, "10 A along -z"},
      {{d, -d, d, 1}, 1e-4, "10 A along a diagonal"},
  };
  for (const Case& c : cases) {
    AccumulationSetup setup;
    setup.atom_count = 1;
    prepare_xray_tables(15, s, 10.0, setup);
    AmplitudeSet a(15, 51), cv(15, 51);
    // The accumulator is given the addresses of both sets and adds into them, so they have to
    // outlive it.
    AtomAmplitudeAccumulator accumulator(setup, &a, &cv);
    std::vector<double> envelope;
    // The setup here does not turn the progress display off, so what it prints is captured and
    // dropped. finish has to follow the last block.
    testing::console_text_of([&] {
      accumulator.add_block(std::vector<TypedAtom>{c.atom});
      accumulator.finish(envelope);
    });
    const std::vector<double> i = intensity_of(a, 15, 51);
    for (int k = 0; k < 51; ++k) {
      const double fs = f(k + 1, c.atom.type);
      EXPECT_NEAR(i[k] / (fs * fs), 1.0, c.tolerance) << c.where << ", s = " << s[k];
    }
    // At s = 0 the position of the atom drops out, so the first point of the volume amplitude
    // gives the volume of its type for each of the cases.
    EXPECT_NEAR(std::sqrt(2.0) * pi * cv.lm(0, 0, 1).real(), type_volume(c.atom.type), 1e-10)
        << c.where;
  }
}

// The amplitudes summed atom by atom, point by point and order by order in file order from
// the same tables (Legendre nodes, azimuth rows, Bessel segments): the sums the accumulation
// has to reproduce, whatever it blocks together or shares among threads.
void reference_amplitudes(const AccumulationSetup& setup, const std::vector<TypedAtom>& atoms,
                          AmplitudeSet& a, AmplitudeSet& c) {
  const AngularTables& grid = angular_tables();
  const FactorialTables& t = factorial_tables();
  const int lmax = setup.lmax, n = static_cast<int>(setup.s.size());
  for (const TypedAtom& atom : atoms) {
    // Dummy residues share one curve, stored from index 0, while typed atoms have a table with
    // points counted from 1; k counts from 1 for both.
    auto ff = [&](int k) {
      return atom.dummy_residue ? setup.residue_form_factor[k - 1]
                                : setup.form_factors[0](k, atom.type);
    };
    // A dummy residue has no volume weight, so it adds nothing to c.
    auto gg = [&](int) { return atom.dummy_residue ? 0.0 : setup.volume_weight[atom.type - 1]; };
    const double r = std::sqrt(atom.x * atom.x + atom.y * atom.y + atom.z * atom.z);
    // At the centre the direction is undefined and z / r would divide by zero. Only j_0(0) = 1 is
    // nonzero there, so the atom adds its factor times Y_00 = 1/√(4π) to the l = 0 term.
    if (r == 0) {
      for (int k = 1; k <= n; ++k) {
        a.lm(0, 0, k) += ff(k) / std::sqrt(4 * pi);
        c.lm(0, 0, k) += gg(k) / std::sqrt(4 * pi);
      }
      continue;
    }
    // Maps cos θ from -1..1 to a position u along the Legendre nodes, which count from 1; cos θ =
    // 0 gives u = 500.0000025, node 501 and weight 0.0000025.
    const double u = (atom.z / r + 1) * 500.0000025;
    // The cut at 1000 keeps node + 1 within 1001: cos θ = 1 gives u = 1000.000005, node 1001 cut
    // to 1000, and w = 1.000005. A u less than 0.0001 below a whole number already takes the upper
    // node, with w slightly negative.
    const int node = std::min(static_cast<int>(u + 1.0001), 1000);
    const double w = u + 1 - node;
    // An atom on the z axis has x = y = 0 and gets azimuth 0. A negative angle from atan2 is then
    // brought into 0..2π, as the row number below must not be negative.
    double phi = atom.x == 0 ? (atom.y > 0 ? pi / 2 : (atom.y < 0 ? 1.5 * pi : 0.0))
                             : std::atan2(atom.y, atom.x);
    if (phi < 0) phi += 2 * pi;
    // The azimuth is rounded to the nearest step of π/1000, not interpolated: φ = π/2 gives
    // int(501.5) - 1 = row 500, and an angle just under 2π gives row 2000.
    const int row = static_cast<int>(phi * 1000 / pi + 1.5) - 1;
    for (int k = 1; k <= n; ++k) {
      const double x = r * setup.s[k - 1];
      // Orders too high for the argument are left out, and the loop ends at the first one that
      // fails: x = 5 keeps l up to 10, since 0.75·10 - 2.7 = 4.8 but l = 11 gives 5.55. Even x = 0
      // passes for l up to 3.
      for (int l = 0; l <= lmax && x > 0.75 * l - 2.7; ++l) {
        const double jl = setup.bessel.value(l, x);
        for (int m = 0; m <= l; ++m) {
          const int j = indxlm(l, m);
          // The normalisation of Y_lm is √((2l+1)/(4π)·(l-m)!/(l+m)!). For m = 0 the factorials
          // cancel, so they are looked up only for m > 0.
          double norm = std::sqrt((2 * l + 1) / (4 * pi));
          if (m > 0) norm *= std::sqrt(t.fact[l - m] / t.fact[l + m]);
          const double p0 = grid.legendre_at(j, node), p1 = grid.legendre_at(j, node + 1);
          const double y = (p0 + w * (p1 - p0)) * norm;
          // The minus sign on the sine makes this the conjugate harmonic, Y*_lm, with phase
          // e^(-imφ).
          const Complex harmonic =
              m == 0 ? Complex(y, 0) : Complex(y * grid.cos_m(row, m), -y * grid.sin_m(row, m));
          a.lm(l, m, k) += harmonic * (jl * ff(k));
          c.lm(l, m, k) += harmonic * (jl * gg(k));
        }
      }
    }
  }
  // The remaining factor depends on l alone, so it is applied once to the finished sums, which by
  // now include the atoms at the centre.
  for (int k = 1; k <= n; ++k) {
    for (int l = 0; l <= lmax; ++l) {
      for (int m = 0; m <= l; ++m) {
        a.lm(l, m, k) *= t.ph[l] * std::sqrt(2 / pi);
        c.lm(l, m, k) *= t.ph[l] * std::sqrt(2 / pi);
      }
    }
  }
}

// Lysozyme with an atom at the centre and C-alpha dummy residues among its atoms, in blocks of
// 1000, 1 and 317 atoms, against the plain sums; and the same bits with one thread or four, and
// with the sums in the widest vectors or four values to a vector.
TEST(AtomAmplitudeAccumulator, BlocksAndThreadsKeepThePlainSums) {
  cfact(MaxOrder::order50);
  constexpr int lmax = 15, n = 60;
  agrid(lmax, 17);
  const std::vector<double> s = s_grid(n, 0.5);
  std::vector<TypedAtom> atoms = typed_atoms(lysozyme_pdb);
  ASSERT_GT(atoms.size(), 1000u);
  // The centre atom at index 500 and the dummies at 700 to 719 fall inside the first block of
  // 1000, so one block mixes the three kinds of atom.
  atoms.insert(atoms.begin() + 500, TypedAtom{0, 0, 0, 11});
  for (std::size_t i = 700; i < 720; ++i) atoms[i].dummy_residue = true;
  double rmax = 0;
  // The largest distance is taken from the final list, because the tables prepared below have to
  // cover the farthest atom.
  for (const TypedAtom& t : atoms) rmax = std::max(rmax, std::hypot(t.x, t.y, t.z));
  AccumulationSetup setup;
  setup.atom_count = static_cast<int>(atoms.size());
  setup.show_progress = false;
  prepare_xray_tables(lmax, s, rmax, setup);
  // Exactly the threads asked for, whatever the load of the machine.
  testing::ScopedVariable dynamic("OMP_DYNAMIC");
  dynamic.set("false");
  std::vector<std::vector<double>> envelopes;
  // Runs the whole list through a new accumulator and returns the amplitude pair, adding its
  // envelope to envelopes. The OpenMP thread count is global, so it is put back before returning.
  auto accumulated = [&](int threads, bool widest = true) {
    // The setup is captured by reference and shared by the runs, so the flag is set on each call,
    // before the accumulator is built from it.
    setup.widest_vectors = widest;
#ifdef _OPENMP
    const int before = omp_get_max_threads();
    omp_set_num_threads(threads);
#else
    (void)threads;
#endif
    // Holding the pair on the heap keeps its address unchanged when it is returned, so the large
    // sets are not copied.
    auto sets = std::make_unique<std::pair<AmplitudeSet, AmplitudeSet>>(
        AmplitudeSet(lmax, n), AmplitudeSet(lmax, n));
    AtomAmplitudeAccumulator accumulator(setup, &sets->first, &sets->second);
    std::span<const TypedAtom> rest(atoms);
    for (std::size_t block : {1000u, 1u, 317u, 1000u}) {
      // first and subspan must not reach past the end of the span; once the atoms run out, the
      // block is empty.
      block = std::min(block, rest.size());
      accumulator.add_block(rest.first(block));
      rest = rest.subspan(block);
    }
    // Envelopes are stored in the order of the calls: index 0 is the run on one thread, index 1
    // the run on four.
    envelopes.emplace_back();
    accumulator.finish(envelopes.back());
#ifdef _OPENMP
    omp_set_num_threads(before);
#endif
    return sets;
  };
  const auto one = accumulated(1), four = accumulated(4), narrow = accumulated(4, false);
  AmplitudeSet a(lmax, n), c(lmax, n);
  reference_amplitudes(setup, atoms, a, c);
  double worst = 0;
  for (int k = 1; k <= n; ++k) {
    for (auto [engine, other, four_wide, plain] :
         {std::tuple{&one->first, &four->first, &narrow->first, &a},
          std::tuple{&one->second, &four->second, &narrow->second, &c}}) {
      // The scale is the largest plain amplitude at this point. Dividing by each term itself would
      // blow up rounding in the terms near zero.
      double largest = 0;
      for (int j = 0; j < packed_count(lmax); ++j) largest = std::max(largest, std::abs(plain->point(k)[j]));
      for (int j = 0; j < packed_count(lmax); ++j) {
        // Floating-point sums depend on the order of addition, so bit equality holds only if
        // neither the number of threads nor the vector width changes that order.
        ASSERT_EQ(engine->point(k)[j], other->point(k)[j]) << "k = " << k << ", j = " << j;
        ASSERT_EQ(engine->point(k)[j], four_wide->point(k)[j]) << "k = " << k << ", j = " << j;
        worst = std::max(worst, std::abs(engine->point(k)[j] - plain->point(k)[j]) / largest);
      }
    }
  }
  EXPECT_LT(worst, 1e-12);
  EXPECT_EQ(envelopes[0], envelopes[1]);
}

// A block summed while the calling thread does other work that fails: the failure comes out
// of the sums once they are done, and they are those of the block alone; with the threads
// working and without.
TEST(AtomAmplitudeAccumulator, WorkBesideTheSumsFailsAfterThem) {
  cfact(MaxOrder::order50);
  constexpr int lmax = 15, n = 30;
  agrid(lmax, 17);
  const std::vector<double> s = s_grid(n, 0.5);
  const std::vector<TypedAtom> atoms = typed_atoms(lysozyme_pdb);
  const std::span<const TypedAtom> block = std::span<const TypedAtom>(atoms).first(1000);
  AccumulationSetup setup;
  setup.atom_count = 1000;
  setup.show_progress = false;
  prepare_xray_tables(lmax, s, 60.0, setup);
  testing::ScopedVariable dynamic("OMP_DYNAMIC");
  dynamic.set("false");
  for (int threads : {1, 4}) {
#ifdef _OPENMP
    const int before = omp_get_max_threads();
    omp_set_num_threads(threads);
#endif
    auto plain = std::make_unique<std::pair<AmplitudeSet, AmplitudeSet>>(
        AmplitudeSet(lmax, n), AmplitudeSet(lmax, n));
    auto beside = std::make_unique<std::pair<AmplitudeSet, AmplitudeSet>>(
        AmplitudeSet(lmax, n), AmplitudeSet(lmax, n));
    AtomAmplitudeAccumulator whole(setup, &plain->first, &plain->second);
    whole.add_block(block);
    AtomAmplitudeAccumulator parted(setup, &beside->first, &beside->second);
    // take_block followed by sum_taken_block stands for the single add_block call above, split so
    // that the caller's work can run beside the sums.
    parted.take_block(block);
    bool ran = false;
    EXPECT_THROW(parted.sum_taken_block([&] {
      ran = true;
      fail(" Error reading the next block");
    }),
                 Failure)
        << threads << " threads";
    // The flag shows that the Failure came after the work had started, not from the sums before
    // it.
    EXPECT_TRUE(ran);
#ifdef _OPENMP
    omp_set_num_threads(before);
#endif
    // Neither accumulator has been finished, so the running sums are compared. They must be equal
    // to the last bit although one of the calls ended in an exception.
    for (int k = 1; k <= n; ++k) {
      for (int j = 0; j < packed_count(lmax); ++j) {
        ASSERT_EQ(plain->first.point(k)[j], beside->first.point(k)[j]) << "k = " << k;
        ASSERT_EQ(plain->second.point(k)[j], beside->second.point(k)[j]) << "k = " << k;
      }
    }
  }
}

TEST(Atfalmx, ExplicitMethylGivesTheUnitedType) {
  cfact(MaxOrder::order50);
  agrid(15, 17);
  const std::vector<double> s = s_grid(51, 0.5);
  // C with three H at 1.07 Å, the H–H distance 1.79 Å: a ring of radius 1.79/√3 below C.
  const double rho = 1.79 / std::sqrt(3.0), h = -std::sqrt(1.07 * 1.07 - rho * rho);
  std::vector<std::string> lines = {atom_record(1, " C", "UNK", 1, 0, 0, 0)};
  for (int i = 0; i < 3; ++i) {
    const double a = 2 * pi * i / 3;
    lines.push_back(atom_record(i + 2, " H" + std::to_string(i + 1), "UNK", 1,
                                rho * std::cos(a), rho * std::sin(a), h));
  }
  // The test's name is part of the file name, so tests running side by side do not write over each
  // other's files.
  const std::string path = ::testing::TempDir() + "/" +
                           ::testing::UnitTest::GetInstance()->current_test_info()->name() +
                           "_methyl.pdb";
  write_file(path, lines);
  // The fourth argument is true in this test alone, the one whose file is written with explicit
  // hydrogens.
  const testing::ModelRun run = run_model(path, 15, s, true);
  EXPECT_EQ(run.summary.atom_count, 4);
  const std::vector<double> engine = intensity_of(run.a, 15, 51);
  TypeFormFactors f;
  ffactxr(s, 51, f);
  for (int k = 0; k < 51; ++k) {
    // Type 4 is the united type expected to stand for the whole group: four separate atoms must
    // scatter, averaged over directions, like this single one.
    const double united = f(k + 1, 4);
    EXPECT_NEAR(engine[k] / (united * united), 1.0, 1e-4) << "s = " << s[k];
  }
}

TEST(Atfalmx, CalphaTraceIsReadAsDummyResidues) {
  // Lysozyme's C-alpha records alone.
  std::ifstream in(lysozyme_pdb);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    // The name is read only after the record type has matched, as substr would throw on a line
    // shorter than 12 characters. The leading blank in " CA " tells a C-alpha from calcium,
    // written "CA  ".
    if (line.rfind("ATOM", 0) == 0 && line.substr(12, 4) == " CA ") lines.push_back(line);
  }
  ASSERT_EQ(lines.size(), 129u);
  const std::string path = ::testing::TempDir() + "/" +
                           ::testing::UnitTest::GetInstance()->current_test_info()->name() +
                           "_lysozyme_ca.pdb";
  write_file(path, lines);
  cfact(MaxOrder::order50);
  agrid(15, 17);
  const std::vector<double> s = s_grid(51, 0.5);
  const testing::ModelRun run = run_model(path, 15, s);
  EXPECT_EQ(run.summary.residues.dummy, 129);
  EXPECT_EQ(run.summary.residues.amino_acids, 0);
  // Each dummy residue counts 110 Da, so 129 of them give 14190, not the mass of the actual
  // sequence.
  EXPECT_DOUBLE_EQ(run.summary.mass, 129 * 110.0);
  for (int k = 1; k <= 51; ++k) {
    // Dummy residues carry no volume weight, so the volume amplitudes must stay exactly zero at
    // each point and order.
    for (int j = 1; j <= packed_count(15); ++j) ASSERT_EQ(run.c(j, k), Complex(0, 0));
  }
  // The residue form factor: the average residue curve times √ of the correction curve.
  std::vector<double> grid(residue_grid_points), correction(residue_grid_points);
  ResidueCurveTable curves;
  char kind = 'a';
  ffstore(grid, curves, correction, kind);
  std::vector<double> average(51), factor(51), f_res(51);
  // The stored curves lie on a grid of their own and are brought to the 51 points of the run
  // before they are combined.
  regrid(residue_grid_points, grid, curves.column(22), 51, s, average);
  regrid(residue_grid_points, grid, correction, 51, s, factor);
  // The Debye sum multiplies two form factors, so a correction that enters here as its square root
  // acts on the intensity in full.
  for (int k = 0; k < 51; ++k) f_res[k] = average[k] * std::sqrt(factor[k]);
  const std::vector<TypedAtom> atoms = typed_atoms(path);
  const std::vector<double> debye =
      debye_sum(atoms, s, [&](std::size_t, int k) { return f_res[k]; });
  const std::vector<double> engine = intensity_of(run.a, 15, 51);
  for (int k = 0; k < 51; ++k) {
    EXPECT_NEAR(engine[k] / debye[k], 1.0, s[k] <= 0.1 ? 2e-5 : 1e-3) << "s = " << s[k];
  }
}

TEST(Atfalmx, DegenerateInputStops) {
  cfact(MaxOrder::order50);
  agrid(15, 12);
  struct Case {
    std::vector<std::string> lines;
    std::vector<double> s;
    std::string expected;
    const char* why;
  };
  const std::string record = atom_record(1, " O", "HOX", 1, 1.0, 2.0, 3.0);
  std::string bad_b = atom_record(2, " O", "HOX", 1, 4.0, 2.0, 3.0);
  // Index 61 is column 62, where the digits of the B factor begin. Five characters replace five,
  // so the columns before and after stay in place.
  bad_b.replace(61, 5, " x.yz");
  const std::string path = ::testing::TempDir() + "/" +
                           ::testing::UnitTest::GetInstance()->current_test_info()->name() +
                           "_degenerate.pdb";
  // The first case has two atoms with equal coordinates, hence a model without extent; the second
  // has a sound model but a grid without a range. The third message quotes the record only up to
  // column 54, the end of the coordinates.
  const std::vector<Case> cases = {
      {{record, atom_record(2, " N", "HOX", 1, 1.0, 2.0, 3.0)}, s_grid(11, 0.5),
       " ANGLIN ==> Fatal error: two equal abscissae", "all atoms at one point"},
      {{record, atom_record(2, " N", "HOX", 1, 4.0, 2.0, 3.0)}, {0.0, 0.0},
       " ANGLIN ==> Fatal error: two equal abscissae", "an s grid ending at 0"},
      {{record, bad_b}, s_grid(11, 0.5),
       " Error reading Bfactor\n Error reading string :\n\n " + bad_b.substr(0, 54) +
           "\n\n in file " + path,
       "an unreadable B factor"},
  };
  for (const Case& c : cases) {
    // The same path is written again for each case, because the expected text of the last one
    // already contains it.
    write_file(path, c.lines);
    try {
      run_model(path, 15, c.s);
      // ADD_FAILURE records the missing stop and carries on, so the remaining cases still run.
      ADD_FAILURE() << c.why << ": no stop";
    } catch (const Failure& failure) {
      EXPECT_EQ(std::string(failure.what()), c.expected) << c.why;
    }
  }
}

}  // namespace
}  // namespace pelmo
