// The chain penalties of a dummy-residue model that beadchain and the reconstruction programs
// share: for every residue the number of partners in each 1 Å shell up to 10 Å against the
// counts of a protein chain, and the bond length of its close partners (closer than 4 Å)
// against 3.8 Å; computed in full from a distance of each pair, or pair by pair as a move
// removes old distances and adds new ones.
#pragma once

#include <array>
#include <functional>
#include <vector>

#include "sasdata/dummy_atom_contacts.hpp"  // for NeighbourTable

namespace pelmo {

// Weighted distance shells of 1 Å up to 10 Å; close partners are those of the first four.
// An eleventh shell takes the partners at exactly 10 Å where a caller counts them; it carries
// no weight and no expected count.
inline constexpr int chain_shells = 10;
inline constexpr int counted_shells = chain_shells + 1;
inline constexpr int neighbour_shells = 4;
inline constexpr double chain_bond_length = 3.8;  // Å, C-alpha to C-alpha

// Expected partners per shell in a protein chain (256, 64, 402, 296, 230, 474, 502 over 129,
// in single precision as the suite stores them), 0 in the eleventh shell.
inline constexpr std::array<double, counted_shells> expected_shell_counts = {
    0.0, 0.0, 0.0, 1.9844961, 0.4961240, 3.1162791, 2.2945735, 1.7829458, 3.6744187, 3.8914728,
    0.0};
// Weight of a shell (0-based): 5 for the close shells, then 6/7 down to 1/7; 0 for the eleventh.
double shell_weight(int shell);

// Per-residue chain state and its totals: shell counts, close partners (1-based numbers, at
// most 20, the 21st overwriting the 20th), the histogram and bond terms of each residue and
// their means His and Bnd over the residues.
struct ChainState {
  std::vector<std::array<int, counted_shells>> shell_count;
  NeighbourTable neighbours;
  std::vector<double> histogram, bond;
  double his = 0.0, bnd = 0.0;
};

// Whether a partner at exactly 10 Å is counted (in the unweighted eleventh shell).
enum class ShellLimit { below_ten, up_to_ten };

// Distance of the pair (i, j) of residues, 0-based, i ≠ j, Å.
using PairDistance = std::function<double(int, int)>;

// Full chain state of n residues: each residue's partners j in increasing order.
void chain_state_full(int n, const PairDistance& distance, ShellLimit limit, ChainState& state);

// Adds (sign +1) or removes (sign −1) the pair (e, f), 0-based, at distance d: its shell
// counts, the change of the histogram terms (the difference of the squares), the close-partner
// lists and the bond terms. The totals are sums here: the caller multiplies His and Bnd by n
// before a run of changes and divides them after it.
void chain_pair_change(ChainState& state, int e, int f, double d, int sign);

// True when a distance lies in a counted shell under the limit.
inline bool in_counted_shells(double d, ShellLimit limit) {
  return limit == ShellLimit::up_to_ten ? d <= chain_shells : d < chain_shells;
}

}  // namespace pelmo
