// Average linkage over a packed strictly-lower-triangle matrix: the surviving slot of a merge is
// the higher one, so a cluster's slot is the largest model number among its members.
#include "clustering.hpp"

#include <cmath>

#include "num/sorting.hpp"                // for minmax
#include "sasdata/multipole_tables.hpp"  // for indxpr
#include "sys/captions.hpp"               // for outdnum, outinum
#include "sys/failure.hpp"                // for fail
#include "sys/format.hpp"                 // for write_formatted, write_list_directed
#include "sys/units.hpp"                  // for open_unit, write_line

namespace pelmo::modelclust {
namespace {

// The packed entry of the pair (k, l), k != l, 1-based slots.
double& pair_entry(std::vector<double>& w, int k, int l) {
  // indxpr is called with the larger slot first and counts from 1, hence the swap and the - 1. The
  // reference lets merge_closest_pair overwrite distances in place.
  return k > l ? w[indxpr(k, l) - 1] : w[indxpr(l, k) - 1];
}

double largest(std::span<const double> d) {
  if (d.empty()) return 0;
  double lo = 0, hi = 0;
  minmax(d, lo, hi);
  return hi;
}

// Mean within-cluster average over the occupied slots of two or more members.
double step_spread(const MergeStep& step) {
  double sum = 0;
  int count = 0;
  for (std::size_t k = 0; k < step.sizes.size(); ++k) {
    if (step.sizes[k] > 1) {
      sum += step.averages[k];
      ++count;
    }
  }
  // Clusters weigh the same whatever their size: averages 2 (two members) and 4 (ten members) give
  // 3.
  return count > 0 ? sum / count : 0;
}

// Finds the smallest distance between occupied slots and joins the lower slot k2 into the higher
// slot k1. At least two slots must be occupied, otherwise k1 and k2 stay 0 and index before the
// arrays. dmin starts above the largest distance so that the first pair is taken; of equal pairs
// the first found stays.
void merge_closest_pair(int n, double dmax, std::vector<double>& w, MergeStep& step) {
  double dmin = dmax + 1.0;
  int k1 = 0, k2 = 0;
  for (int k = 2; k <= n; ++k) {
    if (step.sizes[k - 1] == 0) continue;
    for (int l = 1; l < k; ++l) {
      if (step.sizes[l - 1] == 0) continue;
      const double d = pair_entry(w, k, l);
      if (d < dmin) {
        dmin = d;
        k1 = k;
        k2 = l;
      }
    }
  }
  const double p = step.sizes[k1 - 1], q = step.sizes[k2 - 1], m = p + q;
  const double h1 = step.averages[k1 - 1], h2 = step.averages[k2 - 1];
  // The sum of the member-pair distances, between the two clusters and within them, over the m(m -
  // 1)/2 pairs. With p = 2, h1 = 4, q = 1, h2 = 0 and dmin = 6 this is 2 * (12 + 4) / 6 = 5.33,
  // the mean of 4, 6 and 6.
  const double h = 2 * (dmin * p * q + 0.5 * ((p - 1) * p * h1 + (q - 1) * q * h2)) / (m * (m - 1));
  std::vector<int>& joined = step.members[k1 - 1];
  joined.insert(joined.end(), step.members[k2 - 1].begin(), step.members[k2 - 1].end());
  step.members[k2 - 1].clear();
  step.sizes[k1 - 1] = static_cast<int>(m);
  step.sizes[k2 - 1] = 0;
  step.averages[k1 - 1] = h;
  step.averages[k2 - 1] = 0;
  step.merge_distance = dmin;
  step.new_average = h;
  // Slot k2 is already marked empty, so the loop passes over it. p and q still hold the sizes
  // before the merge: p = 2 and q = 1 with distances 3 and 6 give 4.
  for (int l = 1; l <= n; ++l) {
    if (l == k1 || step.sizes[l - 1] == 0) continue;
    pair_entry(w, k1, l) = (p * pair_entry(w, k1, l) + q * pair_entry(w, k2, l)) / m;
  }
}

void choose_cut(int n, double dmax, ClusterTree& tree) {
  tree.spread_max = 0;
  tree.spread_min = dmax + 1.0;
  for (int s = 2; s <= n; ++s) {
    const double sp = tree.steps[s - 1].spread;
    if (sp > tree.spread_max) tree.spread_max = sp;
    if (sp < tree.spread_min) tree.spread_min = sp;
  }
  tree.targets.assign(n, 0.0);
  if (n < 2) return;
  // Two models always end here, as their single step makes both limits equal; the slope below
  // would divide by zero.
  if (tree.spread_max == tree.spread_min) {
    tree.best_cut = n;  // no scale: all models in one cluster
    return;
  }
  const double slope = (n - 2) / (tree.spread_max - tree.spread_min);
  double best = 2.0 * n;
  for (int s = 2; s <= n; ++s) {
    // The spread is stretched onto 0 to n - 2 and added to the cluster count plus one. For n = 4
    // and spreads 1, 2, 5 the slope is 0.5 and the targets are 4, 3.5 and 4, so step 3 wins; equal
    // targets keep the earlier step.
    const double t = (tree.steps[s - 1].spread - tree.spread_min) * slope + (n - s + 2);
    tree.targets[s - 1] = t;
    if (t < best) {
      best = t;
      tree.best_cut = s;
    }
  }
  // A best target of n means that no step scored below it. For n = 4, spreads 2, 3, 4 give 4 at
  // each step, and 4 <= 3 * 2 then selects one cluster; spreads 1, 3, 5 do the same, but 5 > 3 * 1
  // keeps step 2.
  if (std::abs(best - n) < 1e-5 && tree.spread_max <= (n - 1) * tree.spread_min) {
    tree.best_cut = n;
  }
}

}  // namespace

ClusterTree build_cluster_tree(int n, std::span<const double> d) {
  ClusterTree tree;
  // Merging overwrites the distances, so it works on a copy and the caller can still read d.
  std::vector<double> w(d.begin(), d.end());
  const double dmax = largest(d);
  MergeStep first;
  first.sizes.assign(n, 1);
  first.averages.assign(n, 0.0);
  for (int k = 1; k <= n; ++k) first.members.push_back({k});
  tree.steps.push_back(first);
  for (int s = 2; s <= n; ++s) {
    MergeStep step = tree.steps.back();
    merge_closest_pair(n, dmax, w, step);
    step.spread = step_spread(step);
    tree.steps.push_back(std::move(step));
  }
  choose_cut(n, dmax, tree);
  return tree;
}

void write_cluster_log(int unit, const ClusterTree& tree) {
  const int n = static_cast<int>(tree.steps.size());
  for (int s = 2; s <= n; ++s) {
    const MergeStep& step = tree.steps[s - 1];
    write_line(unit, "");
    outinum(unit, "Step number", s);
    outdnum(unit, "Distance between merged clusters", step.merge_distance);
    outdnum(unit, "Average dist within new cluster", step.new_average);
    write_list_directed(unit, {"Distance: Cluster members"});
    for (int k = 0; k < n; ++k) {
      if (step.sizes[k] == 0) continue;
      std::vector<FormatValue> values{step.averages[k], ":"};
      for (int member : step.members[k]) values.emplace_back(member);
      write_formatted(unit, "(F9.4,A,100I3)", values);
    }
    outdnum(unit, "Average spread of non-isolated clusters", step.spread);
  }
  write_list_directed(console_output_unit, {"AvMin, AvMax: ", tree.spread_min, tree.spread_max});
  write_line(unit, "");
  for (int s = 2; s <= n; ++s) {
    write_list_directed(unit, {"#, Target: ", s, tree.targets[s - 1]});
  }
  outinum(unit, "Best-Cut step", tree.best_cut);
  write_line(unit, "");
}

std::vector<Cluster> clusters_at_cut(int n, const ClusterTree& tree) {
  // Each merge removes one cluster, so five models cut at step 3 leave 3.
  const int expected = n - tree.best_cut + 1;
  std::vector<Cluster> clusters;
  if (tree.best_cut >= 1) {
    const MergeStep& step = tree.steps[tree.best_cut - 1];
    for (int k = 0; k < n; ++k) {
      if (step.sizes[k] > 0) clusters.push_back(step.members[k]);
    }
  }
  if (static_cast<int>(clusters.size()) != expected || clusters.empty()) fail(wrong_cluster_count);
  return clusters;
}

std::vector<Cluster> clustmerge(int capacity, int n, std::span<const double> d) {
  if (capacity != cluster_capacity) fail(capacity_mismatch);
  const ClusterTree tree = build_cluster_tree(n, d);
  constexpr int log_unit = 77;
  if (open_unit(log_unit, clustering_log, {.status = FileStatus::replace}) != 0) fail(" Cannot open file ", clustering_log);
  write_cluster_log(log_unit, tree);
  // Closed here because run_modelclust reopens this file on the same unit number to append its
  // summary.
  close_unit(log_unit);
  return clusters_at_cut(n, tree);
}

}  // namespace pelmo::modelclust
