// Dummy-atom models: beads of one packing radius, each with a core index and a list of allowed
// phase codes (0 solvent, 1..4 particle phases) with the index of the current one; their
// PDB-like file (phase fields in columns 67–77) and the model's centre and radius.
#pragma once

#include <array>
#include <string_view>
#include <vector>

#include "sasdata/dummy_atom_amplitudes.hpp"  // for PhaseList

namespace pelmo {

// Atom names of the phase codes 0..4 in the model file.
inline constexpr std::array<const char*, 5> phase_names = {"H ", "CA", "S ", "N ", "P "};

// A dummy-atom model; indices of atoms and of phase lists count from 1 where the suite's
// routines store them (B, list indices), the vectors from 0.
struct DummyAtomModel {
  int count = 0;
  std::vector<double> xyz;        // 3 per atom, Å
  std::vector<int> core;          // K: 0 free, > 0 fixed
  std::vector<int> current;       // B: 1-based index into the phase list
  std::vector<int> allowed;       // C: length of the phase list, at most 5
  std::vector<PhaseList> phases;  // D: the allowed phase codes
  double packing_radius = 0.0;    // Å
  std::array<double, 3> centre{};
  double max_radius = 0.0;  // largest distance from the centre, Å

  // The current phase code D(B(i), i) of atom i (0-based).
  int code(int i) const { return phases[i][current[i] - 1]; }
  // Room for n atoms, all zero.
  void resize(int n);
};

// Statuses of loadam besides reading and writing: an action other than "READ" or "WRITE".
inline constexpr int dam_wrong_action = -1;

// What loadam reads from a file: every ATOM or HETATM record as a dummy atom, or only the CA
// records as dummy residues (the reconstruction programs' rule: blank flag and digit fields
// give fixed flag 0, graph flag 0 and no digits; its own header lines and message texts).
enum class DummyRecordRule { dummy_atoms, dummy_residues };

// Reads (up to the capacity) or writes the model file open on the unit; the action is upper-
// cased first. A plain PDB file without phase fields gives every atom one phase (code 1,
// index 1) and core 1, so that the model can be written back. Returns 0, or dam_wrong_action
// after " LOADAM ---E- called with wrong action.".
int loadam(std::string_view action, int unit, int capacity, DummyAtomModel& model,
           DummyRecordRule rule = DummyRecordRule::dummy_atoms);

}  // namespace pelmo
