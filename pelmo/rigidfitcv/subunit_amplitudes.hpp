// The multipole amplitudes of a subunit in solution, computed from its atomic model on the
// fixed grid of the contrast-variation program: the atoms in vacuo, minus the solvent they
// exclude, plus a hydration shell around the envelope. X-rays (almxray3) use fixed electron
// densities; neutrons (almneut) the H2O/D2O fraction of the solvent and a perdeuteration.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "sasdata/atom_amplitudes.hpp"    // for AtomAmplitudeRequest
#include "sasdata/multipole_algebra.hpp"  // for AmplitudeSet

namespace pelmo {

// The fixed grid: orders 0..14 (120 packed entries), 101 points, Fibonacci order 17.
inline constexpr int subunit_order = 14;
inline constexpr int subunit_entries = 120;
inline constexpr int subunit_points = 101;
inline constexpr int subunit_grid_order = 17;
// The unit the model file is read on (the rigid-body program keeps 21–27 for its own files).
inline constexpr int subunit_model_unit = 31;

// X-ray solvent density ρ0 (e/Å³, single precision) and shell contrast δρ (e/Å³).
inline constexpr double xray_solvent_density = static_cast<double>(0.334f);
inline constexpr double xray_shell_contrast = 0.03;
// Neutron shell contrast as a fraction of the solvent density, and the fraction of backbone
// amide hydrogens that keep the chain's deuteration instead of exchanging.
inline constexpr double neutron_shell_fraction = 0.1;
inline constexpr double kept_amide_fraction = 0.1;

// The partial amplitudes of one subunit on the grid (orders 0..14, 101 points).
struct SubunitPartials {
  std::vector<double> s;  // s_k = (k − 1)·(0.01·smax), Å⁻¹
  AmplitudeSet atoms;     // A_at: the atoms in vacuo (e, or 10⁻¹² cm)
  AmplitudeSet excluded;  // A_ex: the atoms' bare volumes V_t, of unit density (Å³)
  AmplitudeSet shell;     // A_sh: the 3 Å layer of unit density around the envelope (Å³)
  std::vector<double> envelope;  // one radius per grid direction, Å
  double envelope_radius = 0;    // the largest of them before the empty directions are filled
  int atom_count = 0;
};

// The grid s_k = (k − 1)·(0.01·smax), k = 1..101.
std::vector<double> subunit_grid(double smax);

// The engine request of the subunit amplitudes: the reading of this program (every alternate
// location, C-alpha traces across blocks and after a record of any name, unknown elements
// silently oxygen, no B-factor check, no report lines), the bare volumes V_t as the weights of
// the excluded volume (its damping is the drivers' one Gaussian) and 0.1·Rg for the directions
// no atom reaches.
AtomAmplitudeRequest subunit_request(std::span<const double> s);

// The X-ray partials of the model in the PDB file (opened on the model unit and closed again;
// "Error reading pdb file" when it cannot be opened). Sets up the angular tables for order 14.
SubunitPartials xray_partials(std::string_view name, double smax);
// The neutron partials, the atoms weighted by the lengths of their chain: every chain takes
// the perdeuteration p when 0 < p ≤ 1 (none otherwise), the exchangeable sites the D2O
// fraction x.
SubunitPartials neutron_partials(std::string_view name, double smax, double x, double p);

// Normalises A_ex to one atom (n/V, when V > 0) and returns the X-ray excluded-volume factor
// G_k: ρ0·v̄·exp(−v̄^(2/3)·s²/4π) with v̄ = V/n, falling off as 1/s² beyond the point s_k* ≥ 1
// that maximises s²·√I_ex·exp(…) when smax > 1.
std::vector<double> xray_excluded_factor(SubunitPartials& p);
// Normalises A_ex to one atom and returns the neutron factor ρs·v̄·exp(−v̄^(2/3)·s²/4π) (no
// tail), ρs the scattering-length density of the solvent (10¹⁰ cm⁻²).
std::vector<double> neutron_excluded_factor(SubunitPartials& p, double solvent_density);

// The X-ray amplitudes of the subunit in the PDB file: A = A_at − G·A_ex + 0.03·A_sh into
// lm = 1..120, k = 1..101 of the caller's set (other entries untouched). Prints its line; a
// missing file, a negative smax or unreadable model stops the run.
void almxray3(std::string_view name, double smax, AmplitudeSet& a);
// The neutron amplitudes of the subunit for the D2O fraction x of the solvent and the
// perdeuteration p (0 < p ≤ 1, otherwise none): A = A_at − 0.01·(G·A_ex − δρ·A_sh), δρ = 0.1·ρs.
void almneut(std::string_view name, double smax, double x, double p, AmplitudeSet& out);

// The stop texts of the subunit amplitudes.
inline constexpr const char* missing_model_file = " Error -- File does not exist ";
inline constexpr const char* wrong_smax = " Wrong Smax ";
inline constexpr const char* unopenable_model_file = "Error reading pdb file";

}  // namespace pelmo
