// Molecular parameters and radii of a neutron model; the constants are those the neutron
// program uses (√2·π to 16 digits, 1/3 in single precision for the radius).
#include "sasdata/neutron_model_report.hpp"

#include <algorithm>
#include <cmath>

#include "sasdata/neutron_contrast.hpp"  // for particle_contrast
#include "sys/format.hpp"                // for write_formatted
#include "sys/units.hpp"                 // for console_output_unit

namespace pelmo {

// Turns the forward amplitudes and intensities of a neutron model into its molecular parameters,
// prints these to the console and the log, and derives two radii of gyration. The functions share
// no state: the caller passes the parameter struct from the computation to the report, and the
// radius functions take plain numbers. The displaced volume is set first because both the atomic
// radius and the particle contrast are computed from it.
NeutronMolecularParameters neutron_molecular_parameters(double mass, double a00, double c00,
                                                        int atom_count, double solvent_density) {
  NeutronMolecularParameters p;
  p.dry_volume = 1.2120206670083618 * mass;
  p.displaced_volume = 4.442882938158366 * c00;
  // Radius of a sphere holding one atom's share of the volume, with 0.2387 = 3/(4π): 17.6 Å³ per
  // atom gives about 1.61 Å.
  p.atomic_radius =
      std::pow(0.238732414637843 * p.displaced_volume / atom_count, 0.3333333134651184);
  p.solvent_density = solvent_density;
  p.particle_contrast = particle_contrast(a00, p.displaced_volume, solvent_density);
  return p;
}

void report_neutron_molecular_parameters(int log_unit, double mass,
                                         const NeutronMolecularParameters& p,
                                         const ResidueCounts& residues) {
  for (int unit : {console_output_unit, log_unit}) {
    // Only the captions depend on this flag; values and formats are the same on both units.
    const bool log = unit == log_unit;
    write_formatted(unit, "( A, G10.4, A, G10.4 )",
                    {log ? " Molecular Weight: " : " Molecular weight: ", mass,
                     "   Dry volume         : ", p.dry_volume});
    write_formatted(unit, "( A, G10.4, A, G10.4 )",
                    {" Displaced volume: ", p.displaced_volume, "   Average atomic rad.: ",
                     p.atomic_radius});
    write_formatted(unit, "( A, G10.4, A, G10.4 )",
                    {" Solvent density : ", p.solvent_density, "   Particle contrast  : ",
                     p.particle_contrast});
    if (residues.amino_acids != 0) {
      write_formatted(unit, "( A, I15 )",
                      {log ? " Number of residuals :   " : " Number of residuals : ",
                       residues.amino_acids});
    }
    if (residues.nucleotides != 0) {
      write_formatted(unit, "( A, I15 )",
                      {log ? " Number of bases :  " : " Number of bases :", residues.nucleotides});
    }
  }
}

double neutron_total_rg(double i_atoms, double i_excluded, double i_border, double intensity,
                        double rg_atoms, double rg_shape, double rg_border, double shell_contrast,
                        double g0) {
  if (intensity == 0) return 0;  // as the X-ray radii: no forward intensity, no radius
  // The square roots turn intensities back into amplitude magnitudes, which weight the squared
  // radii. The factor 0.01 converts Å³ times 10¹⁰ cm⁻² into 10⁻¹² cm, the unit of the atomic term.
  const double weighted = std::sqrt(i_border) * rg_border * rg_border * 0.01 * shell_contrast +
                          rg_atoms * rg_atoms * std::sqrt(i_atoms) -
                          std::sqrt(i_excluded) * rg_shape * rg_shape * 0.01 * g0;
  return std::sqrt(std::fabs(weighted) / std::sqrt(intensity));
}

double rg_from_slope(double i1, double i2, double s2) {
  if (i1 == 0) return 0;
  // Guinier's law, ln I = ln I(0) − Rg²s²/3, with the first point taken at s = 0. A log drop of
  // 0.03 at s2 = 0.1 gives y = 9, so Rg = 3. The floor keeps s2 = 0 from dividing by zero.
  const double y = 3 * (std::log(std::fabs(i1)) - std::log(std::fabs(i2))) / std::max(s2 * s2, 1e-30);
  // A negative result marks a curve that rises from the first point to the second.
  return std::copysign(std::sqrt(std::fabs(y)), y);
}

}  // namespace pelmo
