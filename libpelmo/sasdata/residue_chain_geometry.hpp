// Statistics of the Cα pseudo-bond angles of native proteins: the reference distributions in
// 5° bins (all residues and loop residues), the bin spreads, the two-bin spreading of an angle
// and the distribution penalty. domainlink scores its linkers and loopfill its loops and tails
// with them; the angle-dihedral map beside them is in chain_dihedrals.
#pragma once

#include <array>
#include <span>

namespace pelmo {

// 5° bins of the pseudo-angle distributions (0°..180°).
inline constexpr int angle_distribution_bins = 36;
// Histogram over bins 1..36 (index 0 unused).
using AngleHistogram = std::array<double, angle_distribution_bins + 1>;

// Reference pseudo-angle distribution of all residues of native proteins (bins 1..36 at 0..35).
const std::array<float, angle_distribution_bins>& all_residue_angles();
// Reference pseudo-angle distribution of loop residues (bins 1..36 at 0..35).
const std::array<float, angle_distribution_bins>& loop_residue_angles();
// The spread of bin b: 0.01·(0.7 − |b − 19|/36) + 0.1·E_loop(b), for both distributions.
const std::array<double, angle_distribution_bins>& angle_bin_spreads();

// Adds one angle (degrees) to h over the two bins nearest to it, weights summing to 1.
void spread_angle(AngleHistogram& h, double angle);
// sqrt(Σ_b (E(b) − h(b)/counted)² / σ(b)² / 35) against a reference distribution E.
double angle_distribution_penalty(const AngleHistogram& h, int counted,
                                  const std::array<float, angle_distribution_bins>& reference);

}  // namespace pelmo
