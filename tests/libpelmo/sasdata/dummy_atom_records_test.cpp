// The dummy-atom ATOM record, the report lines, and the random start of a symmetric model.
#include "sasdata/dummy_atom_records.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "num/metropolis.hpp"
#include "sys/failure.hpp"
#include "sys/format.hpp"

namespace pelmo {
namespace {

DummyAtomModel two_state_model(int n) {
  DummyAtomModel m;
  m.resize(n);
  for (int i = 0; i < n; ++i) {
    m.xyz[3 * i] = 1.5 * i;
    m.xyz[3 * i + 1] = -2.25;
    m.xyz[3 * i + 2] = 10.0;
    m.allowed[i] = 2;
    m.phases[i] = {0, 1, 0, 0, 0};
    m.current[i] = 1;
  }
  return m;
}

TEST(DummyAtomRecords, RecordColumns) {
  DummyAtomModel m = two_state_model(12);
  m.core[9] = 1;
  m.current[9] = 2;
  struct Case {
    int atom, serial;
    const char* record;
    const char* source;
  };
  // The x column follows from the index: 1.5 · 8 = 12.000 and 1.5 · 9 = 13.500. The tail holds the
  // core flag, the current state, then 2 allowed phases followed by the phases 0 and 1.
  const Case cases[] = {
      {8, 9, "ATOM      9  CA  ASP    1       12.000  -2.250  10.000  1.00 20.00 0 1 201",
       "serial 9 in residue 1; a free solvent atom: 0, 1, 201"},
      {9, 10, "ATOM     10  CA  ASP    2       13.500  -2.250  10.000  1.00 20.00 1 2 201",
       "serial 10 in residue 2; a core particle atom: 1, 2, 201"},
  };
  for (const Case& c : cases) {
    const std::string record = dummy_atom_record(m, c.atom, c.serial, "CA");
    EXPECT_EQ(record, c.record) << c.source;
    EXPECT_EQ(record.size(), 74u) << "ends after the last phase digit";
  }
}

// Exponent fields put the mantissa below one, so 0.001 reads 0.100E-02 and 2.5e-7 reads 0.250E-06.
TEST(DummyAtomRecords, ReportLines) {
  EXPECT_EQ(format_text(annealing_step_format, {3, 0.001, 120, 45678, 1.5, 0.25}),
            " j:   3 T: 0.100E-02 Suc:   120 Eva:    45678 CPU:  0.150E+01 SqF: 0.2500");
  EXPECT_EQ(format_text(annealing_factor_format, {0.0123, 0.05, 0.0, 0.6, 2.5e-7}),
            "  Rf: 0.01230 Los:0.0500 Dis:0.0000 Per:  0.6000 Sca: 0.250E-06");
}

TEST(DummyAtomRecords, RandomStartSharesStatesWithMates) {
  // Atoms 1–3 form one orbit, 4–6 another; atom 7 is a core atom that passes its state on.
  DummyAtomModel m = two_state_model(9);
  const int slots = 3;
  // One row of slots per atom, holding 1-based atom numbers; 0 marks an unused slot, as the third
  // one stays here.
  std::vector<int> mates(9 * slots, 0);
  auto orbit = [&](int a, int b, int c) {
    mates[(a - 1) * slots] = b, mates[(a - 1) * slots + 1] = c;
    mates[(b - 1) * slots] = c, mates[(b - 1) * slots + 1] = a;
    mates[(c - 1) * slots] = a, mates[(c - 1) * slots + 1] = b;
  };
  orbit(1, 2, 3);
  orbit(4, 5, 6);
  orbit(7, 8, 9);
  m.core[6] = 1;
  m.current[6] = 2;
  // Declared outside the loop so that each trial goes on with the sequence instead of repeating
  // the first draw.
  std::int32_t state = -5;
  int particle = 0;
  for (int trial = 0; trial < 50; ++trial) {
    damrnd(m, mates, slots, state);
    EXPECT_EQ(m.current[0], m.current[1]);
    EXPECT_EQ(m.current[0], m.current[2]);
    EXPECT_EQ(m.current[3], m.current[5]);
    EXPECT_EQ(m.current[6], 2) << "a core atom keeps its state";
    EXPECT_EQ(m.current[8], 2) << "and passes it to its mates";
    particle += m.current[0] == 2;
  }
  // An even draw gives about 25 of 50 with a spread of 3.5, so these bounds lie some four spreads
  // away.
  EXPECT_GT(particle, 10);
  EXPECT_LT(particle, 40);
}

TEST(DummyAtomRecords, RandomStartTakesAtMost50000Atoms) {
  struct Case {
    int atoms;
    bool stops;
  };
  for (const Case c : {Case{50000, false}, Case{50001, true}}) {
    DummyAtomModel m = two_state_model(c.atoms);
    const std::vector<int> mates(c.atoms, 0);
    std::int32_t state = -9;
    try {
      damrnd(m, mates, 1, state);
      EXPECT_FALSE(c.stops) << c.atoms;
      // An even draw would give about 25000 particle atoms, well above the bound of 16666.
      EXPECT_GT(std::count(m.current.begin(), m.current.end(), 2), c.atoms / 3);
    } catch (const Failure& f) {
      EXPECT_TRUE(c.stops) << c.atoms;
      EXPECT_EQ(std::string(f.what()),
                " DAMRND ---E- Working number of atoms [     50001 ] exceeds dimensioned\n"
                "              value [     50000 ].\n FATAL ERROR");
      EXPECT_EQ(std::count(m.current.begin(), m.current.end(), 1), c.atoms) << "nothing drawn";
    }
  }
}

TEST(Metropolis, AcceptanceRule) {
  std::int32_t state = -3;
  EXPECT_TRUE(metropolis_accepts(-1.0, 0.0, 0.0, state)) << "downhill always";
  // Copied because a draw would change the generator state, which makes an unwanted draw visible.
  const std::int32_t before = state;
  EXPECT_TRUE(metropolis_accepts(-1e-9, 1.0, 0.0, state));
  EXPECT_EQ(state, before) << "downhill draws nothing";
  for (int i = 0; i < 100; ++i) EXPECT_TRUE(metropolis_accepts(0.0, 1.0, 0.0, state));
  // A huge step is capped, never underflows to a NaN, and is rejected.
  for (int i = 0; i < 100; ++i) EXPECT_FALSE(metropolis_accepts(1e300, 1e-300, 0.0, state));
  // Zero temperature with the floor √ρ: uphill practically never taken.
  EXPECT_FALSE(metropolis_accepts(1e-6, 0.0, 1.5e-154, state));
  int accepted = 0;
  for (int i = 0; i < 20000; ++i) accepted += metropolis_accepts(1.0, 1.0, 0.0, state);
  // The expected share is 0.368 with a spread of about 0.0034 over 20000 draws, so the tolerance
  // is near three spreads.
  EXPECT_NEAR(accepted / 20000.0, std::exp(-1.0), 0.01) << "e^(−Δ/T)";
}

}  // namespace
}  // namespace pelmo
