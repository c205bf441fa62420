// Scattering of a domain-and-linker model: the multipole amplitudes of dummy residues from
// their positions and residue form factors (through a piecewise-linear table of spherical
// Bessel functions), the placed amplitudes of the domains, restricted to the harmonics the
// point symmetry allows, and the fit of each construct's intensity to its curve.
#pragma once

#include <array>
#include <span>
#include <string>
#include <vector>

#include "sasdata/multipole_algebra.hpp"  // for AmplitudeSet
#include "sasdata/spherical_bessel.hpp"   // for BesselTable
#include "settings_lines.hpp"               // for RunReport

namespace pelmo::domainlink {

// The point symmetry of a run: fold n of the Z axis, dihedral flag k (1 for Pn, 2 for Pn2) and
// the number of equivalent positions neq = n·k.
struct HarmonicSymmetry {
  std::string symbol = "P1  ";
  int fold = 1, dihedral = 1, neq = 1;
};
// Decodes a symbol with symind (an invalid one becomes P1 with symind's warning).
HarmonicSymmetry decode_symmetry_symbol(std::string symbol);

// Largest distance from the origin (Å) that the Bessel table covers: its 2000 steps of
// 0.00050005·400·s_max reach the argument 400.04·s_max, so at every s up to s_max a point
// within 400.04 Å has its j_l(r s) in the table.
inline constexpr double bessel_reach_factor = 2000 * 0.0005000500082969666 * 400.0;

// The theoretical grid and what the amplitude routines need on it.
struct Theory {
  std::vector<double> s;  // 1/Å, ns points
  int ns = 0;
  int order = 0;          // common maximum order LM
  HarmonicSymmetry symmetry;
  std::vector<int> mask;  // per packed index of orders 0..order: 1 when m is a multiple of n
  std::vector<int> full_mask;  // every harmonic (a turn mixes the m of one order)
  BesselTable bessel;     // j_l(x) for x up to bessel_reach_factor·s_ns
  std::vector<double> norm;  // per packed index: sqrt((2l + 1)/4π)·sqrt((l − m)!/(l + m)!)
  std::vector<std::vector<double>> form_factor;  // types 1..21 (index t − 1), ns values each
  // The point of the model frame the amplitudes are expanded about (a finite order holds only
  // near it): residues and domains are seen from it.
  std::array<double, 3> centre{};

  // Largest distance from the expansion centre (Å) a dummy residue may have, whatever the grid.
  double reach() const { return bessel_reach_factor; }
};

// The grid s(1..ns), order and symmetry with the mask, the normalisation and the Bessel table;
// the amplitudes expanded about `centre`.
Theory make_theory(std::vector<double> s, int order, const HarmonicSymmetry& symmetry,
                   const std::array<double, 3>& centre = {});

// The residue form factors on the theoretical grid: the built-in curves ('A' averaged or 'I'
// individual correction) carried onto the grid, f_t(s) = f_t(s)·sqrt(g(s))·multiplier.
void set_form_factors(Theory& theory, char mode, double multiplier);

// Adds weight times the amplitudes of one dummy residue of type t at xyz (Å, model frame; seen
// from the expansion centre) to a: per allowed
// harmonic neq·sqrt(2/π)·i^l·f_t(s)·j_l(r s)·Y_lm(θ, φ), Y taken real under a dihedral group.
void add_residue_amplitudes(const Theory& theory, const double* xyz, int type, double weight,
                            AmplitudeSet& a);
// Overwrites a with the amplitudes of the residues at xyz (3 per residue) with their types.
void dralm(const Theory& theory, std::span<const double> xyz, std::span<const int> types,
           AmplitudeSet& a);

// Keeps the harmonics the symmetry allows: m a multiple of n multiplied by neq (under Pn2 the
// real part only), the others zero.
void select_symmetry(const Theory& theory, AmplitudeSet& a);

// A domain's amplitudes at its pose: the reference amplitudes turned by (α, β, γ), shifted to
// the centre (Å, model frame) as seen from the expansion centre, symmetry-selected.
struct DomainPose {
  std::array<double, 3> centre{};
  double alpha = 0, beta = 0, gamma = 0;  // radians
};
void place_domain(const Theory& theory, const AmplitudeSet& reference, const DomainPose& pose,
                  AmplitudeSet& out);

// 2π² Σ_l (|A_l0|² + 2 Σ_m |A_lm|²) at the ns points.
void construct_intensity(const Theory& theory, const AmplitudeSet& a,
                         std::vector<double>& intensity);

// An experimental curve as fitted: s (1/Å), I and the weights 1/max(σ², w0), and the range of
// theoretical points (1-based) that covers it.
struct Curve {
  std::vector<double> s, intensity, weight;
  int first_point = 1, last_point = 1;
};

// The fit of a curve: the scale k, the fitted values k·I(s_e) and
// chi² = Σ w (I_e − k·I(s_e))² / (N − 1) (over one point the sum itself).
struct CurveFit {
  double scale = 0, chi2 = 0;
  std::vector<double> fitted;
};
// The model intensity on theoretical points 1..used (smeared or not) fitted to the curve.
CurveFit fit_curve(const Curve& curve, const Theory& theory, std::span<const double> model,
                   double weight_floor);

// Matches the theoretical points 1..used to a curve: the range and, when the curve reaches
// beyond them, its cut; the lines go to the screen and the log.
void match_theoretical_range(Curve& curve, const Theory& theory, int used, double s_tolerance,
                             bool kratky_geometry, const std::string& ordinal_text,
                             rigidfit::RunReport& report);

}  // namespace pelmo::domainlink
