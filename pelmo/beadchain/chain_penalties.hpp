// The chain penalties of a dummy-residue model, seen through the quantised pair distances:
// the neighbour histogram of every residue against that of a protein chain, the bond length of
// its neighbours against 3.8 Å, the discontiguity of the neighbour graph and the peripheral
// sum; full and updated from the changed pairs of a move.
#pragma once

#include <span>
#include <vector>

#include "residue_scattering.hpp"            // for PairBins, ChangedPair, DebyeTables
#include "sasdata/chain_histogram.hpp"       // for ChainState, chain_pair_change
#include "sasdata/dummy_atom_contacts.hpp"   // for NeighbourTable
#include "sasdata/dummy_atom_model.hpp"      // for DummyAtomModel

namespace pelmo::beadchain {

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
