// Chain penalties from the pair bins; every pair counts from both of its residues.
#include "chain_penalties.hpp"

#include <algorithm>

#include "num/sorting.hpp"  // for ind2num

namespace pelmo::beadchain {
namespace {

struct ResiduePair {
  int e, f;  // 0-based, e > f
};

// The residues (0-based) of a packed index i(i − 1)/2 + j, i > j.
ResiduePair pair_of(std::size_t index) {
  int i = 0, j = 0;
  ind2num(static_cast<int>(index + 1), i, j);
  return {i - 1, j - 1};
}

void add_neighbour(NeighbourTable& table, int i, int j) {
  int& count = table.count[i];
  if (count < max_neighbours) {
    table.list[i][count++] = j + 1;
  } else {
    table.list[i][max_neighbours - 1] = j + 1;
  }
}

void remove_neighbour(NeighbourTable& table, int i, int j) {
  auto& list = table.list[i];
  int& count = table.count[i];
  auto end = list.begin() + count;
  auto at = std::find(list.begin(), end, j + 1);
  if (at == end) return;
  std::copy(at + 1, end, at);
  --count;
}

double squared(double x) { return x * x; }

// Adds (sign +1) or removes (−1) the pair (e, f) at distance d.
void change_pair(ChainState& s, int e, int f, double d, int sign) {
  const int shell = static_cast<int>(d);
  const double w = shell_weight(shell), expected = expected_shell_counts[shell];
  for (int i : {e, f}) {
    const double before = squared(s.shell_count[i][shell] - expected);
    s.shell_count[i][shell] += sign;
    const double change = w * (squared(s.shell_count[i][shell] - expected) - before);
    s.histogram[i] += change;
    s.his += change;
  }
  if (shell < neighbour_shells) {
    const double b = squared(d - chain_bond_length);
    if (sign > 0) {
      add_neighbour(s.neighbours, e, f);
      add_neighbour(s.neighbours, f, e);
    } else {
      remove_neighbour(s.neighbours, e, f);
      remove_neighbour(s.neighbours, f, e);
    }
    s.bond[e] += sign * b;
    s.bond[f] += sign * b;
    s.bnd += 2 * sign * b;
  }
}

}  // namespace

double shell_weight(int shell) { return shell < neighbour_shells ? 5.0 : 1.0 - (shell - 3) / 7.0; }

void drmchainpen(int n, const PairBins& bins, const DebyeTables& tables, ChainState& s) {
  s.shell_count.assign(n, {});
  s.neighbours.count.assign(n, 0);
  s.neighbours.list.assign(n, {});
  s.histogram.assign(n, 0.0);
  s.bond.assign(n, 0.0);
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      if (j == i) continue;
      const double d = tables.bin_distance(bins[pair_index(std::max(i, j), std::min(i, j))]);
      if (d >= chain_shells) continue;
      const int shell = static_cast<int>(d);
      ++s.shell_count[i][shell];
      if (shell < neighbour_shells) {
        add_neighbour(s.neighbours, i, j);
        s.bond[i] += squared(d - chain_bond_length);
      }
    }
    for (int k = 0; k < chain_shells; ++k) {
      s.histogram[i] += shell_weight(k) * squared(s.shell_count[i][k] - expected_shell_counts[k]);
    }
  }
  s.his = 0;
  s.bnd = 0;
  for (int i = 0; i < n; ++i) {
    s.his += s.histogram[i];
    s.bnd += s.bond[i];
  }
  s.his /= n;
  s.bnd /= n;
}

void drmchainpenupd(int n, const PairBins& bins, std::span<const ChangedPair> changed,
                    const DebyeTables& tables, ChainState& s) {
  s.his *= n;
  s.bnd *= n;
  const std::size_t residue_pairs = pair_index(n, 0);
  for (const ChangedPair& pair : changed) {
    if (pair.index >= residue_pairs) continue;
    const double d = tables.bin_distance(bins[pair.index]);
    const double d_new = tables.bin_distance(pair.bin);
    if (d >= chain_shells && d_new >= chain_shells) continue;
    const ResiduePair ef = pair_of(pair.index);
    if (d < chain_shells) change_pair(s, ef.e, ef.f, d, -1);
    if (d_new < chain_shells) change_pair(s, ef.e, ef.f, d_new, +1);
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
