// The chain penalties of a dummy-residue model, seen through the quantised pair distances:
// the neighbour histogram of every residue against that of a protein chain, the bond length of
// its neighbours against 3.8 Å, the discontiguity of the neighbour graph and the peripheral
// sum; full and updated from the changed pairs of a move.
#pragma once

#include <array>
#include <span>
#include <vector>

#include "residue_scattering.hpp"            // for PairBins, ChangedPair, DebyeTables
#include "sasdata/dummy_atom_contacts.hpp"   // for NeighbourTable
#include "sasdata/dummy_atom_model.hpp"      // for DummyAtomModel

namespace pelmo::beadchain {

// Distance shells of 1 Å up to 10 Å; neighbours are the residues in the first four.
inline constexpr int chain_shells = 10;
inline constexpr int neighbour_shells = 4;
inline constexpr double chain_bond_length = 3.8;  // Å, C-alpha to C-alpha

// Expected counts per shell (single-precision values of a protein chain) and shell weights.
inline constexpr std::array<double, chain_shells> expected_shell_counts = {
    0.0, 0.0, 0.0, 1.9844961, 0.4961240, 3.1162791, 2.2945735, 1.7829458, 3.6744187, 3.8914728};
double shell_weight(int shell);  // shell 0-based

// Per-residue chain state and its totals.
struct ChainState {
  std::vector<std::array<int, chain_shells>> shell_count;
  NeighbourTable neighbours;  // 1-based residue numbers
  std::vector<double> histogram, bond;
  double his = 0.0, bnd = 0.0;
};

// Full chain penalties of the first n points (the residues).
void drmchainpen(int n, const PairBins& bins, const DebyeTables& tables, ChainState& state);
// Updates the state (a copy of the accepted one) from the changed pairs of a move.
void drmchainpenupd(int n, const PairBins& bins, std::span<const ChangedPair> changed,
                    const DebyeTables& tables, ChainState& state);

// Connected graphs of the neighbour lists; Dis = ln(n / largest graph). `residues` is a
// one-phase model of the n residues (built by residue_graph_model).
int chain_graphs(int n, const ChainState& state, const DummyAtomModel& residues, double& dis);
DummyAtomModel residue_graph_model(int n);

}  // namespace pelmo::beadchain
