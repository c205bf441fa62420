// What atomscat knows of one model once its amplitudes are computed or restored: the grids,
// the partial amplitudes A, C (normalised per atom after the molecular parameters) and B, the
// structural parameters and the envelope geometry.
#pragma once

#include <string>
#include <vector>

#include "sasdata/atom_records.hpp"        // for ResidueCounts
#include "sasdata/envelope_shell.hpp"      // for EnvelopeGeometry
#include "sasdata/multipole_algebra.hpp"   // for AmplitudeSet

namespace pelmo::atomscat {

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

// Volume of solvent that a dummy residue displaces beyond its atom's volume, Å³.
inline constexpr double dummy_residue_volume = 220.0;

}  // namespace pelmo::atomscat
