// Intensity composition. The excluded volume of N_at atoms is C scaled by V_ex/N_at and the
// solvent density, each atom a Gaussian sphere of volume V_at = (4π/3) r0³, so that
// g(s) = ρ0·(V_ex/N_at)·exp(−V_at^(2/3) s²/4π); above s = 1 Å⁻¹, from the point where
// s²·√I_c·g is largest, g falls off as 1/s² instead (the Gaussian would remove the excluded
// volume entirely at wide angles).
#include "sasdata/solution_intensity.hpp"

#include <algorithm>
#include <cmath>

#include "sasdata/multipole_intensity.hpp"  // for intsum, cross

namespace pelmo {

// None of the six terms depends on the solvent parameters, so compose_intensity can be run again
// with other densities without repeating these sums.
PartialIntensities partial_intensities(const AmplitudeSet& a, const AmplitudeSet& c,
                                       const AmplitudeSet& b, int lmax, int n) {
  PartialIntensities p;
  for (auto* v : {&p.atoms, &p.excluded, &p.border, &p.atoms_excluded, &p.atoms_border,
                  &p.excluded_border}) {
    v->assign(n, 0.0);
  }
  intsum(a, 0, lmax, n, p.atoms);
  intsum(c, 0, lmax, n, p.excluded);
  intsum(b, 0, lmax, n, p.border);
  cross(a, c, 0, lmax, n, p.atoms_excluded);
  cross(a, b, 0, lmax, n, p.atoms_border);
  cross(c, b, 0, lmax, n, p.excluded_border);
  return p;
}

void excluded_volume_factor(std::span<const double> s, std::span<const double> excluded,
                            double scale, double volume_power, int j1, int j2,
                            std::span<double> g) {
  constexpr double one_over_four_pi = 0.07957747154594767;
  const double e = -volume_power;
  auto tail_weight = [&](int j) {
    const double sj = s[j - 1];
    return sj * sj * std::sqrt(excluded[j - 1]) * std::exp(e * sj * sj * one_over_four_pi);
  };
  // With k = j2 the Gaussian holds for the whole range and no tail is used.
  int k = j2;
  double tail = 0;
  if (s[k - 1] > 1.0) {
    // The last point with s ≤ 1.0 (s_1 = 0, so there is one).
    k = static_cast<int>(std::upper_bound(s.begin(), s.begin() + j2, 1.0) - s.begin());
    // upper_bound counts the points with s ≤ 1, which is the 1-based index of the last one: s = 0,
    // 0.5, 1.0, 1.5 gives k = 3.
    k = std::max(k, 1);
    double best = tail_weight(k);
    for (int j = k + 1; j <= j2; ++j) {
      const double w = tail_weight(j);
      if (w >= best) {
        best = w;
        k = j;
      }
    }
    tail = scale * best;
  }
  for (int j = j1; j <= j2; ++j) {
    const double sj = s[j - 1];
    // At k both branches agree, so g joins without a step as long as √I_c there is at least 1e-8.
    // The floor keeps g finite where I_c vanishes. As k depends on j2, another j2 can change the
    // tail.
    g[j - 1] = j <= k ? scale * std::exp(e * sj * sj * one_over_four_pi)
                      : tail / (std::max(std::sqrt(excluded[j - 1]), 1e-8) * sj * sj);
  }
}

void compose_intensity(const PartialIntensities& p, std::span<const double> s,
                       const SolventParameters& q, int j1, int j2, std::span<double> g,
                       std::span<double> intensity) {
  const double r0 = q.atomic_radius;
  const double atomic_volume = 4.1887902047863905 * r0 * r0 * r0;
  // For r0 = 1.62 the volume is 17.8 Å³ and this power 6.82 Å². The exponent is a single-precision
  // constant, and writing 2.0 / 3 would shift the results slightly.
  const double volume_power = std::pow(atomic_volume, static_cast<double>(0.6666666f));
  // Electrons of solvent displaced per atom, and g at s = 0: 0.334 · 17 Å³ gives 5.68. atom_count
  // must not be 0.
  const double scale = q.solvent_density * (q.excluded_volume / q.atom_count);
  excluded_volume_factor(s, p.excluded, scale, volume_power, j1, j2, g);
  for (int j = j1; j <= j2; ++j) {
    const double gj = g[j - 1];
    const double d = q.shell_contrast;
    // Square of A − g·C + δρ·B written out; the cross terms enter without a factor 2, so they must
    // already contain it.
    intensity[j - 1] = p.atoms[j - 1] + gj * gj * p.excluded[j - 1] + d * d * p.border[j - 1] +
                       d * p.atoms_border[j - 1] - gj * p.atoms_excluded[j - 1] -
                       gj * d * p.excluded_border[j - 1];
  }
}

// Square roots of the forward intensities act as amplitudes weighting the squared radii, the
// excluded volume negatively. Amplitudes 100 and 60 with radii 20 and 21 and no shell give
// √((40000 − 26460)/40) = 18.4. g[0] and intensity[0] must have been composed first.
double composed_rg(const PartialIntensities& p, std::span<const double> g,
                   std::span<const double> intensity, double shell_contrast, double electron_rg,
                   double shape_rg, double shell_rg) {
  if (intensity[0] == 0) return 0;
  const double sum = std::sqrt(p.atoms[0]) * electron_rg * electron_rg -
                     g[0] * std::sqrt(p.excluded[0]) * shape_rg * shape_rg +
                     shell_contrast * std::sqrt(p.border[0]) * shell_rg * shell_rg;
  return std::sqrt(std::fabs(sum) / std::sqrt(intensity[0]));
}

double slope_rg(std::span<const double> s, std::span<const double> intensity) {
  if (intensity[0] == 0 || s.size() < 2) return 0;
  const double y = 3 * (std::log(std::fabs(intensity[0])) - std::log(std::fabs(intensity[1]))) /
                   std::max(s[1] * s[1], 1e-30);
  return (y < 0 ? -1 : 1) * std::sqrt(std::fabs(y));
}

double mean_electron_density(const PartialIntensities& p, double excluded_volume,
                             int dummy_residues, int atom_count) {
  if (dummy_residues >= atom_count) return 0.4;
  // The dummy residues' electrons are taken off because excluded_volume leaves out their volume as
  // well; it must not be 0 here.
  return (std::sqrt(p.atoms[0]) - static_cast<double>(12.78f) * dummy_residues) / excluded_volume;
}

}  // namespace pelmo
