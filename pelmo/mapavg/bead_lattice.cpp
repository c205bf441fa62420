// The bead lattice generator and the occupancy of its knots. The occupancy search runs over a
// grid of cells 2r wide: each knot still receives its increments in atom order, so the sums
// are those of the search over every knot.
#include "bead_lattice.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "point_cells.hpp"  // for PointCells
#include "sys/format.hpp"    // for write_list_directed
#include "sys/messages.hpp"  // for i05mes
#include "sys/units.hpp"     // for console_output_unit

namespace pelmo::mapavg {
namespace {

// The indices k of lowest..highest whose coordinate k·step + offset can lie strictly between
// low and high (one more at each end, the caller tests the box): the lattice loops then visit
// the knots near the box only, so that a small box far from the centre, whose half-size is
// large against r, costs no more than the knots it holds.
std::pair<long, long> indices_near(double low, double high, double step, double offset,
                                   long lowest, long highest) {
  const double first = std::floor((low - offset) / step);
  const double last = std::ceil((high - offset) / step);
  long from = lowest, to = highest;
  if (first > static_cast<double>(lowest)) {
    from = first <= static_cast<double>(highest) ? static_cast<long>(first) : highest + 1;
  }
  if (last < static_cast<double>(highest)) {
    to = last >= static_cast<double>(lowest) ? static_cast<long>(last) : lowest - 1;
  }
  return {from, to};
}

double squared_distance(const double* a, const double* b) {
  const double dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
  return dx * dx + dy * dy + dz * dz;
}

}  // namespace

void damprlpd(double& half_size, double r, int& n, int nmax, std::vector<double>& xyz,
              const Box& box, int& status) {
  n = 0;
  xyz.clear();
  status = 1;
  if (r <= 0) {
    i05mes("DAMPRLPD --E-  non-positive rAtom ");
    return;
  }
  const double d = 2 * r;
  // Beads across the half-size: past a billion (or not a number, from a box of infinite or
  // NaN coordinates) no lattice of this radius could be stored, and the count would not fit
  // the integer it is kept in.
  const double beads_across = 2 * half_size / d;
  if (!(beads_across < 1e9)) {
    i05mes("DAMPRLPD --E-  lattice too large for rAtom ");
    return;
  }
  const long g = static_cast<long>(beads_across);
  const long p = g % 2;
  if (p == 1) {
    // An odd count of beads across: the outer beads need a little more room.
    const double h = (static_cast<double>(g) + 1.0 / (2.0 * static_cast<double>(g))) * r;
    if (half_size <= h) half_size = h;
  }
  const long half = g / 2;
  const double layer_spacing = r * std::sqrt(2.0);
  const long layers = static_cast<long>(half_size / layer_spacing);
  const auto [first_layer, last_layer] =
      indices_near(box.zmin, box.zmax, layer_spacing, 0.0, -layers, layers);
  for (long i = first_layer; i <= last_layer; ++i) {
    const long v = ((i % 2) + p) % 2;  // -1, 0 or 1: the sign follows i
    const double shift = static_cast<double>(v) * r;
    const double z = static_cast<double>(i) * layer_spacing;
    const auto [first_j, last_j] = indices_near(box.xmin, box.xmax, d, shift, -half - 1, half + 1);
    const auto [first_m, last_m] = indices_near(box.ymin, box.ymax, d, shift, -half - 1, half + 1);
    for (long j = first_j; j <= last_j; ++j) {
      for (long m = first_m; m <= last_m; ++m) {
        const double x = static_cast<double>(j) * d + shift;
        const double y = static_cast<double>(m) * d + shift;
        if (!(box.xmin < x && x < box.xmax && box.ymin < y && y < box.ymax && box.zmin < z &&
              z < box.zmax))
          continue;
        if (n >= nmax) {
          write_list_directed(console_output_unit, {"DAMPRLPD --E-  nAtoms exceeds", nmax});
          n = 0;
          xyz.clear();
          return;
        }
        xyz.insert(xyz.end(), {x, y, z});
        ++n;
      }
    }
  }
  status = 0;
}

double bead_overlap(double u) { return u < 1 ? (1 - u) * (1 - u) * (1 + u / 2) : 0.0; }

Occupancy occupancy_of(const std::vector<double>& atom_xyz, const std::vector<double>& knot_xyz,
                       double r) {
  const std::size_t knots = knot_xyz.size() / 3, atoms = atom_xyz.size() / 3;
  Occupancy result;
  result.occupancy.assign(knots, 0.0);
  result.hits.assign(knots, 0);
  if (knots == 0) return result;
  const double d = 2 * r, remote_limit = 2 * r * r;
  const PointCells cells(knot_xyz, knots, d);
  for (std::size_t a = 0; a < atoms; ++a) {
    const double* p = &atom_xyz[3 * a];
    double best = std::numeric_limits<double>::max();
    int nearest = -1;
    cells.for_each_near(p, [&](int k) {
      const double* q = &knot_xyz[3 * static_cast<std::size_t>(k)];
      const double d2 = squared_distance(p, q);
      if (d2 < best || (d2 == best && k < nearest)) {
        best = d2;
        nearest = k;
      }
      if (std::abs(p[0] - q[0]) < d && std::abs(p[1] - q[1]) < d && std::abs(p[2] - q[2]) < d)
        result.occupancy[static_cast<std::size_t>(k)] += bead_overlap(std::sqrt(d2) / d);
    });
    if (nearest < 0 || best > remote_limit) {
      // Beyond r·√2 of the cells around it: the nearest knot may lie anywhere.
      best = std::numeric_limits<double>::max();
      for (std::size_t k = 0; k < knots; ++k) {
        const double d2 = squared_distance(p, &knot_xyz[3 * k]);
        if (d2 < best) {
          best = d2;
          nearest = static_cast<int>(k);
        }
      }
      if (best > remote_limit)
        result.remote.emplace_back(static_cast<int>(a) + 1, std::sqrt(best) / r);
    }
    ++result.hits[static_cast<std::size_t>(nearest)];
  }
  return result;
}

}  // namespace pelmo::mapavg
