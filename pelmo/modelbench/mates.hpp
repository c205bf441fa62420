// The extra bodies the renderer computes from the loaded ones: the homodimer copy (body 1
// turned by 180° about y through the origin) and the symmetry mates (the images of bodies
// 1..nsymbase under the rotations of a point group Pn or Pnm, n ≤ 6, m ≤ 2), rebuilt each time
// their trigger body is drawn.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "bench.hpp"

namespace pelmo::modelbench {

// A point of three double-precision coordinates, Å.
using Point3d = std::array<double, 3>;

// The orders n and m of a point-group symbol, upper-cased in place; nothing when refused
// (first character not "P", n above 6, m above 2 or above n; a missing, non-digit or below-2
// character counts as 1).
struct SymmetryOrders {
  int n = 1, m = 1;
};
std::optional<SymmetryOrders> symmetry_orders(std::string& sym);
// The Euler angles (radians) of the n·m − 1 operations of a group, in order: (0, 0, 2πi/n) for
// i = 1..n − 1, then, for m = 2, (0, π, 2πi/n) for i = 1..n.
std::vector<Point3d> symmetry_operations(const SymmetryOrders& orders);

// The images of the na points under the group's operations, operation after operation; when
// the symbol is refused or the images exceed cap, flag := 1 and nout and out stay as they
// were (flag is never cleared).
void symmates(int na, const std::vector<Point3d>& p, std::string& sym, int cap, int& nout,
              std::vector<Point3d>& out, int& flag);
// The images of one point (out: 30 points, zero first); flag := 1 for a refused symbol.
void symmatept(const Point3d& p, std::string& sym, int& nout, std::array<Point3d, 30>& out,
               int& flag);

// The homodimer copy as body 2 of body 1 when body 1 is atomic and 2L entries fit in the atom
// store (L = lastatom(1)); otherwise nothing.
void build_homodimer(Scene& scene);
// The mate body nsymbase + 1 of the images of bodies 1..nsymbase when the symbol is accepted,
// gives at least one image and they fit in the atom store; otherwise nothing.
void build_symmetry_mates(Scene& scene);

}  // namespace pelmo::modelbench
