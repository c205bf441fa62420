// The contrast of a neutron model in solution: the scattering-length density of an H2O/D2O
// solvent, the contrast of the particle against it, the chains of a model (for their
// deuteration) and the composition of the intensity in neutron units, where a density
// (10¹⁰ cm⁻²) times a volume (Å³) becomes a length (10⁻¹² cm) through the factor 0.01.
#pragma once

#include <span>
#include <string>

#include "sasdata/solution_intensity.hpp"  // for PartialIntensities

namespace pelmo {

// Scattering-length density (10¹⁰ cm⁻²) of a solvent of D2O fraction x: (1 − x)·(−0.562) +
// x·6.404.
double solvent_length_density(double d2o_fraction);

// Contrast of the particle: √2·π·Re A_00(0) / (0.01·V_d) − ρs, A in 10⁻¹² cm, V_d in Å³.
double particle_contrast(double a00_forward, double displaced_volume, double solvent_density);

// Appends to `chains` the chain identifiers (column 22) of the model's atom records that it
// does not hold yet, in the order of their first appearance (waters and hydrogens left out);
// the unit is rewound.
void scan_chains(int unit, std::string& chains);

// The parameters of a neutron composition.
struct NeutronSolventParameters {
  double solvent_density = 6.404;  // ρs, 10¹⁰ cm⁻²
  double shell_contrast = 0.6404;  // δρ, 10¹⁰ cm⁻²
  double excluded_volume = 0;      // V_ex, Å³
  double atomic_radius = 1.62;     // r0, Å
  int atom_count = 1;
};

// g(s) = ρs·(V_ex/N)·exp(−V_at^(2/3)·s²/4π) at every point (no high-angle tail), and
// I = intsum of A − 0.01·g·C + 0.01·δρ·B from the partial terms (C normalised per atom).
void compose_neutron_intensity(const PartialIntensities& p, std::span<const double> s,
                               const NeutronSolventParameters& q, std::span<double> g,
                               std::span<double> intensity);

}  // namespace pelmo
