// The normalized spatial discrepancy (NSD) of two point sets: each point's squared distance to
// the nearest point of the other set, scaled by that set's squared fineness (the square of the
// mean nearest-neighbour distance within it), averaged over both sets; below 1 the two
// structures agree at the resolution of their points. The exhaustive searches with their
// per-axis rejection, and a cell grid that returns the same nearest points much faster.
#pragma once

#include <array>
#include <span>
#include <vector>

#include "point_sets.hpp"  // for Point

namespace pelmo::superpose {

// Axis signs (+1 or −1 each) by which a set is reflected through coordinate planes.
using Signs = std::array<int, 3>;

// The squared fineness a point without a partner contributes (its distance stays √(1e20)).
inline constexpr double no_partner_distance2 = 1e20;

// Squared fineness of the set: the square of the mean distance from each point to its nearest
// other point.
double avgnn(std::span<const Point> points);
// Nearest point of the set to p: 1-based index (the lower one on ties) and squared distance.
void supdist(const Point& p, std::span<const Point> points, int& index, double& d2);
// As supdist with each point b of the set taken as (sx·bx, sy·by, sz·bz).
void sdist(const Point& p, std::span<const Point> points, const Signs& signs, int& index,
           double& d2);
// The NSD of sets A and B with their squared finenesses.
double nsd(std::span<const Point> a, double fa2, std::span<const Point> b, double fb2);
// The NSD of A and the set B with its coordinates multiplied by the signs.
double nsdflip(std::span<const Point> a, double fa2, std::span<const Point> b, double fb2,
               const Signs& signs);

// A uniform cell grid over a point set for nearest-point queries. The search visits the cells
// in rings of growing Chebyshev distance around the query's cell and stops once no unvisited
// cell can hold a point as near as the best; within a cell points keep their index order, and
// ties go to the lower index, so the answer is that of the exhaustive search, squared distance
// computed the same way. The set must outlive the grid (or the next build).
class NearestPointGrid {
 public:
  NearestPointGrid() = default;
  explicit NearestPointGrid(std::span<const Point> points) { build(points); }
  // Sorts the points into cells of about two points each (storage reused between builds).
  void build(std::span<const Point> points);
  // Nearest point to p other than `excluded` (0-based; −1: none): 0-based index and squared
  // distance; d2 starts from start_d2 and index stays −1 when nothing is nearer.
  void nearest(const Point& p, int& index, double& d2, int excluded = -1,
               double start_d2 = 1e300) const;
  // The nearest point as nearest() finds it, and the squared distance of the next nearest
  // point (the largest double without a second point).
  void nearest_two(const Point& p, int& index, double& d2, double& second_d2) const;

 private:
  template <class ScanCell>
  void search_rings(const Point& p, const double& bound2, ScanCell&& scan) const;
  int cell_of(double coordinate, int axis) const;
  bool scan_cell(int ix, int iy, int iz, const Point& p, int excluded, int& index,
                 double& d2) const;

  std::span<const Point> points_;
  std::array<double, 3> origin_{};
  double cell_ = 1;
  std::array<int, 3> dims_{1, 1, 1};
  std::vector<int> cell_start_;  // first entry of each cell in order_, one past the end last
  std::vector<int> order_;       // point indices sorted by cell, ascending within a cell
  std::vector<int> cell_of_point_;
};

// avgnn through a grid.
double avgnn_indexed(std::span<const Point> points, const NearestPointGrid& grid);

// The NSD of a fixed template and a moving set, as the minimiser's objective evaluates it
// thousands of times: the template's grid is built once, the moving set's grid when needed.
// Most calls move the set only a little from the last one searched in full (the difference
// steps of the minimiser): a point whose nearest partner was nearer than the next one by
// more than twice the distance moved keeps that partner, so only its distance is computed;
// the other points are searched. The partners are those of a full search, and the sums are
// the same to the last bit.
class NsdEvaluator {
 public:
  NsdEvaluator(std::span<const Point> a, double fa2, double fb2);
  // nsd(A, f_A², b, f_B²) for the current positions of the moving set.
  double operator()(std::span<const Point> b);

 private:
  double searched_in_full(std::span<const Point> b);
  double from_partners(std::span<const Point> b, double largest_move);

  std::span<const Point> a_;
  double fa2_, fb2_;
  NearestPointGrid grid_a_, grid_b_;
  // The moving set as last searched in full; for each point of A and of B its nearest partner
  // in the other set then and how much nearer it was than the next one (Å).
  std::vector<Point> base_b_;
  std::vector<int> partner_of_a_, partner_of_b_;
  std::vector<double> margin_of_a_, margin_of_b_;
};

}  // namespace pelmo::superpose
