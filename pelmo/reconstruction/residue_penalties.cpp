// The chain penalties of the reconstruction and their updates.
#include "residue_penalties.hpp"

#include <algorithm>
#include <cmath>

#include "num/sorting.hpp"  // for ind2num

namespace pelmo::reconstruction {

// Scores a residue chain by its pair-distance histogram and its radius of gyration, in full from
// the tables or by differences for a move. A trial is scored while the tables still hold the old
// values: histupd reads the old distances there, and cenupd keeps its trial values beside the
// committed ones. On acceptance setsel writes the move into both tables, so it must run after the
// scoring, and cenupd with k < 0 promotes its trial.
void histpen(int n, std::span<const double> distances, ChainState& state) {
  chain_state_full(
      n, [&](int i, int j) { return distances[pair_slot(std::max(i, j), std::min(i, j))]; },
      ShellLimit::up_to_ten, state);
}

void histupd(int n, std::span<const double> distances, std::span<const ChangedDistance> changed,
             ChainState& s) {
  // The state is normalised per residue, so it is scaled back to chain totals before whole pairs
  // are subtracted and added, then divided by n again.
  s.his *= n;
  s.bnd *= n;
  const std::size_t residue_pairs = pair_slot(n, 0);
  for (const ChangedDistance& pair : changed) {
    if (pair.index >= residue_pairs) continue;
    const double d_old = distances[pair.index], d_new = pair.distance;
    if (d_old > chain_shells && d_new > chain_shells) continue;
    int i = 0, j = 0;
    ind2num(static_cast<int>(pair.index + 1), i, j);
    if (d_old <= chain_shells) chain_pair_change(s, i - 1, j - 1, d_old, -1);
    if (d_new <= chain_shells) chain_pair_change(s, i - 1, j - 1, d_new, +1);
  }
  s.his /= n;
  s.bnd /= n;
}

namespace {

double gyration_penalty(double sum, int n, double rg0) {
  const double ratio = std::sqrt(sum / n) / rg0 - 1.0;
  return ratio * ratio;
}

double squared_distance(const double* a, const std::array<double, 3>& c) {
  const double dx = a[0] - c[0], dy = a[1] - c[1], dz = a[2] - c[2];
  return dx * dx + dy * dy + dz * dz;
}

}  // namespace

void cenupd(int unit, int n, std::span<const double> xyz, int k, std::span<const int> moved,
            std::span<const double> new_xyz, double rg0, ChainGyration& g, double& penalty) {
  const int first = unit - n;
  if (k < 0) {
    g.centre = g.trial_centre;
    g.sum = g.trial_sum;
    return;
  }
  if (k == 0) {
    g.centre = {0.0, 0.0, 0.0};
    for (int i = first; i < unit; ++i) {
      for (int c = 0; c < 3; ++c) g.centre[c] += xyz[3 * i + c];
    }
    for (double& c : g.centre) c /= n;
    g.sum = 0.0;
    for (int i = first; i < unit; ++i) g.sum += squared_distance(&xyz[3 * i], g.centre);
    penalty = gyration_penalty(g.sum, n, rg0);
    return;
  }
  g.trial_centre = g.centre;
  for (int q = 0; q < k; ++q) {
    // The first k entries of moved must be distinct residues of the chain, because each one shifts
    // the centre here while the loop below visits chain residues once.
    for (int c = 0; c < 3; ++c) g.trial_centre[c] += (new_xyz[3 * q + c] - xyz[3 * moved[q] + c]) / n;
  }
  g.trial_sum = g.sum;
  // The centre shift changes the term of unmoved residues too. Residues at x = 0 and 2 have centre
  // 1 and sum 2; moving the second to 4 gives centre 2 and sum 2 + 3 + 3 = 8.
  for (int i = first; i < unit; ++i) {
    const double* y = &xyz[3 * i];
    for (int q = 0; q < k; ++q) {
      if (moved[q] == i) y = &new_xyz[3 * q];
    }
    g.trial_sum += squared_distance(y, g.trial_centre) - squared_distance(&xyz[3 * i], g.centre);
  }
  penalty = gyration_penalty(g.trial_sum, n, rg0);
}

void setsel(std::span<double> xyz, std::span<double> distances, std::span<const int> moved,
            std::span<const double> new_xyz, std::span<const ChangedDistance> changed) {
  for (std::size_t q = 0; q < moved.size(); ++q) {
    for (int c = 0; c < 3; ++c) xyz[3 * moved[q] + c] = new_xyz[3 * q + c];
  }
  for (const ChangedDistance& pair : changed) distances[pair.index] = pair.distance;
}

}  // namespace pelmo::reconstruction
