// Residue-neighbour statistics of loopfill: the average neighbour-distance distribution of
// proteins and the expected neighbour counts per burial class (single-precision constants as
// the method gives them), and the hydrophobic contact and burial counts with switching weights.
#include "residue_neighbours.hpp"

#include <cmath>
#include <algorithm>
#include <cstdlib>
#include <utility>

#include "num/sorting.hpp"               // for ind2num
#include "sasdata/multipole_tables.hpp"  // for indxpr

namespace pelmo::loopfill {
namespace {

// Neighbours are counted, and distances histogrammed, up to this distance.
constexpr double neighbour_reach = 10.0;  // Å
// Bins of the distance histogram that enter the penalty.
constexpr int scored_bins = 10;
// Target histogram per residue and the widths of bins 5..10.
constexpr std::array<float, scored_bins> target = {0, 0, 0, 0, 0.5f, 3.1f, 2.3f, 1.8f, 3.7f, 3.9f};
constexpr std::array<float, 6> outer_widths = {0.2f, 0.3f, 0.3f, 0.3f, 0.5f, 0.7f};
// Expected neighbour count and spread of burial classes 1..4.
constexpr std::array<double, 4> expected_neighbours = {21, 17, 15, 10};
constexpr std::array<double, 4> neighbour_spread = {3.0, 4.0, 4.0, 5.0};
// Pairs farther apart than this take no part in the hydrophobic terms.
constexpr double hydrophobic_reach = 11.0;  // Å
// The contact weight ends here (single-precision constant).
constexpr double contact_reach = static_cast<double>(8.3f);  // Å
// Switching centres and half widths of the burial and the contact weights.
constexpr double burial_centre = 10.0, contact_centre = 7.3, ramp_half_width = 1.0;  // Å

double pair_at(std::span<const double> pair_distance, int i, int j) {
  return pair_distance[(i > j ? indxpr(i, j) : indxpr(j, i)) - 1];
}

double distance_penalty(int n, const std::array<int, 12>& h) {
  double sum = 0;
  for (int b = 1; b <= scored_bins; ++b) {
    const double width = b <= 4 ? 1.0 / ((5 - b) * static_cast<double>(n))
                                : static_cast<double>(outer_widths[b - 5]);
    const double r = (static_cast<double>(h[b]) / n - static_cast<double>(target[b - 1])) / width;
    sum += r * r;
  }
  return std::sqrt(sum) / 3;
}

// The change of Σ (n − ne)²/sd² when a residue's count has moved by `step` to `count`.
double burial_change(int count, int step, int burial_class) {
  const double ne = expected_neighbours[burial_class - 1];
  const double sd = neighbour_spread[burial_class - 1];
  return (2 * step * (count - ne) - 1) / (sd * sd);
}

// 1 for hydrophobic or neutral residues.
int partner(int residue_class) { return residue_class >= 0 ? 1 : 0; }

// Adds sign times the contribution of pair (a, b) at distance d for each hydrophobic end.
void add_hydrophobic_pair(int a, int b, double d, double sign, std::span<const int> classes,
                          const HydrophobicReference& reference, HydrophobicTerms& terms) {
  for (const auto& [end, other] : {std::pair{a, b}, std::pair{b, a}}) {
    if (classes[end - 1] != 1) continue;
    if (std::abs(end - other) >= 3) terms.burial += sign * rampw(d, burial_centre, ramp_half_width);
    if (d <= contact_reach) {
      terms.contacts += sign * rampw(d, contact_centre, ramp_half_width) *
                        (partner(classes[other - 1]) - reference.fraction[end - 1]);
    }
  }
}

// Calls visit(i, j, d_old, d_new) for each changed pair of residues i > j that lies within
// reach before or after the move (pairs with waters skipped).
template <class Visit>
void for_changed_residue_pairs(int n, std::span<const double> pair_distance,
                               std::span<const double> new_distance,
                               std::span<const int> pair_index, int changed, double reach,
                               Visit visit) {
  const int residue_pairs = n * (n - 1) / 2;
  for (int k = 0; k < changed; ++k) {
    const int p = pair_index[k];
    if (p > residue_pairs) continue;
    const double before = pair_distance[p - 1], after = new_distance[k];
    if (before > reach && after > reach) continue;
    int i = 0, j = 0;
    ind2num(p, i, j);
    visit(i, j, before, after);
  }
}

void fill_reference(int n, std::span<const int> classes, HydrophobicReference& reference) {
  int partners = 0;
  reference.hydrophobic = 0;
  for (int i = 0; i < n; ++i) {
    partners += partner(classes[i]);
    reference.hydrophobic += classes[i] == 1;
  }
  reference.fraction.assign(n, 0.0);
  for (int i = 2; i <= n - 1; ++i) {
    const int own = partner(classes[i - 2]) + partner(classes[i - 1]) + partner(classes[i]);
    reference.fraction[i - 1] = static_cast<float>(partners - own) / static_cast<float>(n - 3);
  }
  reference.fraction[0] = static_cast<float>(partners - partner(classes[0]) -
                                             partner(classes[1])) / static_cast<float>(n - 2);
  reference.fraction[n - 1] = static_cast<float>(partners - partner(classes[n - 2]) -
                                                 partner(classes[n - 1])) / static_cast<float>(n - 2);
}

}  // namespace

double rampw(double d, double a, double w) {
  if (d < 0) return 0.0;
  if (d <= a - w) return 1.0;
  if (d < a + w) return (a + w - d) / (2 * w);
  return 0.0;
}

void nbrpen(int n, std::span<const double> pair_distance, std::span<const int> burial_classes,
            NeighbourState& state) {
  state.histogram.fill(0);
  state.neighbours.assign(n, 0);
  double sum = 0;
  for (int i = 1; i <= n; ++i) {
    for (int j = 1; j <= n; ++j) {
      const int apart = std::abs(i - j);
      if (apart < 2) continue;
      const double d = pair_at(pair_distance, i, j);
      if (d > neighbour_reach) continue;
      ++state.histogram[static_cast<int>(d) + 1];
      if (apart >= 3) ++state.neighbours[i - 1];
    }
    const double ne = expected_neighbours[burial_classes[i - 1] - 1];
    const double sd = neighbour_spread[burial_classes[i - 1] - 1];
    sum += (state.neighbours[i - 1] - ne) * (state.neighbours[i - 1] - ne) / (sd * sd);
  }
  state.burial = std::sqrt(sum / n);
  state.distances = distance_penalty(n, state.histogram);
}

void nbrupd(int n, std::span<const double> pair_distance, std::span<const double> new_distance,
            std::span<const int> pair_index, int changed, std::span<const int> burial_classes,
            NeighbourState& state) {
  double sum = state.burial * state.burial * n;
  for_changed_residue_pairs(
      n, pair_distance, new_distance, pair_index, changed, neighbour_reach,
      [&](int i, int j, double before, double after) {
        if (i - j <= 1) return;
        for (const auto& [d, step] : {std::pair{before, -1}, std::pair{after, 1}}) {
          if (d > neighbour_reach) continue;
          state.histogram[static_cast<int>(d) + 1] += 2 * step;
          if (i - j < 3) continue;
          for (int r : {i, j}) {
            state.neighbours[r - 1] += step;
            sum += burial_change(state.neighbours[r - 1], step, burial_classes[r - 1]);
          }
        }
      });
  state.burial = std::sqrt(std::max(sum, 0.0) / n);
  state.distances = distance_penalty(n, state.histogram);
}

HydrophobicTerms hydpen(int n, std::span<const double> pair_distance,
                        std::span<const int> classes, HydrophobicReference& reference) {
  if (reference.fraction.empty()) fill_reference(n, classes, reference);
  HydrophobicTerms terms;
  if (reference.hydrophobic == 0) return terms;
  for (int a = 2; a <= n; ++a) {
    for (int b = 1; b < a; ++b) {
      const double d = pair_at(pair_distance, a, b);
      if (d <= hydrophobic_reach) add_hydrophobic_pair(a, b, d, 1.0, classes, reference, terms);
    }
  }
  terms.contacts /= reference.hydrophobic;
  terms.burial /= reference.hydrophobic;
  return terms;
}

void hydupd(int n, std::span<const double> pair_distance, int changed,
            std::span<const int> pair_index, std::span<const double> new_distance,
            std::span<const int> classes, const HydrophobicReference& reference,
            HydrophobicTerms& terms) {
  if (reference.hydrophobic == 0) return;
  const double mh = reference.hydrophobic;
  terms.contacts *= mh;
  terms.burial *= mh;
  for_changed_residue_pairs(
      n, pair_distance, new_distance, pair_index, changed, hydrophobic_reach,
      [&](int i, int j, double before, double after) {
        if (before <= hydrophobic_reach) {
          add_hydrophobic_pair(i, j, before, -1.0, classes, reference, terms);
        }
        if (after <= hydrophobic_reach) {
          add_hydrophobic_pair(i, j, after, 1.0, classes, reference, terms);
        }
      });
  terms.contacts /= mh;
  terms.burial /= mh;
}

}  // namespace pelmo::loopfill
