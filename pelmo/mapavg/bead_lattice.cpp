// The bead lattice generator and the occupancy of its knots. The occupancy search runs over a
// grid of cells 2r wide: each knot still receives its increments in atom order, so the sums
// are those of the search over every knot.
#include "bead_lattice.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "sys/format.hpp"    // for write_list_directed
#include "sys/messages.hpp"  // for i05mes
#include "sys/units.hpp"     // for console_output_unit

namespace pelmo::mapavg {
namespace {

// Knots binned into cubic cells of a given edge.
class KnotCells {
 public:
  KnotCells(const std::vector<double>& xyz, double edge) : edge_(edge) {
    const std::size_t n = xyz.size() / 3;
    for (int k = 0; k < 3; ++k) {
      low_[k] = std::numeric_limits<double>::max();
      double high = std::numeric_limits<double>::lowest();
      for (std::size_t i = 0; i < n; ++i) {
        low_[k] = std::min(low_[k], xyz[3 * i + k]);
        high = std::max(high, xyz[3 * i + k]);
      }
      size_[k] = n == 0 ? 0 : static_cast<long>((high - low_[k]) / edge_) + 1;
    }
    cells_.resize(static_cast<std::size_t>(size_[0] * size_[1] * size_[2]));
    for (std::size_t i = 0; i < n; ++i) {
      std::array<long, 3> c{};
      for (int k = 0; k < 3; ++k) c[k] = cell(xyz[3 * i + k], k);
      cells_[index(c)].push_back(static_cast<int>(i));  // ascending knot numbers in each cell
    }
  }
  // Calls f(knot) for the knots of the cells around a point (3 × 3 × 3 cells).
  template <class F>
  void for_each_near(const double* p, F&& f) const {
    std::array<long, 3> c{};
    for (int k = 0; k < 3; ++k) c[k] = static_cast<long>(std::floor((p[k] - low_[k]) / edge_));
    for (long a = std::max(c[0] - 1, 0L); a <= std::min(c[0] + 1, size_[0] - 1); ++a)
      for (long b = std::max(c[1] - 1, 0L); b <= std::min(c[1] + 1, size_[1] - 1); ++b)
        for (long d = std::max(c[2] - 1, 0L); d <= std::min(c[2] + 1, size_[2] - 1); ++d)
          for (int knot : cells_[index({a, b, d})]) f(knot);
  }

 private:
  long cell(double x, int k) const {
    return std::clamp(static_cast<long>((x - low_[k]) / edge_), 0L, size_[k] - 1);
  }
  std::size_t index(const std::array<long, 3>& c) const {
    return static_cast<std::size_t>((c[0] * size_[1] + c[1]) * size_[2] + c[2]);
  }
  double edge_;
  std::array<double, 3> low_{};
  std::array<long, 3> size_{};
  std::vector<std::vector<int>> cells_;
};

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
  const long g = static_cast<long>(2 * half_size / d);
  const long p = g % 2;
  if (p == 1) {
    // An odd count of beads across: the outer beads need a little more room.
    const double h = (static_cast<double>(g) + 1.0 / (2.0 * static_cast<double>(g))) * r;
    if (half_size <= h) half_size = h;
  }
  const long half = g / 2;
  const double layer_spacing = r * std::sqrt(2.0);
  const long layers = static_cast<long>(half_size / layer_spacing);
  for (long i = -layers; i <= layers; ++i) {
    const long v = ((i % 2) + p) % 2;  // -1, 0 or 1: the sign follows i
    const double shift = static_cast<double>(v) * r;
    const double z = static_cast<double>(i) * layer_spacing;
    for (long j = -half - 1; j <= half + 1; ++j) {
      for (long m = -half - 1; m <= half + 1; ++m) {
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
  const KnotCells cells(knot_xyz, d);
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
