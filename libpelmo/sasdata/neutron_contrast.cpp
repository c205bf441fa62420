// Neutron contrast and composition; constants as the neutron program uses them (H2O −0.562,
// D2O 6.404 ×10¹⁰ cm⁻², the atomic-volume exponent 0.6666666).
#include "sasdata/neutron_contrast.hpp"

#include <cmath>

#include "sys/units.hpp"  // for read_line, rewind_unit

namespace pelmo {

// Works in the units 10¹⁰ cm⁻² for densities and Å³ for volumes, so a product needs the factor
// 0.01 to become an amplitude and 1e-4 where two such products meet. A solvent density from the
// D2O fraction (0.5 gives 2.921) is what the particle contrast subtracts and what scales the
// excluded-volume factor in the composition. The chain scan stands apart and touches only the
// model's text records.
double solvent_length_density(double d2o_fraction) {
  return (1 - d2o_fraction) * -0.562 + d2o_fraction * 6.404;
}

double particle_contrast(double a00_forward, double displaced_volume, double solvent_density) {
  return 4.442882938158366 * a00_forward / (0.01 * displaced_volume) - solvent_density;
}

void scan_chains(int unit, std::string& chains) {
  std::string line;
  while (read_line(unit, line) == 0) {
    // The chain identifier is read at index 21, so a shorter line cannot be tested any further.
    if (line.size() < 22) continue;
    if (line.compare(0, 4, "ATOM") != 0 && line.compare(0, 6, "HETATM") != 0) continue;
    if (line.compare(17, 3, "HOH") == 0 || line.compare(17, 3, "WAT") == 0) continue;
    if (line[12] == 'H' || line[13] == 'H') continue;
    if (chains.find(line[21]) == std::string::npos) chains += line[21];
  }
  rewind_unit(unit);
}

void compose_neutron_intensity(const PartialIntensities& p, std::span<const double> s,
                               const NeutronSolventParameters& q, std::span<double> g,
                               std::span<double> intensity) {
  const double r0 = q.atomic_radius;
  const double atomic_volume = 4.1887902047863905 * r0 * r0 * r0;
  // The exponent stays a single-precision literal widened to double; writing 2.0 / 3 would shift
  // the results slightly.
  const double e = -std::pow(atomic_volume, static_cast<double>(0.6666666f));
  const double d = q.shell_contrast;
  for (int j = 0; j < p.points(); ++j) {
    const double gj = q.solvent_density * (q.excluded_volume / q.atom_count) *
                      std::exp(e * s[j] * s[j] * 0.07957747154594767);
    g[j] = gj;
    intensity[j] = p.atoms[j] - 0.01 * gj * p.atoms_excluded[j] + 1e-4 * gj * gj * p.excluded[j] +
                   1e-4 * d * d * p.border[j] + 0.01 * d * p.atoms_border[j] -
                   1e-4 * d * gj * p.excluded_border[j];
  }
}

}  // namespace pelmo
