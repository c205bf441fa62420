// The variants of the atom pass that other programs ask for, each against the default on a
// small model that tells them apart: C-alpha traces across blocks and after records of any
// name, silent unknown atoms, no B-factor check, two-line stops, every alternate location,
// quiet passes, excluded volume weighted at every point, and the 0.1·Rg empty directions.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "atom_scattering_support.hpp"
#include "console_capture.hpp"
#include "sasdata/atom_amplitudes.hpp"
#include "sasdata/geometry.hpp"
#include "sasdata/multipole_tables.hpp"
#include "sasdata/scattering_types.hpp"
#include "sys/failure.hpp"
#include "sys/units.hpp"

namespace pelmo {
namespace {

constexpr double pi = 3.141592653589793;
constexpr int unit = 33;

std::string atom_record(const char* name, int number, double x, double y = 0, double z = 0,
                        char alternate = ' ', const char* kind = "ATOM  ") {
  char line[81];
  std::snprintf(line, sizeof line, "%-6s%5d %-4.4s%cALA A%4d    %8.3f%8.3f%8.3f  1.00 10.00",
                kind, number, name, alternate, number, x, y, z);
  return line;
}

// The model file of the running test.
std::string variant_path() {
  return ::testing::TempDir() + "/" +
         ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_variant.pdb";
}

std::string model_file(const std::vector<std::string>& records) {
  const std::string path = variant_path();
  testing::write_file(path, records);
  return path;
}

// The atoms the reader gives, with what it writes on the console (its log unit).
std::vector<TypedAtom> read_atoms(const std::vector<std::string>& records,
                                  AtomReadingSetup setup, std::string& log) {
  testing::open_for_reading(unit, model_file(records));
  setup.log_unit = console_output_unit;
  std::vector<TypedAtom> atoms;
  try {
    log = testing::console_text_of([&] {
      AtomRecordReader reader(unit, setup);
      TypedAtom atom;
      while (reader.next(atom)) atoms.push_back(atom);
    });
  } catch (...) {
    close_unit(unit);
    throw;
  }
  close_unit(unit);
  return atoms;
}

TEST(AtomReadingVariants, TracesUnknownAtomsAndBFactors) {
  // A trace of 1001 C-alpha records: its last atom opens the second block of 1000.
  std::vector<std::string> trace;
  for (int i = 1; i <= 1001; ++i) trace.push_back(atom_record(" CA ", i, 3.8 * i));
  trace.push_back("END");
  const std::vector<std::string> before_hetatm = {
      atom_record(" CA ", 1, 1.0), atom_record(" CA ", 2, 4.8, 0, 0, ' ', "HETATM")};
  std::string bad_b = atom_record(" N  ", 1, 1.0);
  bad_b.replace(62, 3, "?.?");
  const std::vector<std::string> unknown = {atom_record("  F ", 1, 1.0)};
  std::string log;
  AtomReadingSetup plain, rigid_body;
  rigid_body.trace_across_blocks = true;
  rigid_body.any_record_continues_trace = true;
  rigid_body.log_unknown_atoms = false;
  rigid_body.check_b_factor = false;

  EXPECT_FALSE(read_atoms(trace, plain, log)[1000].dummy_residue) << "a trace ends at a block";
  EXPECT_TRUE(read_atoms(trace, rigid_body, log)[1000].dummy_residue);
  EXPECT_FALSE(read_atoms(before_hetatm, plain, log)[0].dummy_residue);
  EXPECT_TRUE(read_atoms(before_hetatm, rigid_body, log)[0].dummy_residue);

  EXPECT_EQ(read_atoms(unknown, plain, log)[0].type, type_oxygen);
  EXPECT_EQ(log, "Warning: unknown GROUP/ATOM   in line >" + unknown[0].substr(0, 26) + "\n");
  EXPECT_EQ(read_atoms(unknown, rigid_body, log)[0].type, type_oxygen);
  EXPECT_EQ(log, "");

  EXPECT_THROW(read_atoms({bad_b}, plain, log), Failure);
  EXPECT_EQ(read_atoms({bad_b}, rigid_body, log).size(), 1u);
}

TEST(AtomReadingVariants, StopWithTheWholeRecord) {
  std::string bad_number = atom_record(" N  ", 1, 1.0);
  bad_number.replace(22, 4, "AB12");
  AtomReadingSetup setup;
  setup.stop_with_whole_record = true;
  std::string log;
  try {
    read_atoms({bad_number}, setup, log);
    ADD_FAILURE() << "no stop";
  } catch (const Failure& failure) {
    EXPECT_EQ(std::string(failure.what()),
              " Error reading string :\n" + bad_number + "\n in file " + variant_path());
  }
}

// The run of atfalmx or atfalmn on the records; the console text is kept.
struct VariantRun {
  AtomModelSummary summary;
  std::vector<double> envelope;
  AmplitudeSet a, c;
  std::string console;
};

VariantRun run(const std::vector<std::string>& records, const AtomAmplitudeRequest& request,
               Radiation radiation) {
  testing::open_for_reading(unit, model_file(records));
  VariantRun r;
  r.a = AmplitudeSet(request.lmax, static_cast<int>(request.s.size()));
  r.c = r.a;
  HydrogenMode mode;
  try {
    r.console = testing::console_text_of([&] {
      if (radiation == Radiation::xray) {
        r.summary = atfalmx(unit, console_output_unit, request, mode, r.envelope, r.a, r.c);
      } else {
        const NeutronContrast contrast{"A", {0.0}, 0.0, 0.1};
        r.summary =
            atfalmn(unit, console_output_unit, request, mode, contrast, r.envelope, r.a, r.c);
      }
    });
  } catch (...) {
    close_unit(unit);
    throw;
  }
  return r;
}

TEST(AtomPassVariants, AlternateLocationsQuietAndPointWeights) {
  cfact(MaxOrder::order50);
  agrid(6, 17);
  const std::vector<double> s = testing::s_grid(11, 0.5);
  // Two oxygens 5 Å from the centre, and a third one as alternate location B.
  const std::vector<std::string> records = {atom_record(" O  ", 1, 5.0),
                                            atom_record(" O  ", 2, -5.0),
                                            atom_record(" O  ", 3, 0.0, 5.0, 0, 'B')};
  AtomAmplitudeRequest plain;
  plain.lmax = 6;
  plain.s = s;
  AtomAmplitudeRequest variant = plain;
  variant.reading.all_alternate_locations = true;
  variant.quiet = true;

  const VariantRun two = run(records, plain, Radiation::xray);
  EXPECT_EQ(two.summary.atom_count, 2) << "location B is skipped";
  EXPECT_NE(two.console, "");
  const VariantRun three = run(records, variant, Radiation::xray);
  EXPECT_EQ(three.summary.atom_count, 3);
  EXPECT_EQ(three.console, "") << "a quiet pass writes nothing";

  // π√2·C_00(s) = Σ g(s)·sin(s r)/(s r): g = V_O (the weight of s_1 = 0) at every point by
  // default, V_O·exp(−V_O^(2/3)·s²/4π) with point weights.
  AtomAmplitudeRequest weighted = plain;
  weighted.volume_weight_per_point = true;
  const VariantRun point = run(records, weighted, Radiation::xray);
  const double v = type_volume(type_oxygen);
  for (int k = 1; k <= 11; ++k) {
    const double x = 5.0 * s[k - 1];
    const double j0 = x == 0 ? 1.0 : std::sin(x) / x;
    const double damping = std::exp(-std::pow(v, 2.0 / 3.0) * s[k - 1] * s[k - 1] / (4 * pi));
    EXPECT_NEAR(pi * std::sqrt(2.0) * two.c(1, k).real(), 2 * v * j0, 1e-5 * v)
        << "s = " << s[k - 1];
    EXPECT_NEAR(pi * std::sqrt(2.0) * point.c(1, k).real(), 2 * v * damping * j0, 1e-5 * v)
        << "s = " << s[k - 1];
  }
}

TEST(AtomPassVariants, EmptyDirectionsOfTheNeutronPass) {
  cfact(MaxOrder::order50);
  agrid(6, 17);
  const std::vector<double> s = testing::s_grid(11, 0.5);
  // Two oxygens at ±5 Å: Rg of the lengths 5 Å, largest radius 5 + r_O/2 = 5.65 Å.
  const std::vector<std::string> records = {atom_record(" O  ", 1, 5.0),
                                            atom_record(" O  ", 2, -5.0)};
  AtomAmplitudeRequest plain;
  plain.lmax = 6;
  plain.s = s;
  plain.quiet = true;
  AtomAmplitudeRequest tenth = plain;
  tenth.empty_directions = EmptyDirectionRule::tenth_of_rg;
  struct Case {
    const AtomAmplitudeRequest* request;
    double expected;
    const char* why;
  };
  const double largest = 5 + static_cast<double>(1.3f) / 2;
  for (const Case& c : {Case{&plain, 0.05 * largest, "the smaller of 0.05 Rmax and 0.1 Rg"},
                        Case{&tenth, 0.5, "0.1 Rg"}}) {
    const VariantRun r = run(records, *c.request, Radiation::neutron);
    EXPECT_NEAR(r.summary.envelope_radius, largest, 1e-12) << c.why;
    EXPECT_NEAR(r.summary.empty_radius, c.expected, 1e-9) << c.why;
    ASSERT_GT(r.summary.zero_directions, 0);
    int filled = 0;
    for (double e : r.envelope) filled += std::abs(e - c.expected) < 1e-12;
    EXPECT_EQ(filled, r.summary.zero_directions) << c.why;
  }
}

}  // namespace
}  // namespace pelmo
