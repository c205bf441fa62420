// Model PDB files of fastshape: a REMARK 265 header, one ATOM line per dummy atom of a phase
// (the phase coded in columns 68 to 74) and TER lines between chains; optional pseudo-chains
// that order the particle atoms so that neighbours follow each other; and the reader.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "class_vector3_impl.hpp"  // for vector3
#include "util_value_types.hpp"    // for phase

namespace pelmo::fastshape {

class dummy_atom_model;
struct dummy_atom;

struct pdb_atom {
  int serial = 0;
  double x = 0, y = 0, z = 0;
  char chain = ' ';
  fastshape::phase phase = phase_solvent;
};

struct pdb_model {
  std::vector<pdb_atom> atoms;
  double radius = 0;
  int chain_index = 0;  // 0..60 in the chain alphabet
};

// The 61 chain identifiers used in turn (the 62nd character, "9", is never reached).
inline constexpr std::string_view chain_alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

// Fills the model's atoms and mates, solvent first, particle atoms in pseudo-chain order when
// chained.
void pdb_model_build(pdb_model& pm, const dummy_atom_model& model, bool chained);
// Appends independent atoms and their mates with chain identifiers.
void pdb_model_append(pdb_model& pm, const std::vector<dummy_atom*>& atoms,
                      const dummy_atom_model& model, bool chained);
// The cheapest-insertion tour of the atoms (fewer than two are returned as they are).
std::vector<dummy_atom*> pseudo_chain_order(const std::vector<dummy_atom*>& atoms, double radius);

// The optional header values of the particle file.
struct pdb_header_values {
  std::optional<double> radius, volume;
  std::optional<vector3> center;
  std::optional<double> rg, dmax;
};
// The REMARK 265 block.
std::string pdb_header_text(std::string_view software, int total_atoms, int phase_atoms,
                            std::string_view phase_name, const pdb_header_values& values);
// Writes the REMARK 265 block on the unit.
void pdb_write_header(int unit, std::string_view software, int total_atoms, int phase_atoms,
                      std::string_view phase_name, const pdb_header_values& values);
// The ATOM and TER lines of the atoms of one phase.
std::string pdb_phase_text(const pdb_model& pm, const phase& of_phase = phase_particle);
// Writes them on the unit.
void pdb_write_phase(const pdb_model& pm, int unit, const phase& of_phase = phase_particle);
// One ATOM line (74 characters).
std::string pdb_atom_line(int serial, const pdb_atom& atom, char chain, int residue);
// One TER line (26 characters).
std::string pdb_ter_line(int serial, char chain, int residue);

// Reads a model file: its atoms with serials, positions and phases, and the header radius.
void pdb_read_model(pdb_model& pm, std::string_view file_name);
// Reads the model's radius; true when it is above 0.
bool pdb_read_radius(std::string_view file_name, double& radius);
void pdb_model_init(pdb_model& pm);
void pdb_model_free(pdb_model& pm);

}  // namespace pelmo::fastshape
