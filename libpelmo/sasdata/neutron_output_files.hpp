// The curve files of a neutron model: the intensity file (total, atoms, excluded volume and
// border layer on the model grid, unscaled and unsmeared) and the fit file (the data less the
// background and the fitted curve at the measured points).
#pragma once

#include <span>
#include <string>

#include "sasdata/solution_intensity.hpp"  // for PartialIntensities

namespace pelmo {

// What heads the intensity file: the PDB name (12 characters shown), δρ, r0, the theoretical
// Rg (0 in prediction mode) and the volume.
struct NeutronIntensityTitle {
  std::string pdb_name;
  double shell_contrast = 0, atomic_radius = 0, rg = 0, volume = 0;
};

// Writes the intensity file on the unit: the title, then one row of five values in (6E14.6)
// per model point: s, I, I_a, 0.0001·g²·I_c, 0.0001·δρ²·I_b. False when it cannot be written.
bool write_neutron_intensity_file(int unit, const std::string& path,
                                  const NeutronIntensityTitle& title, std::span<const double> s,
                                  std::span<const double> intensity, std::span<const double> g,
                                  const PartialIntensities& p);

// Writes the fit file: the title without trailing blanks, then s_i, D_i, F_i in (6E14.6) for
// every measured point; a first s that the fit moved from 0 to 1e-8 is written as 0.
bool write_neutron_fit_file(int unit, const std::string& path, const std::string& title,
                            std::span<const double> s, std::span<const double> data,
                            std::span<const double> fit);

}  // namespace pelmo
