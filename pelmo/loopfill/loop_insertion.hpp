// Where loopfill puts the missing stretch of a unit: the default attachment residue (before the
// largest gap between consecutive CA positions), the kind of insertion, the check that a loop
// has residues enough to span the gap, and the unit with the new residues in their places.
#pragma once

#include <span>
#include <vector>

namespace pelmo::loopfill {

// The largest consecutive CA–CA gap of a unit and the residue the default insertion follows.
struct InsertionPoint {
  int residue = 0;   // k: before the first of equal largest gaps, or the last residue
  double gap = 0;    // g (Å)
};
// The default insertion of a unit of u known residues (xyz holds them): the residue before the
// largest gap when the gap exceeds √5·rp, else residue u (a C-terminal tail).
InsertionPoint default_insertion(std::span<const double> xyz, int u, double packing_radius);

// A tail when k is the first or the last residue of the unit, a loop otherwise.
inline bool is_tail(int k, int u) { return k == 1 || k == u; }

// True when n residues cannot span the gap: (2n + 2)·rp ≤ g.
bool too_few_atoms(int n, double packing_radius, double gap);

// One unit after the insertion of n residues after residue k (before residue 1 for k = 1): the
// known residues keep their order around the new ones; fixed flags 1 for known, 0 for new.
void build_unit(std::span<const double> known, int u, int k, int n,
                std::span<const double> start, std::vector<double>& xyz,
                std::vector<int>& fixed);

}  // namespace pelmo::loopfill
