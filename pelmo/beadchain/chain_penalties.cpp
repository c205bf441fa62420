// Chain penalties from the pair bins; every pair counts from both of its residues.
#include "chain_penalties.hpp"

#include <algorithm>

#include "num/sorting.hpp"  // for ind2num

namespace pelmo::beadchain {
namespace {

// Builds the chain state of the residues from all their pairs, or corrects an accepted state by
// the pairs a move changed, and counts the connected graphs of its neighbour lists. Both ways read
// distances from the same bin table, so they treat a pair alike. The update takes the old
// distances from the bins, so it must run before the move is written into them.
struct ResiduePair {
  int e, f;  // 0-based, e > f
};

// The residues (0-based) of a packed index i(i − 1)/2 + j, i > j.
ResiduePair pair_of(std::size_t index) {
  int i = 0, j = 0;
  ind2num(static_cast<int>(index + 1), i, j);
  return {i - 1, j - 1};
}

}  // namespace

void drmchainpen(int n, const PairBins& bins, const DebyeTables& tables, ChainState& s) {
  chain_state_full(
      n,
      [&](int i, int j) { return tables.bin_distance(bins[pair_index(std::max(i, j), std::min(i, j))]); },
      ShellLimit::below_ten, s);
}

void drmchainpenupd(int n, const PairBins& bins, std::span<const ChangedPair> changed,
                    const DebyeTables& tables, ChainState& s) {
  // The stored values are means per residue; they are turned back into sums while pairs are
  // exchanged.
  s.his *= n;
  s.bnd *= n;
  const std::size_t residue_pairs = pair_index(n, 0);
  for (const ChangedPair& pair : changed) {
    // Pairs with a water come after all residue pairs: for n = 4 the indices 0 to 5 are residue
    // pairs.
    if (pair.index >= residue_pairs) continue;
    const double d = tables.bin_distance(bins[pair.index]);
    const double d_new = tables.bin_distance(pair.bin);
    if (d >= chain_shells && d_new >= chain_shells) continue;
    const ResiduePair ef = pair_of(pair.index);
    if (d < chain_shells) chain_pair_change(s, ef.e, ef.f, d, -1);
    if (d_new < chain_shells) chain_pair_change(s, ef.e, ef.f, d_new, +1);
  }
  s.his /= n;
  s.bnd /= n;
}

DummyAtomModel residue_graph_model(int n) {
  DummyAtomModel model;
  model.resize(n);
  for (int i = 0; i < n; ++i) {
    model.current[i] = 1;
    model.allowed[i] = 1;
    model.phases[i][0] = 1;
  }
  return model;
}

int chain_graphs(int n, const ChainState& state, const DummyAtomModel& residues, double& dis) {
  std::vector<int> label;
  return damgra(n, state.neighbours, residues, 1, label, dis);
}

}  // namespace pelmo::beadchain
