// The Cα chain's pseudo-dihedrals and the angle-dihedral map of native proteins: the dihedral
// about each inner bond of a chain, the map's code 0..3 (0 native, 3 never seen) for a
// pseudo-angle and a dihedral, and the map penalty over a chain. domainlink scores its linkers
// with them and chainpool draws its native-like chains against the same map.
#pragma once

#include <span>

namespace pelmo {

// Rows and columns of the angle-dihedral map: 10° dihedral bins and 5° angle bins.
inline constexpr int chain_map_bins = 36;

// The angle-dihedral map penalty sqrt(Σ M(t, a)² / N) over residues 2..N−2; 0 for N < 4.
double chainpen(std::span<const double> theta, std::span<const double> tau, int n);
// The code 0..3 of the angle-dihedral map for an angle and a dihedral in degrees.
int chain_map_code(double theta, double tau);

// The signed pseudo-dihedral (degrees) about the bond from residue i to i + 1 (2 ≤ i ≤ N − 2).
double dihedral_at(std::span<const double> xyz, int i);
// τ_i for i = 2..N−2 into tau (0-based index i − 1); nothing for N < 4.
void dihedral(int n, std::span<const double> xyz, std::span<double> tau);

}  // namespace pelmo
