// Resolution tables through the library's reader (resol) and its interpolation and sums
// (aigrid, smear).
#include "resolution_sets.hpp"

#include <algorithm>

#include "sasdata/curve_rebinning.hpp"  // for aigrid, smear, resolution_stride
#include "sasdata/resolution.hpp"       // for resol

namespace pelmo::rigidfitcv {

int ResolutionSets::build(const std::string& file_name, int set, std::span<const double> s) {
  for (std::size_t t = 0; t < tables_.size(); ++t) {
    const ResolutionNodes& have = tables_[t];
    // The points must agree exactly and in number. The file name is not compared, so one object
    // should serve a single resolution file.
    if (have.set == set && std::equal(have.s.begin(), have.s.end(), s.begin(), s.end())) {
      return static_cast<int>(t);
    }
  }
  ResolutionNodes t;
  t.set = set;
  t.s.assign(s.begin(), s.end());
  const int n = static_cast<int>(s.size());
  // Each point owns a column of resolution_stride entries, even when fewer nodes are used.
  t.nodes.assign(static_cast<std::size_t>(resolution_stride) * n, 0.0);
  t.weights.assign(static_cast<std::size_t>(resolution_stride) * n, 0.0);
  t.nfold = requested_nodes;
  resol(resolution_unit, t.s, n, file_name, set, t.nfold, n, resolution_stride, t.nodes,
        t.weights);
  tables_.push_back(std::move(t));
  // Tables are only appended, so earlier indices stay valid, but a reference from table() may not
  // survive a later build.
  return static_cast<int>(tables_.size()) - 1;
}

double ResolutionSets::largest_node(std::span<const int> indices) const {
  double largest = 0;
  for (int index : indices) {
    const ResolutionNodes& t = tables_[index];
    const int n = static_cast<int>(t.s.size());
    for (int p = 0; p < n; ++p) {
      // Only the first nfold entries of a column count; with stride 20, node 3 of point 2 is
      // element 43.
      for (int q = 0; q < t.nfold; ++q) largest = std::max(largest, t.nodes[p * resolution_stride + q]);
    }
  }
  return largest;
}

void smeared_model(const ResolutionNodes& t, std::span<const double> grid,
                   std::span<const double> intensity, std::span<double> model, SmearWork& work) {
  const int n = static_cast<int>(t.s.size());
  // The scratch keeps its capacity between calls, which spares an allocation for repeated
  // smearing.
  work.node_intensity.resize(static_cast<std::size_t>(resolution_stride) * n);
  // Interpolation must precede the sum, and the grid should reach the largest node.
  aigrid(static_cast<int>(grid.size()), grid, intensity, t.nodes, n, t.nfold, work.node_intensity);
  smear(n, t.nfold, work.node_intensity, t.weights, model);
}

}  // namespace pelmo::rigidfitcv
