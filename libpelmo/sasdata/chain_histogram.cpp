// The chain penalties pair by pair; every pair counts from both of its residues, so that a
// close pair counts twice in Bnd.
#include "sasdata/chain_histogram.hpp"

#include <algorithm>

namespace pelmo {
namespace {

void add_neighbour(NeighbourTable& table, int i, int j) {
  int& count = table.count[i];
  if (count < max_neighbours) {
    table.list[i][count++] = j + 1;
  } else {
    table.list[i][max_neighbours - 1] = j + 1;
  }
}

// Closes the gap by shifting the later entries down, so the remaining partners keep their order.
void remove_neighbour(NeighbourTable& table, int i, int j) {
  auto& list = table.list[i];
  int& count = table.count[i];
  auto end = list.begin() + count;
  auto at = std::find(list.begin(), end, j + 1);
  // A partner that was overwritten in a full list is not found here; list and count then stay as
  // they are.
  if (at == end) return;
  std::copy(at + 1, end, at);
  --count;
}

double squared(double x) { return x * x; }

}  // namespace

double shell_weight(int shell) {
  if (shell >= chain_shells) return 0.0;
  return shell < neighbour_shells ? 5.0 : 1.0 - (shell - 3) / 7.0;
}

void chain_state_full(int n, const PairDistance& distance, ShellLimit limit, ChainState& s) {
  s.shell_count.assign(n, {});
  s.neighbours.count.assign(n, 0);
  s.neighbours.list.assign(n, {});
  s.histogram.assign(n, 0.0);
  s.bond.assign(n, 0.0);
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      if (j == i) continue;
      const double d = distance(i, j);
      if (!in_counted_shells(d, limit)) continue;
      // Truncation picks the shell: 3.8 Å falls in shell 3, and exactly 10 Å, let through only by
      // up_to_ten, in shell 10.
      const int shell = static_cast<int>(d);
      ++s.shell_count[i][shell];
      if (shell < neighbour_shells) {
        add_neighbour(s.neighbours, i, j);
        s.bond[i] += squared(d - chain_bond_length);
      }
    }
    // Empty shells add to the penalty too: no partner in shell 3 costs 5 · 1.984² ≈ 19.7, two
    // partners only about 0.001.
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
  // n must be at least 1, or both means become 0/0.
  s.his /= n;
  s.bnd /= n;
}

// The caller must check d with in_counted_shells first, since 11 Å or more would index past the
// shell counts. A removal needs the same d the pair was added with, or its terms do not cancel.
void chain_pair_change(ChainState& s, int e, int f, double d, int sign) {
  const int shell = static_cast<int>(d);
  if (shell >= chain_shells) {
    // The unweighted shell at exactly 10 Å changes no term.
    s.shell_count[e][shell] += sign;
    s.shell_count[f][shell] += sign;
    return;
  }
  const double w = shell_weight(shell), expected = expected_shell_counts[shell];
  for (int i : {e, f}) {
    const double before = squared(s.shell_count[i][shell] - expected);
    s.shell_count[i][shell] += sign;
    // Going from 2 to 3 partners in shell 3 gives 5 · (1.0312 − 0.0002) ≈ 5.155.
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
    // Both residues carry the term: at 3.5 Å b is 0.09 and the sum moves by 0.18.
    s.bnd += 2 * sign * b;
  }
}

}  // namespace pelmo
