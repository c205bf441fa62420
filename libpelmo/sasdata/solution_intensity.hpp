// The solution intensity of an atomic model from its partial amplitudes: the atoms in vacuo A,
// the excluded volume C (normalised per atom) and the border layer B give six partial terms,
// and I(s) = I_a + g²·I_c + δρ²·I_b + δρ·X_ab − g·X_ac − g·δρ·X_cb, that is intsum of
// A − g(s)·C + δρ·B, with the excluded-volume factor g(s) of a Gaussian atom of the average
// atomic volume (and a 1/s² tail above 1 Å⁻¹); also the radii of gyration and the mean
// electron density of the composed curve.
#pragma once

#include <span>
#include <vector>

#include "sasdata/multipole_algebra.hpp"  // for AmplitudeSet

namespace pelmo {

// The six partial terms at the points of the s grid.
struct PartialIntensities {
  std::vector<double> atoms, excluded, border;   // I_a, I_c, I_b
  std::vector<double> atoms_excluded, atoms_border, excluded_border;  // X_ac, X_ab, X_cb
  int points() const { return static_cast<int>(atoms.size()); }
};

// intsum and cross of A, C and B over orders 0..lmax at n points.
PartialIntensities partial_intensities(const AmplitudeSet& a, const AmplitudeSet& c,
                                       const AmplitudeSet& b, int lmax, int n);

// The parameters of one composition.
struct SolventParameters {
  double solvent_density = 0.334;  // ρ0, e/Å³
  double shell_contrast = 0.03;    // δρ, e/Å³
  double excluded_volume = 0;      // V_ex, Å³ (without the 220 Å³ of each dummy residue)
  double atomic_radius = 1.62;     // r0, Å
  int atom_count = 1;              // N_at
};

// The excluded-volume factor at the points j1..j2 (1-based, inclusive) of the s grid:
// g(j) = scale·exp(−e·s_j²/4π), e the 2/3 power of the atomic volume (Å²); when s_j2 > 1 Å⁻¹
// the tail starts at the point k among the last s ≤ 1 and those after it that maximises
// s²·√I_c·exp(−e·s²/4π) (a tie goes to the later point), and beyond k
// g(j) = scale·(that maximum)/(s_j²·max(√I_c(j), 1e-8)), falling off as 1/s². excluded holds
// I_c, the intensity of the excluded volume normalised per atom; the tail is searched up to j2.
void excluded_volume_factor(std::span<const double> s, std::span<const double> excluded,
                            double scale, double volume_power, int j1, int j2,
                            std::span<double> g);

// Composes g(j) and I(j) for the points j1..j2 (1-based, inclusive) of the s grid; the tail of
// g(s) is searched among the points up to j2. g and intensity hold the whole grid.
void compose_intensity(const PartialIntensities& p, std::span<const double> s,
                       const SolventParameters& q, int j1, int j2, std::span<double> g,
                       std::span<double> intensity);

// Radius of gyration of the composed curve from its partial forward values and the radii of
// the atoms (electron Rg), the excluded volume (shape Rg) and the shell (shell Rg); 0 when
// I(1) = 0.
double composed_rg(const PartialIntensities& p, std::span<const double> g,
                   std::span<const double> intensity, double shell_contrast, double electron_rg,
                   double shape_rg, double shell_rg);
// Rg from the slope of ln I between the first two points: sign(Y)·√|Y|, Y = 3 (ln I1 − ln I2)/s2²;
// 0 when I(1) = 0.
double slope_rg(std::span<const double> s, std::span<const double> intensity);
// Mean electron density of the particle, (√I_a(0) − 12.78·N_d)/V_ex; 0.4 for a model of dummy
// residues only.
double mean_electron_density(const PartialIntensities& p, double excluded_volume,
                             int dummy_residues, int atom_count);

}  // namespace pelmo
