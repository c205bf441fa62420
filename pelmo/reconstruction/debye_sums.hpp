// Debye scattering of a dummy-residue model (residues and the dummy waters of its shell) on a
// computation grid that starts at s = 0: every pair distance d is turned into one whole bin
// C = trunc(d·Δs/δx + 0.5) (capped at the last bin), and sin(s_i d)/(s_i d) is read from the
// sinc table at i·C. The full sum also fills the table of all pair distances; the update after a
// move touches only the pairs of the moved beads and hands them on with their new distances.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <vector>

#include "sasdata/debye_tables.hpp"  // for SincTable, TypePairProducts, water_type

namespace pelmo::reconstruction {

// The tables of debyetab; they stay as built when the search radius is enlarged later, and
// larger distances fall into the last bin.
struct DebyeTables {
  int knots = 0;
  double knot_step = 0.0;  // Δs, 1/Å
  int max_bin = 0;         // Cmax = 499999 div (knots − 1)
  double bin_scale = 0.0;  // Δs/δx, bins per Å
  SincTable sinc;
  TypePairProducts product;  // rows of the type pairs (0,0), (1,0), (1,1)
  // The same values row by row: row C holds T(i·C) for the knots i = 0..knots − 1, so that the
  // sums of one pair read one contiguous row instead of knots scattered table entries.
  std::vector<double> by_bin;
  // The bin of a distance (Å).
  int bin_of(double d) const;
  // The row of a bin.
  const double* row(int bin) const { return by_bin.data() + static_cast<std::size_t>(bin) * knots; }
  // The product row of two bead types.
  const std::vector<double>& pair_product(int a, int b) const { return product[a + b]; }
};

// The beads of the model: residues first, then waters; positions in Å, 3 per bead, and the
// polar radius of each bead (a water's weight is its square, a residue's weight is 1).
struct BeadSet {
  std::span<const double> xyz;
  std::span<const double> radius;
  std::span<const int> type;
  int count() const { return static_cast<int>(type.size()); }
};

// Packed index i(i − 1)/2 + j of the pair i > j (0-based beads).
inline std::size_t pair_slot(int i, int j) {
  return static_cast<std::size_t>(i) * (i - 1) / 2 + j;
}

// A pair that a move changes: its packed index and its new distance (Å).
struct ChangedDistance {
  std::size_t index;
  double distance;
};

// Builds the tables for products s·d up to x_max (2·(r0 + Rsv)·s_max) on the grid, with the
// water and residue form factors at the knots; at least 2 knots.
DebyeTables debyetab(double x_max, std::span<const double> grid_s,
                     std::span<const double> water_ff, std::span<const double> residue_ff);

// Full intensity at the knots; fills the pair-distance table and returns the largest distance.
double debyehist(const BeadSet& beads, const DebyeTables& tables, std::vector<double>& distances,
                 std::span<double> intensity);

// Trial intensity after the beads `moved` (0-based, each once) go to new_xyz (3 per entry); the
// radii already hold the new polar radius of every moved water. The coordinates and the
// distance table still describe the model before the move. The changed pairs come out in the
// order of the moved list and then of the partner's number.
void debyeupd(const BeadSet& beads, const DebyeTables& tables, std::span<const double> distances,
              std::span<const double> intensity, std::span<const int> moved,
              std::span<const double> new_xyz, std::vector<ChangedDistance>& changed,
              std::span<double> trial_intensity);

}  // namespace pelmo::reconstruction
