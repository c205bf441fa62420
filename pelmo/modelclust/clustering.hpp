// Average-linkage (UPGMA) clustering of a packed distance matrix: the whole agglomerative tree,
// every merge step logged in "clustering.log", and the cut that balances few clusters against
// tight ones (the spread of the non-isolated clusters mapped onto the cluster count).
#pragma once

#include <span>
#include <string>
#include <vector>

namespace pelmo::modelclust {

// The capacity of the tables: models, cluster slots, members per cluster, steps.
inline constexpr int cluster_capacity = 100;

inline constexpr const char* capacity_mismatch = " -E-- Max no. of structures is inconsistent! ";
inline constexpr const char* wrong_cluster_count = "Wrong number of clusters";
inline constexpr const char* clustering_log = "clustering.log";

// One cluster of the best cut: its members (model numbers from 1) in list order.
using Cluster = std::vector<int>;

// The tree as merged, for the log and the tests.
struct MergeStep {
  double merge_distance = 0;  // linkage distance of the two clusters joined
  double new_average = 0;     // mean member-pair distance of the new cluster
  double spread = 0;          // mean within-cluster average of the non-isolated clusters
  std::vector<int> sizes;     // by slot (0: empty)
  std::vector<double> averages;
  std::vector<std::vector<int>> members;
};

// The whole tree: steps[s - 1] is step s (step 1: every model alone); the targets by step
// (index s - 1, 0 for step 1) and the best-cut step (0 for fewer than two models).
struct ClusterTree {
  std::vector<MergeStep> steps;
  std::vector<double> targets;
  double spread_min = 0, spread_max = 0;
  int best_cut = 0;
};

// Builds the tree of n models from the packed distances d (indxpr layout) and chooses the cut.
ClusterTree build_cluster_tree(int n, std::span<const double> d);
// Writes the tree's steps, targets and best cut to the unit, and "AvMin, AvMax: " to the console.
void write_cluster_log(int unit, const ClusterTree& tree);
// The clusters of the best cut, in increasing slot order; a failure when their count is not
// n - best cut + 1 (so fewer than two models stop with "Wrong number of clusters").
std::vector<Cluster> clusters_at_cut(int n, const ClusterTree& tree);

// Clusters the n models of the packed matrix d, writes "clustering.log" from its start and
// returns the clusters of the best cut. capacity must be 100.
std::vector<Cluster> clustmerge(int capacity, int n, std::span<const double> d);

}  // namespace pelmo::modelclust
