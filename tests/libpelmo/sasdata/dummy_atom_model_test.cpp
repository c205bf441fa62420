// Dummy-atom models: the file round trip and plain PDB input, neighbours and graphs, the
// symmetry contact table and moves, looseness, and the incremental amplitude update against a
// full recomputation.
#include "sasdata/dummy_atom_model.hpp"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "sasdata/dummy_atom_amplitudes.hpp"
#include "sasdata/dummy_atom_contacts.hpp"
#include "sasdata/geometry.hpp"
#include "sasdata/multipole_intensity.hpp"
#include "sasdata/search_volumes.hpp"
#include "sys/failure.hpp"
#include "sys/units.hpp"

#ifdef _OPENMP
#include <omp.h>
#endif

namespace pelmo {
namespace {

struct Capture {
  std::istringstream in;
  std::ostringstream out;
  ConsoleRedirect redirect{in, out};
};

// A move list as the arrays damupd takes: the atoms, their old and their new state indices.
struct MoveArrays {
  std::vector<int> atoms, old_b, new_b;
};
MoveArrays move_arrays(const std::vector<MoveEntry>& list) {
  MoveArrays arrays;
  for (const MoveEntry& e : list) {
    arrays.atoms.push_back(e.atom);
    arrays.old_b.push_back(e.old_index);
    arrays.new_b.push_back(e.new_index);
  }
  return arrays;
}

// A model from packed points: phase list {0, 1} (solvent or particle), current index 1 + (i % 2).
DummyAtomModel two_phase_model(const std::vector<double>& xyz, double r) {
  DummyAtomModel m;
  m.resize(static_cast<int>(xyz.size() / 3));
  m.xyz = xyz;
  m.packing_radius = r;
  for (int i = 0; i < m.count; ++i) {
    m.allowed[i] = 2;
    m.phases[i] = {0, 1, 0, 0, 0};
    m.current[i] = 1 + i % 2;
  }
  return m;
}

int model_io(std::string_view action, const std::string& name, DummyAtomModel& m, int capacity,
             DummyRecordRule rule = DummyRecordRule::dummy_atoms) {
  OpenSpec spec;
  spec.status = action == "WRITE" ? FileStatus::replace : FileStatus::existing;
  EXPECT_EQ(open_unit(41, name, spec), 0);
  const int status = loadam(action, 41, capacity, m, rule);
  close_unit(41);
  return status;
}

TEST(LoaDam, FileRoundTripAndPlainPdb) {
  std::vector<double> xyz = {1.5, -2.25, 3.0, 0.0, 0.0, 0.0, -4.125, 5.5, 6.0};
  DummyAtomModel m = two_phase_model(xyz, 1.5);
  m.core[2] = 1;
  model_io("WRITE", "model.pdb", m, 10);
  std::ifstream in("model.pdb");
  std::string first;
  std::getline(in, first);
  EXPECT_EQ(first, "ATOM      1  H   ASP    1        1.500  -2.250   3.000  1.00 20.00 0 1 201");
  std::string line, tail;
  while (std::getline(in, line)) tail += line + "\n";
  // The core atom, then the closing lines before the radius caption.
  const std::string atoms_and_end =
      "ATOM      2  CA  ASP    1        0.000   0.000   0.000  1.00 20.00 0 2 201\n"
      "ATOM      3  H   ASP    1       -4.125   5.500   6.000  1.00 20.00 1 1 201\n"
      "END   \n     - - - - - - - - - - - - - - - - - - - -\n";
  EXPECT_EQ(tail.substr(0, atoms_and_end.size()), atoms_and_end);
  EXPECT_EQ(tail.find(" DAM packing radius"), atoms_and_end.size());
  DummyAtomModel back;
  {
    Capture capture;
    model_io("read", "model.pdb", back, 10);
    EXPECT_EQ(capture.out.str(), "");
  }
  EXPECT_EQ(back.count, 3);
  EXPECT_EQ(back.xyz, m.xyz);
  EXPECT_EQ(back.core, m.core);
  EXPECT_EQ(back.current, m.current);
  EXPECT_EQ(back.allowed, m.allowed);
  EXPECT_EQ(back.phases, m.phases);
  EXPECT_EQ(back.packing_radius, 1.5);
  EXPECT_NEAR(back.centre[0], (1.5 - 4.125) / 3, 1e-15);
  // A plain PDB file: one phase each, so it writes back; no radius line warns.
  std::ofstream("plain.pdb") << "ATOM      1  CA  ALA A   1       1.000   2.000   3.000\n"
                                "ATOM      2  CA  ALA A   2       2.000   2.000   3.000\n";
  DummyAtomModel plain;
  {
    Capture capture;
    model_io("READ", "plain.pdb", plain, 10);
    EXPECT_EQ(capture.out.str(), " LOADAM --W- : rAtom not assigned\n");
  }
  EXPECT_EQ(plain.count, 2);
  EXPECT_EQ(plain.code(1), 1);
  EXPECT_EQ(plain.core[0], 1);
  model_io("WRITE", "plain_back.pdb", plain, 10);
  DummyAtomModel again;
  {
    Capture capture;
    model_io("READ", "plain_back.pdb", again, 1);
    EXPECT_EQ(capture.out.str(),
              " LOADAM -W- Too many atoms, input truncated\n LOADAM --W- : rAtom not assigned\n");
  }
  EXPECT_EQ(again.count, 1);
  Capture capture;
  EXPECT_EQ(model_io("DELETE", "model.pdb", back, 10), dam_wrong_action);
  EXPECT_EQ(capture.out.str(), " LOADAM ---E- called with wrong action.\n");
}

// The dummy-residue rule: only CA records (ATOM or HETATM), blank flag fields as 0 and no
// digits, flags and digits as they stand, its header lines and its truncation text.
TEST(LoaDam, DummyResidueRule) {
  std::ofstream("residues.pdb")
      << " DAM packing radius ..................................... : 1.900\n"
         "ATOM      1  N   ALA A   1       9.000   9.000   9.000\n"
         "ATOM      2  CA  ALA A   1       1.000   2.000   3.000\n"
         "HETATM    3  CA  ASP    1       -1.000   0.500   0.000  1.00 20.00 1 2 201\n"
         "ATOM      4  H   WAT    1        5.000   5.000   5.000  1.00 20.00 0 1 201\n"
         "ATOM      5  CA  ASP    2        0.000   0.000   0.000  1.00 20.00 0 7 3905\n";
  DummyAtomModel m;
  {
    Capture capture;
    model_io("READ", "residues.pdb", m, 10, DummyRecordRule::dummy_residues);
    EXPECT_EQ(capture.out.str(), "");
  }
  ASSERT_EQ(m.count, 3);
  EXPECT_EQ(m.xyz[0], 1.0);
  EXPECT_EQ(m.core, (std::vector<int>{0, 1, 0}));
  EXPECT_EQ(m.current, (std::vector<int>{0, 2, 7}));
  EXPECT_EQ(m.allowed, (std::vector<int>{0, 2, 3}));
  EXPECT_EQ(m.phases[1][1], 1);
  EXPECT_EQ(m.phases[2][1], 0);
  EXPECT_EQ(m.phases[2][2], 5);
  EXPECT_EQ(m.packing_radius, 1.9);
  Capture capture;
  model_io("READ", "residues.pdb", m, 2, DummyRecordRule::dummy_residues);
  EXPECT_EQ(capture.out.str(), " LOADAM -W- : too many atoms, input truncated\n");
  EXPECT_EQ(m.count, 2);
  std::ofstream("bad.pdb") << "ATOM      2  CA  ALA A   1       1.000   x.000   3.000\n";
  EXPECT_THROW(model_io("READ", "bad.pdb", m, 10, DummyRecordRule::dummy_residues), Failure);
}

TEST(LoaDam, PhaseFieldsThatNameNoPhaseStop) {
  // A current index 0 with a list, an index past the list, or a code above 4 would name no
  // phase (and no atom name on writing): the line is refused as unreadable.
  const std::string head = "ATOM      1  H   ASP    1        1.500  -2.250   3.000  1.00 20.00";
  for (const char* fields : {" 0 0 201", " 0 3 201", " 0 1 171"}) {
    std::ofstream("odd.pdb") << head << fields << "\n";
    DummyAtomModel m;
    try {
      model_io("READ", "odd.pdb", m, 10);
      ADD_FAILURE() << "no stop for" << fields;
    } catch (const Failure& f) {
      EXPECT_EQ(std::string(f.what()),
                "\n LOADAM: Error reading string :\n\n " + head.substr(0, 54) + "\n\n")
          << fields;
    }
    close_unit(41);
  }
}

TEST(LoaDam, WhatCannotBeWrittenOrReadBackStops) {
  // Coordinates outside F8.3 were written as "********" with status 0, and the file then
  // stopped its own reader: refused before the first record.
  for (const double bad : {10000.0, -1000.0, std::nan(""), HUGE_VAL}) {
    DummyAtomModel m = two_phase_model({1, 2, 3, 4, bad, 6}, 1.5);
    try {
      model_io("WRITE", "far.pdb", m, 10);
      ADD_FAILURE() << "no stop for " << bad;
    } catch (const Failure& f) {
      EXPECT_EQ(std::string(f.what()),
                " LOADAM ---E- Coordinates of atom 2 do not fit the model file.");
    }
    close_unit(41);
    std::ifstream in("far.pdb");
    EXPECT_EQ(in.peek(), std::ifstream::traits_type::eof()) << bad;
  }
  // The widest values that fit are written and read back.
  DummyAtomModel m = two_phase_model({9999.999, -999.999, 0.0}, 1.5);
  model_io("WRITE", "edge.pdb", m, 10);
  DummyAtomModel back;
  model_io("READ", "edge.pdb", back, 10);
  EXPECT_EQ(back.xyz, m.xyz);
  // A full disk stops the write instead of reporting success.
  m = two_phase_model({1, 2, 3}, 1.5);
  EXPECT_THROW(model_io("WRITE", "/dev/full", m, 10), Failure);
  close_unit(41);
  // Non-finite coordinates are refused at reading.
  const std::string nan_line = "ATOM      1  H   ASP    1          nan  -2.250   3.000  1.00 20.00";
  std::ofstream("nan.pdb") << nan_line << "\n";
  try {
    model_io("READ", "nan.pdb", back, 10);
    ADD_FAILURE() << "no stop for nan";
  } catch (const Failure& f) {
    EXPECT_EQ(std::string(f.what()),
              "\n LOADAM: Error reading (X,Y,Z) in string:\n\n " + nan_line.substr(0, 54) +
                  "\n\n Error: nan.pdb: line 1: x nan is not a finite number");
  }
  close_unit(41);
}

TEST(DummyContacts, NeighboursGraphsAndLooseness) {
  // A simple cubic 3 × 3 × 3 block of pitch 1 and a far single atom.
  std::vector<double> xyz;
  for (int i = 0; i < 27; ++i)
    xyz.insert(xyz.end(), {double(i % 3), double(i / 3 % 3), double(i / 9)});
  xyz.insert(xyz.end(), {10, 10, 10});
  DummyAtomModel m = two_phase_model(xyz, 0.5);
  for (int i = 0; i < m.count; ++i) m.current[i] = 2;
  NeighbourTable table;
  nbrcount(m.count, m.xyz, 1.0, table);
  EXPECT_EQ(table.count[13], 0);  // distance exactly 1 is not a neighbour
  nbrcount(m.count, m.xyz, 1.5, table);
  EXPECT_EQ(table.count[13], 18);  // 6 faces and 12 edges, below 1.5
  nbrcount(m.count, m.xyz, 2.0, table);
  EXPECT_EQ(table.count[13], 20);  // capped; never itself
  for (int j = 0; j < 20; ++j) EXPECT_NE(table.list[13][j], 14);
  std::vector<int> label;
  double fragmentation = -1;
  EXPECT_EQ(damgra(m.count, table, m, -1, label, fragmentation), 2);
  EXPECT_NEAR(fragmentation, std::log(28.0 / 27.0), 1e-15);
  EXPECT_EQ(label[27], 2);
  for (int i = 0; i < m.count; ++i) m.current[i] = 1;
  EXPECT_EQ(damgra(m.count, table, m, -1, label, fragmentation), 0);
  EXPECT_EQ(fragmentation, 0.0);
  // Looseness: 12 like neighbours give 0, none gives 1 − e^(−6).
  for (int i = 0; i < m.count; ++i) m.current[i] = 2;
  table.count[13] = 12;  // the first 12 of its neighbours
  std::vector<double> loose;
  int count = 0;
  damloose(table, m, loose, count);
  EXPECT_EQ(count, 28);
  EXPECT_NEAR(loose[13], 0.0, 1e-7);
  EXPECT_NEAR(loose[27], 1 - std::exp(-6.0), 1e-7);
  std::vector<int> mark;
  EXPECT_GE(nbrmark(table, m, mark), 1);
  EXPECT_EQ(mark[13], 1);
  EXPECT_EQ(mark[27], 0);
}

TEST(DummyContacts, SymmetryTableAndMoves) {
  double big_r = 6.0;
  int n = 0;
  std::vector<double> xyz;
  ASSERT_EQ(damsph(big_r, 1.0, n, 5000, xyz), 0);
  std::string symbol = "P4  ";
  MateTable mates;
  smmtrzer(symbol, 1.0, n, xyz, 5000, mates);
  DummyAtomModel m = two_phase_model(xyz, 1.0);
  for (int i = 0; i < m.count; ++i) m.current[i] = 1;
  MateTable found;
  damsym(symbol, 1.0, n, m.xyz, found);
  EXPECT_EQ(symbol, "P4  ");
  EXPECT_EQ(found, mates);
  std::vector<int> w;
  damsymw(symbol, found, n, w);
  for (int i = 0; i < n; ++i) {
    const bool on_axis = std::fabs(m.xyz[3 * i]) < 1e-9 && std::fabs(m.xyz[3 * i + 1]) < 1e-9;
    EXPECT_EQ(w[i], on_axis ? 1 : 4);
  }
  int flag = -1;
  damchk(n, m.core, m.current, found, flag);
  EXPECT_EQ(flag, 1);
  m.core[0] = 1;  // a core atom is never picked; one-phase atoms neither
  for (int i = 1; i < 10; ++i) m.allowed[i] = 1;
  std::int32_t state = -7;
  for (int trial = 0; trial < 200; ++trial) {
    std::vector<MoveEntry> list;
    const int length = dammove(m, 3, list, state, found);
    std::set<int> atoms;
    for (int e = 0; e < length; ++e) atoms.insert(list[e].atom);
    EXPECT_EQ(static_cast<int>(atoms.size()), length);  // no atom twice: orbits kept apart
    for (int p = 0; p < 3; ++p) {
      EXPECT_NE(list[p].atom, 1);
      EXPECT_GT(list[p].atom, 10);
      EXPECT_EQ(list[p].new_index, 3 - list[p].old_index);  // the other of two phases
    }
  }
  // Nothing to move: all atoms fixed; the draws end instead of looping for ever.
  for (int i = 0; i < m.count; ++i) m.core[i] = 1;
  std::vector<MoveEntry> list;
  EXPECT_EQ(dammove(m, 2, list, state, found), 0);
  // One free atom cannot make a move of two: no move at all rather than a list whose first two
  // entries are not the picked atoms that damupd reads.
  m.core[20] = 0;
  EXPECT_EQ(dammove(m, 2, list, state, found), 0);
  EXPECT_TRUE(list.empty());
}

// Amplitudes and intensities of a model from scratch.
struct Amplitudes {
  std::vector<double> polar;
  BesselTable bessel;
  PhaseAmplitudes result;
};

void compute_polar(const DummyAtomModel& m, std::vector<double>& polar) {
  polar.resize(3 * m.count);
  for (int i = 0; i < m.count; ++i) {
    double theta;
    car2sph(&m.xyz[3 * i], polar[3 * i], theta, polar[3 * i + 2]);
    polar[3 * i + 1] = std::cos(theta);
  }
}

TEST(DamUpd, EqualsFullRecomputation) {
  cfact(MaxOrder::order20);
  struct Row {
    const char* symbol;
    int phases;
  };
  for (Row r : {Row{"P1  ", 1}, {"P1  ", 2}, {"P3  ", 2}, {"P22 ", 1}}) {
    double big_r = 8.0;
    int n = 0;
    std::vector<double> xyz;
    damsph(big_r, 1.0, n, 10000, xyz);
    MateTable mates;
    smmtrzer(r.symbol, 1.0, n, xyz, 10000, mates);
    DummyAtomModel m = two_phase_model(xyz, 1.0);
    for (int i = 0; i < n; ++i) {
      m.allowed[i] = r.phases + 1;
      m.phases[i] = {0, 1, 2, 0, 0};
      m.current[i] = 1;
    }
    std::string symbol = r.symbol;
    damsym(symbol, 1.0, n, m.xyz, mates);
    std::vector<int> w;
    damsymw(symbol, mates, n, w);
    std::vector<double> s;
    for (int k = 0; k < 20; ++k) s.push_back(0.01 + 0.02 * k);
    std::vector<double> polar;
    compute_polar(m, polar);
    BesselTable bessel;
    numaux2(10.0, s.data(), 20, 15, bessel);
    PhaseAmplitudes running;
    const int a =
        damalm(n, r.phases, polar, m.phases, m.current, 1.0, 15, s, 20, bessel, running, symbol);
    std::int32_t state = -11;
    for (int step = 0; step < 30; ++step) {
      std::vector<MoveEntry> list;
      const int length = dammove(m, 2, list, state, mates);
      const auto [atoms, old_b, new_b] = move_arrays(list);
      // The same move as columns alone, summed from the current sets into columns that hold
      // rubbish where the move changes them, and as sets alone: equal to the update in place,
      // to the last bit.
      std::vector<std::vector<double>> columns = running.intensity;
      for (int e = 0; e < std::min(2, length); ++e) {
        const PhaseList& codes = m.phases[list[e].atom - 1];
        for (int phase : {codes[list[e].old_index - 1], codes[list[e].new_index - 1]}) {
          for (int q = 1; q <= r.phases && phase != 0; ++q) {
            columns[indxij(std::max(phase, q), std::min(phase, q)) - 1].assign(20, 1e30);
          }
        }
      }
      damupd_columns(running, r.phases, polar, m.phases, 2, atoms, old_b, new_b, 1.0, 15, s, 20,
                     bessel, columns, symbol, a, w);
      PhaseAmplitudes sets = running;
      damupd_sets(r.phases, polar, m.phases, 2, atoms, old_b, new_b, 1.0, 15, s, 20, bessel, sets,
                  symbol, a, w);
      EXPECT_EQ(sets.intensity, running.intensity) << "columns left as they were";
      damupd(r.phases, polar, m.phases, 2, atoms, old_b, new_b, 1.0, 15, s, 20, bessel, running,
             symbol, a, w);
      EXPECT_EQ(columns, running.intensity) << r.symbol;
      for (int p = 0; p < r.phases; ++p) {
        for (int k = 1; k <= 20; ++k) {
          for (int j = 0; j < running.amplitude[p].stride(); ++j) {
            ASSERT_EQ(sets.amplitude[p].point(k)[j], running.amplitude[p].point(k)[j])
                << r.symbol << " phase " << p + 1 << " point " << k << " index " << j;
          }
        }
      }
      for (int e = 0; e < length; ++e) m.current[list[e].atom - 1] = list[e].new_index;
    }
    // An empty move list (no move was possible) changes nothing, whatever m is passed.
    const std::vector<double> before = running.intensity[0];
    const std::vector<int> none;
    damupd(r.phases, polar, m.phases, 2, none, none, none, 1.0, 15, s, 20, bessel, running,
           symbol, a, w);
    EXPECT_EQ(running.intensity[0], before);
    PhaseAmplitudes fresh;
    damalm(n, r.phases, polar, m.phases, m.current, 1.0, 15, s, 20, bessel, fresh, symbol);
    for (std::size_t c = 0; c < fresh.intensity.size(); ++c) {
      for (int k = 0; k < 20; ++k) {
        EXPECT_NEAR(running.intensity[c][k], fresh.intensity[c][k],
                    1e-9 * std::fabs(fresh.intensity[0][0]) + 1e-9)
            << r.symbol << " " << c << " " << k;
      }
    }
  }
  cfact(MaxOrder::order50);
}

// Moves of one atom (as the annealing programs make them), summed with their rows in one pass:
// every column has the bits that intsum and cross give from the sets after the move, the sets
// those of damupd_sets, also when written apart from the current ones into a stale copy,
// whether the move joins, leaves or changes a phase; orders whose rows
// fill whole runs of eight values (14, 15) and one that leaves a tail (10).
TEST(DamUpd, OneAtomMovesHaveTheBitsOfFreshSums) {
  cfact(MaxOrder::order20);
  struct Row {
    const char* symbol;
    int phases;
    int order;
  };
  for (Row r :
       {Row{"P1  ", 1, 15}, {"P1  ", 2, 14}, {"P1  ", 2, 10}, {"P3  ", 2, 15}, {"P1  ", 3, 15}}) {
    double big_r = 8.0;
    int n = 0;
    std::vector<double> xyz;
    damsph(big_r, 1.0, n, 10000, xyz);
    MateTable mates;
    smmtrzer(r.symbol, 1.0, n, xyz, 10000, mates);
    DummyAtomModel m = two_phase_model(xyz, 1.0);
    for (int i = 0; i < n; ++i) {
      m.allowed[i] = r.phases + 1;
      m.phases[i] = {0, 1, 2, 3, 0};
      m.current[i] = 1 + i % (r.phases + 1);
    }
    std::string symbol = r.symbol;
    damsym(symbol, 1.0, n, m.xyz, mates);
    std::vector<int> w;
    damsymw(symbol, mates, n, w);
    std::vector<double> s;
    for (int k = 0; k < 20; ++k) s.push_back(0.01 + 0.02 * k);
    std::vector<double> polar;
    compute_polar(m, polar);
    BesselTable bessel;
    numaux2(10.0, s.data(), 20, r.order, bessel);
    PhaseAmplitudes running;
    const int a = damalm(n, r.phases, polar, m.phases, m.current, 1.0, r.order, s, 20, bessel,
                         running, symbol);
    std::int32_t state = -7;
    int moved = 0;
    PhaseAmplitudes into;  // written apart from its source, empty at first, then left stale
    for (int step = 0; step < 40; ++step) {
      std::vector<MoveEntry> list;
      const int length = dammove(m, 1, list, state, mates);
      const auto [atoms, old_b, new_b] = move_arrays(list);
      std::vector<std::vector<double>> columns = running.intensity;
      damupd_columns(running, r.phases, polar, m.phases, 1, atoms, old_b, new_b, 1.0, r.order, s,
                     20, bessel, columns, symbol, a, w);
      PhaseAmplitudes sets = running;
      damupd_sets(r.phases, polar, m.phases, 1, atoms, old_b, new_b, 1.0, r.order, s, 20, bessel,
                  sets, symbol, a, w);
      std::vector<std::vector<double>> fresh = columns;
      for (int p = 1; p <= r.phases; ++p) {
        for (int q = 1; q <= p; ++q) {
          std::vector<double>& column = fresh[indxij(p, q) - 1];
          if (p == q) {
            intsum(sets.amplitude[p - 1], 0, r.order, 20, column);
          } else {
            cross(sets.amplitude[p - 1], sets.amplitude[q - 1], 0, r.order, 20, column);
          }
        }
      }
      ASSERT_EQ(columns, fresh) << r.symbol << r.phases << " L = " << r.order << " step " << step;
      if (step % 2 == 1) {
        for (AmplitudeSet& set : into.amplitude) set.clear();
        for (std::vector<double>& column : into.intensity) column.assign(column.size(), 1e30);
      }
      damupd_into(running, r.phases, polar, m.phases, 1, atoms, old_b, new_b, 1.0, r.order, s, 20,
                  bessel, into, symbol, a, w);
      ASSERT_EQ(into.intensity, fresh) << r.symbol << r.phases << " step " << step;
      for (int p = 0; p < r.phases; ++p) {
        for (int k = 1; k <= 20; ++k) {
          for (int j = 0; j < sets.amplitude[p].stride(); ++j) {
            ASSERT_EQ(into.amplitude[p].point(k)[j], sets.amplitude[p].point(k)[j])
                << r.symbol << " phase " << p + 1 << " point " << k << " index " << j;
          }
        }
      }
      damupd(r.phases, polar, m.phases, 1, atoms, old_b, new_b, 1.0, r.order, s, 20, bessel,
             running, symbol, a, w);
      ASSERT_EQ(running.intensity, fresh) << r.symbol << r.phases << " step " << step;
      for (int p = 0; p < r.phases; ++p) {
        for (int k = 1; k <= 20; ++k) {
          for (int j = 0; j < running.amplitude[p].stride(); ++j) {
            ASSERT_EQ(sets.amplitude[p].point(k)[j], running.amplitude[p].point(k)[j])
                << r.symbol << " phase " << p + 1 << " point " << k << " index " << j;
          }
        }
      }
      for (int e = 0; e < length; ++e) m.current[list[e].atom - 1] = list[e].new_index;
      moved += length > 0;
    }
    EXPECT_GT(moved, 30) << r.symbol << r.phases;
  }
  cfact(MaxOrder::order50);
}

// One-atom moves on sets large enough to share their knots among threads (256 knots, order
// 14, two and three phases): the columns of rejected and accepted trials, and the sets after a
// run of accepted moves, are bit for bit those of one thread on teams of four and of three
// (blocks of unequal length, which the timings of the moves shift as the run goes on), with or
// without a job and a follow-up of the columns; the columns are also those of intsum and cross
// on the sets after the move.
TEST(DamUpd, KnotTeamsGiveTheBitsOfOneThread) {
#ifdef _OPENMP
  const int before = omp_get_max_threads();
  omp_set_num_threads(4);
#endif
  constexpr std::array<int, 3> teams{1, 4, 3};
  cfact(MaxOrder::order20);
  const int order = 14, npts = 256;
  double big_r = 6.0;
  int n = 0;
  std::vector<double> xyz;
  damsph(big_r, 1.0, n, 10000, xyz);
  std::vector<double> s;
  for (int k = 0; k < npts; ++k) s.push_back(0.002 * (k + 1));
  BesselTable bessel;
  numaux2(big_r, s.data(), npts, order, bessel);
  for (int phases : {2, 3}) {
    DummyAtomModel m = two_phase_model(xyz, 1.0);
    for (int i = 0; i < n; ++i) {
      m.allowed[i] = phases + 1;
      m.phases[i] = {0, 1, 2, 3, 0};
      m.current[i] = 1 + i % (phases + 1);
    }
    std::string symbol = "P1  ";
    MateTable mates;
    smmtrzer(symbol, 1.0, n, m.xyz, 10000, mates);
    const std::vector<int> w(n, 1);
    std::vector<double> polar;
    compute_polar(m, polar);
    // Runs of the same moves on each team.
    std::array<PhaseAmplitudes, teams.size()> running;
    std::array<std::vector<std::vector<double>>, teams.size()> trials;
    int a = 1;
    for (std::size_t t = 0; t < teams.size(); ++t) {
      a = damalm(n, phases, polar, m.phases, m.current, 1.0, order, s, npts, bessel, running[t],
                 symbol);
    }
    DummyAtomModel moved = m;
    std::int32_t state = -5;
    for (int step = 0; step < 40; ++step) {
      std::vector<MoveEntry> list;
      const int length = dammove(moved, 1, list, state, mates);
      const auto [atoms, old_b, new_b] = move_arrays(list);
      for (std::size_t t = 0; t < teams.size(); ++t) {
        set_knot_team(teams[t]);
        trials[t] = running[t].intensity;
        if (step % 2 == 0) {
          damupd_columns(running[t], phases, polar, moved.phases, 1, atoms, old_b, new_b, 1.0,
                         order, s, npts, bessel, trials[t], symbol, a, w);
        } else {
          // With a job and a follow-up: every knot's block is followed up once on its thread,
          // the job's part once after the job, and every part only once all the knots and the
          // job's part are.
          std::vector<int> followed(npts, 0);
          std::atomic<int> knots_followed{0}, parts_run{0}, parts_early{0}, parts_of{0};
          std::atomic<int> with_job_runs{0}, with_job_early{0};
          std::atomic<bool> job_done{false};
          ColumnFollowUp follow_up;
          follow_up.by_knots = [&](int first, int last) {
            for (int k = first; k < last; ++k) ++followed[k - 1];
            knots_followed += last - first;
          };
          follow_up.with_job = [&] {
            if (!job_done) ++with_job_early;
            ++with_job_runs;
          };
          follow_up.by_parts = [&](int, int parts) {
            if (knots_followed.load() != npts || with_job_runs.load() != 1) ++parts_early;
            ++parts_run;
            parts_of = parts;
          };
          damupd_columns(running[t], phases, polar, moved.phases, 1, atoms, old_b, new_b, 1.0,
                         order, s, npts, bessel, trials[t], symbol, a, w,
                         [&job_done] { job_done = true; }, follow_up);
          EXPECT_TRUE(job_done);
          EXPECT_EQ(with_job_runs.load(), 1) << "team " << teams[t];
          EXPECT_EQ(with_job_early.load(), 0) << "team " << teams[t];
          EXPECT_EQ(followed, std::vector<int>(npts, 1)) << "team " << teams[t];
          EXPECT_EQ(parts_early.load(), 0) << "team " << teams[t];
          EXPECT_EQ(parts_run.load(), parts_of.load()) << "team " << teams[t];
        }
        // Every other trial is accepted.
        if (step % 2 == 0) {
          damupd_sets(phases, polar, moved.phases, 1, atoms, old_b, new_b, 1.0, order, s, npts,
                      bessel, running[t], symbol, a, w);
          running[t].intensity = trials[t];
        }
      }
      ASSERT_EQ(trials[1], trials[0]) << phases << " phases, step " << step;
      ASSERT_EQ(trials[2], trials[0]) << phases << " phases, step " << step;
      if (step % 2 != 0) continue;
      for (int e = 0; e < length; ++e) moved.current[list[e].atom - 1] = list[e].new_index;
      std::vector<std::vector<double>> fresh = trials[0];
      for (int p = 1; p <= phases; ++p) {
        for (int q = 1; q <= p; ++q) {
          std::vector<double>& column = fresh[indxij(p, q) - 1];
          if (p == q) {
            intsum(running[0].amplitude[p - 1], 0, order, npts, column);
          } else {
            cross(running[0].amplitude[p - 1], running[0].amplitude[q - 1], 0, order, npts, column);
          }
        }
      }
      ASSERT_EQ(trials[0], fresh) << phases << " phases, step " << step;
    }
    for (int p = 0; p < phases; ++p) {
      for (int k = 1; k <= npts; ++k) {
        for (int j = 0; j < running[0].amplitude[p].stride(); ++j) {
          for (std::size_t t = 1; t < teams.size(); ++t) {
            ASSERT_EQ(running[t].amplitude[p].point(k)[j], running[0].amplitude[p].point(k)[j])
                << phases << " phases, team " << teams[t] << ": phase " << p + 1 << " point " << k
                << " index " << j;
          }
        }
      }
    }
  }
  set_knot_team(0);
#ifdef _OPENMP
  omp_set_num_threads(before);
#endif
  cfact(MaxOrder::order50);
}

TEST(DamAlm, SymmetricSelectionEqualsTheWholeModel) {
  // A model closed under its group has the same amplitudes whether the symmetric selection of
  // m (multiples of a, halves for a dihedral group) is used or every atom counted under P1.
  cfact(MaxOrder::order20);
  for (const char* group : {"P3  ", "P4  ", "P22 ", "P32 "}) {
    double big_r = 6.0;
    int n = 0;
    std::vector<double> xyz;
    damsph(big_r, 1.0, n, 10000, xyz);
    // Drop the atoms of one octant side, then close the set again under the group.
    std::vector<double> part;
    for (int i = 0; i < n; ++i) {
      if (xyz[3 * i] + 0.3 * xyz[3 * i + 1] + 0.2 * xyz[3 * i + 2] < 2.5) {
        part.insert(part.end(), &xyz[3 * i], &xyz[3 * i] + 3);
      }
    }
    n = static_cast<int>(part.size() / 3);
    MateTable mates;
    {
      Capture capture;
      smmtrzer(group, 1.0, n, part, 10000, mates);
    }
    DummyAtomModel m = two_phase_model(part, 1.0);
    for (int i = 0; i < n; ++i) m.current[i] = 2;
    std::vector<double> s;
    for (int k = 0; k < 10; ++k) s.push_back(0.02 + 0.04 * k);
    std::vector<double> polar;
    compute_polar(m, polar);
    BesselTable bessel;
    numaux2(8.0, s.data(), 10, 12, bessel);
    PhaseAmplitudes symmetric, whole;
    std::string symbol = group, plain = "P1  ";
    damalm(n, 1, polar, m.phases, m.current, 1.0, 12, s, 10, bessel, symmetric, symbol);
    damalm(n, 1, polar, m.phases, m.current, 1.0, 12, s, 10, bessel, whole, plain);
    for (int k = 0; k < 10; ++k) {
      EXPECT_NEAR(symmetric.intensity[0][k], whole.intensity[0][k], 1e-10 * whole.intensity[0][0])
          << group << " " << k;
    }
  }
  cfact(MaxOrder::order50);
}

}  // namespace
}  // namespace pelmo
