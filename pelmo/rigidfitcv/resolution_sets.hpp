// Resolution smearing of model curves: nodes and weights around every point of a curve,
// built from the resolution file once for each set and each distinct list of s points that
// names it (curves with equal points share them), and the smeared model at the points from a
// model intensity on the curve's grid.
#pragma once

#include <span>
#include <string>
#include <vector>

namespace pelmo::rigidfitcv {

// The resolution file is read on this unit.
inline constexpr int resolution_unit = 4;
// Nodes asked for each point.
inline constexpr int requested_nodes = 20;

// The nodes of one list of points: nfold nodes per point, stride 20.
struct ResolutionNodes {
  int set = 0;
  std::vector<double> s;  // the points they were built for
  int nfold = 1;
  std::vector<double> nodes, weights;  // 20 × N, column p for point p
};

// The sets in use: one node table per (set, points).
class ResolutionSets {
 public:
  // Builds the table of a curve that names set `set` with these points unless one with the
  // same set and points exists; returns its index.
  int build(const std::string& file_name, int set, std::span<const double> s);
  const ResolutionNodes& table(int index) const { return tables_[index]; }
  int size() const { return static_cast<int>(tables_.size()); }
  // The largest node of the given tables (0 when none).
  double largest_node(std::span<const int> indices) const;

 private:
  std::vector<ResolutionNodes> tables_;
};

// Scratch of one smearing (node intensities).
struct SmearWork {
  std::vector<double> node_intensity;
};

// The model at the points of the table from the intensity on the grid: interpolated at every
// node and summed with the weights.
void smeared_model(const ResolutionNodes& t, std::span<const double> grid,
                   std::span<const double> intensity, std::span<double> model, SmearWork& work);

}  // namespace pelmo::rigidfitcv
