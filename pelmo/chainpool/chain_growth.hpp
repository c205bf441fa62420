// Random growth of one flexible Cα segment: points 3.8 Å apart in directions drawn from the
// order-18 Fibonacci grid, kept or refused by the virtual bond-angle table and the dihedral
// table of a random coil or of native proteins, never closer than 3.8 Å to earlier points.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "sasdata/geometry.hpp"  // for DirectionGrid

namespace pelmo::chainpool {

// The chain types of a run.
enum class ChainType { random_coil = 0, native_like = 1 };

// The Cα virtual bond (Å); also the closest two non-neighbouring points may come.
inline constexpr double virtual_bond = 3.8;
// Attempts at one point before the segment starts again behind its first bond.
inline constexpr int attempts_per_point = 4182;
// 5° bins of the virtual bond angle: 36 up to 180° and bin 37 for a straight or folded step.
inline constexpr int bending_bins = 37;

// Acceptance of a virtual bond angle by 5° bin (index bin − 1) for the chain type.
const std::array<double, bending_bins>& bending_acceptance(ChainType type);
// Acceptance of the random coil for a dihedral bin and a bending bin, both 1..36.
double random_coil_dihedral_acceptance(int dihedral_bin, int bending_bin);
// Acceptance of the native map's level 0..3 through its penalty (1, 1/3, 1/9, 0).
double native_dihedral_acceptance(double bending_angle, double dihedral_angle);

// The growth of one run: one chain type, the grid of bond vectors, and the bond angle last
// accepted, which the dihedral test of the next point pairs with.
class ChainGrowth {
 public:
  explicit ChainGrowth(ChainType type);

  // Grows n points (x, y, z each) into points from the origin, drawing from ran1 with seed;
  // points 1 and 2 are always written, so points holds at least max(n, 2) points.
  void s_dumloop1(int n, std::span<double> points, std::int32_t& seed);

  // The order-18 direction grid the bonds are drawn from (model building orients with it).
  const DirectionGrid& grid() const { return grid_; }
  // Candidates tried by this growth so far, from the third point on (for speed figures).
  long long attempts() const { return attempts_; }

 private:
  // Draws a grid direction; returns the index of its bond vector's first component.
  int draw_bond(std::int32_t& seed) const;
  // Whether the candidate at point j (1-based, j ≥ 3) passes the angle and dihedral tests;
  // theta (degrees) gets its bond angle.
  bool passes_tables(int j, std::span<const double> points, std::int32_t& seed, double& theta);

  ChainType type_;
  const std::array<double, bending_bins>* bending_;
  DirectionGrid grid_;
  std::vector<double> bonds_;  // the grid's bond vectors, 3.8 Å long, x, y, z each
  double previous_theta_ = 0.0;
  long long attempts_ = 0;
};

// Whether two points are closer than 3.8 Å: a box test per axis, then the squared distance.
bool too_close(const double* p, const double* q);
// Whether the point j (1-based) lies within 3.8 Å of one of the points 1 .. j − 2.
bool clashes_with_earlier(int j, std::span<const double> points);

}  // namespace pelmo::chainpool
