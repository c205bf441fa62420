// What a neutron model reports once its amplitudes are known: the molecular parameters (dry
// and displaced volume, average atomic radius, solvent density and particle contrast) on the
// screen and in the log, and the two radii of gyration of the composed curve.
#pragma once

#include "sasdata/atom_records.hpp"  // for ResidueCounts

namespace pelmo {

// The molecular parameters of a neutron model (volumes Å³, radius Å, densities 10¹⁰ cm⁻²).
struct NeutronMolecularParameters {
  double dry_volume = 0;         // 1.2120206670083618·MW
  double displaced_volume = 0;   // V_d = √2·π·Re C_00(0)
  double atomic_radius = 0;      // r̄ = (3/(4π)·V_d/N)^(1/3 in single precision)
  double solvent_density = 0;    // ρs
  double particle_contrast = 0;  // Δρ_p = √2·π·Re A_00(0)/(0.01·V_d) − ρs
};

// Computes the parameters from the mass (Da), Re A_00(0) (10⁻¹² cm), Re C_00(0) before its
// normalisation (Å³), the atom count and ρs. No guard against N = 0 or V_d = 0.
NeutronMolecularParameters neutron_molecular_parameters(double mass, double a00, double c00,
                                                        int atom_count, double solvent_density);

// Writes the three lines ( A, G10.4, A, G10.4 ) on the screen and in the log (" Molecular
// Weight: " there), then the residue and base counts when not zero ( A, I15 ).
void report_neutron_molecular_parameters(int log_unit, double mass,
                                         const NeutronMolecularParameters& p,
                                         const ResidueCounts& residues);

// Rg of atoms − excluded volume + shell: √(|√I_b·Rg_b²·0.01·δρ + Rg_a²·√I_a − √I_c·Rg_sh²·0.01·g|
// / √I), all at s = 0; 0 when I(0) is 0.
double neutron_total_rg(double i_atoms, double i_excluded, double i_border, double intensity,
                        double rg_atoms, double rg_shape, double rg_border, double shell_contrast,
                        double g0);

// Rg from the slope of the first two points: sign(Y)·√|Y|, Y = 3·(ln|I1| − ln|I2|)/max(s2², 1e-30);
// 0 when I1 is 0.
double rg_from_slope(double i1, double i2, double s2);

}  // namespace pelmo
