// What the atomic-model programs know of one model once its amplitudes are computed or
// restored: the grids, the partial amplitudes A, C (normalised per atom after the molecular
// parameters) and B, the structural parameters and the envelope geometry; and the save file
// that keeps them between runs (four records, and a fifth with the contrast of a neutron model).
#pragma once

#include <string>
#include <vector>

#include "sasdata/atom_records.hpp"        // for ResidueCounts
#include "sasdata/envelope_shell.hpp"      // for EnvelopeGeometry
#include "sasdata/multipole_algebra.hpp"   // for AmplitudeSet

namespace pelmo {

struct ModelData {
  std::string pdb_name;
  int lmax = 15, grid_order = 17, directions = 0, points = 51;
  double s_max = 0.5;
  std::vector<double> s;
  AmplitudeSet a, c, b;
  int atom_count = 0, unknown_atoms = 0;
  double electron_rg = 0, shape_rg = 0, mass = 0, envelope_radius = 0;
  double displaced_volume = 0;  // V_d = √2·π·Re C_00(0)
  ResidueCounts residues;
  EnvelopeGeometry geometry;
};

// The contrast a neutron model's save file keeps in its fifth record.
struct NeutronSaveRecord {
  double d2o_fraction = 1.0;     // x
  double nonexchanged_nh = 0.1;  // f
};

// Writes the save file on the unit: the grids with the PDB name, the structural parameters,
// the shell, the s grid with A, C and B (C before its normalisation), and, when neutron is not
// null, the fifth record; false when the file cannot be written.
bool write_model_save_file(int unit, const std::string& path, const ModelData& m,
                           const NeutronSaveRecord* neutron = nullptr);
// Reads a save file, checking every size before it is used (L above 50 is a read error); with
// neutron not null a fifth record of two reals must follow. False when the file cannot be
// opened or read, or holds sizes out of range.
bool read_model_save_file(int unit, const std::string& path, ModelData& m,
                          NeutronSaveRecord* neutron = nullptr);

}  // namespace pelmo
