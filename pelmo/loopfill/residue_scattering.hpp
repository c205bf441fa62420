// The scattering of loopfill's model by the Debye formula over all bead pairs (residues of
// weight 1 with their own form factors, dummy waters of weight r²) with sin(x)/x read from a
// linear table, and the residue contact energies summed on the same pass; in full and after a
// move. Beads are 1-based (residues 1..n, waters after them); the pair table holds the distance
// of beads i > j at indxpr(i, j) − 1; form factors of type t at form_factors[t·ns + k].
#pragma once

#include <span>
#include <vector>

namespace pelmo::loopfill {

// sin(x)/x on 50000 points up to 1.0001·xmax as (slope, intercept) per segment.
struct SincLine {
  std::vector<double> segments;  // slope, intercept of each segment
  double step = 0;
  double inverse_step = 0;  // 1/step, so that the look-up multiplies
  double last_x = 0;  // the last point of the table
  // sin(x)/x at x ≥ 0: the segment's line, computed directly beyond the table.
  double operator()(double x) const;
};
// The sin(x)/x table for arguments up to xmax (N·3.8·s_nS, the reach of a chain of N residues).
SincLine sinclin(double xmax);

// What the scattering of a model needs besides its coordinates.
struct ScatteringTables {
  int ns = 0;
  std::span<const double> s;             // grid, Å⁻¹
  std::span<const double> form_factors;  // type t at t·ns + k, t = 0 (water)..20
  std::span<const double> potential;     // contact potential of types u ≥ v at indxij(u, v) − 1
  const SincLine* sinc = nullptr;
};

// The intensity, the contact energies and the pair table of a model.
struct ScatteringState {
  std::vector<double> pair_distance;
  double largest_distance = 0;
  std::vector<double> intensity;  // ns values
  std::vector<double> energy;     // contact energy c(i) of each residue
  double pot = 0;                 // Σ c(i) / n
};

// The full sums of n residues and total − n waters; radius holds each bead's spherical r.
void scatpot(int n, int total, std::span<const double> xyz, std::span<const double> radius,
             std::span<const int> types, const ScatteringTables& tables, ScatteringState& state);

// The pairs a move changed: 1-based pair indices and their new distances.
struct ChangedPairs {
  std::vector<int> index;
  std::vector<double> distance;
};
// The trial intensity, energies and Pot after the beads `moved` go to new_xyz (3 per moved bead);
// xyz and the pair table hold the positions before the move, radius the waters' new r.
void scatupd(int n, int total, std::span<const double> xyz, std::span<const double> radius,
             std::span<const int> types, const ScatteringTables& tables,
             const ScatteringState& current, std::span<const int> moved,
             std::span<const double> new_xyz, ChangedPairs& changed, ScatteringState& trial);

}  // namespace pelmo::loopfill
