// Contact graph of rigid bodies. Only atom pairs within 2·d0 on every axis count, so the atoms
// are sorted (by counting) into a dense grid of cubic cells of edge 2·d0 over their bounding
// box, and each cell is compared with itself and the 13 neighbours that follow it; the pair
// sums per body pair then give the contacts in the order of the pair scan. The sums agree
// with the comparison of every pair (kept as detail::contactgraph_exhaustive) to rounding.
#include "sasdata/body_contacts.hpp"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

#include "sasdata/graph_components.hpp"  // for connected_components

namespace pelmo {
namespace {

const double* atom(std::span<const double> xyz, int body, int i) {
  return &xyz[3 * (static_cast<std::size_t>(body) * body_slot_atoms + i)];
}

// Adds one atom pair of two bodies: to the overlap or to the pair's contact sum.
struct PairSums {
  double d0;
  double overlap = 0;
  std::vector<double> contact;  // nb × nb, entry a·nb + b for a < b
  int nb;

  void add(const double* p, const double* q, int a, int b) {
    const double dx = std::fabs(p[0] - q[0]), dy = std::fabs(p[1] - q[1]),
                 dz = std::fabs(p[2] - q[2]), box = 2 * d0;
    if (dx >= box || dy >= box || dz >= box) return;
    const double v = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (v < d0) {
      overlap += 1 / std::max(v, 0.01) - 1 / d0;
    } else if (v < box) {
      contact[static_cast<std::size_t>(a) * nb + b] += 1 / v;
    }
  }
};

// Contacts from the pair sums, then X / nb and D.
void finish(int nb, const PairSums& sums, ContactGraph& graph) {
  graph.count.assign(nb, 0);
  graph.list.assign(nb, {});
  for (int a = 0; a < nb; ++a) {
    for (int b = a + 1; b < nb; ++b) {
      if (sums.contact[static_cast<std::size_t>(a) * nb + b] <= 0.25) continue;
      graph.list[a].push_back(b + 1);
      graph.list[b].push_back(a + 1);
      ++graph.count[a], ++graph.count[b];
      assert(graph.count[a] <= max_body_contacts && graph.count[b] <= max_body_contacts);
    }
  }
  graph.overlap = nb > 0 ? sums.overlap / nb : 0.0;
  std::vector<int> label, zero_based;
  auto neighbours = [&](int i) -> const std::vector<int>& {
    zero_based.clear();
    for (int b : graph.list[i]) zero_based.push_back(b - 1);
    return zero_based;
  };
  detail::connected_components(
      nb, [](int) { return true; }, neighbours, label, graph.disconnectivity);
}

// The atoms of all bodies sorted by cell, one array per coordinate; within a cell the atoms
// keep their input order, so the atoms of one body lie together and in increasing body order.
struct CellGrid {
  std::vector<double> x, y, z;
  std::vector<int> body;
  std::vector<double> body_value;  // the same numbers as doubles (exact), for the distance loop
  // The coordinates from the grid's corner and the bodies in single precision, for the
  // prefilter of the neighbour search (filled by fill_single when it is used).
  std::vector<float> xs, ys, zs, body_single;
  std::array<double, 3> corner{};
  double span = 0;  // the largest extent of the atoms over the three axes (∞ if not finite)
  std::vector<int> start;  // cell c holds atoms start[c] .. start[c + 1] − 1
  int nx = 1, ny = 1, nz = 1;
};

// Grids with more cells than this are coarsened (edges doubled until they fit): a few atoms
// far from the rest must not make the grid huge. Larger cells keep every pair within 2·d0 in
// the same or neighbouring cells; they only compare more pairs.
std::size_t cell_limit(std::size_t atoms) { return std::max<std::size_t>(4096, 2 * atoms); }

// Sorts the atoms with finite coordinates into cells of at least `edge`; an atom with an
// infinite or undefined coordinate fails every distance test and is left out.
void fill_grid(int nb, std::span<const int> ca_count, std::span<const double> xyz, double edge,
               CellGrid& grid, std::vector<int>& cell_of) {
  std::array<double, 3> low{}, high{};
  low.fill(std::numeric_limits<double>::infinity());
  high.fill(-std::numeric_limits<double>::infinity());
  grid.x.clear(), grid.y.clear(), grid.z.clear(), grid.body.clear(), grid.body_value.clear();
  std::size_t atoms = 0;
  for (int b = 0; b < nb; ++b) {
    for (int i = 0; i < ca_count[b]; ++i) {
      const double* p = atom(xyz, b, i);
      if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2])) continue;
      for (int c = 0; c < 3; ++c) low[c] = std::min(low[c], p[c]), high[c] = std::max(high[c], p[c]);
      ++atoms;
    }
  }
  // Cells along one axis; one cell when the extent is not finite (coordinates near ±1e308).
  std::array<double, 3> extent{};
  bool finite = atoms > 0;
  for (int c = 0; c < 3; ++c) {
    extent[c] = atoms > 0 ? high[c] - low[c] : 0.0;
    finite = finite && std::isfinite(extent[c]);
  }
  grid.corner = low;
  grid.span = finite ? std::max({extent[0], extent[1], extent[2]})
                     : std::numeric_limits<double>::infinity();
  auto cells_along = [&](int c) { return finite ? std::floor(extent[c] / edge) + 1 : 1.0; };
  const double limit = static_cast<double>(cell_limit(atoms));
  while (!(cells_along(0) * cells_along(1) * cells_along(2) <= limit)) edge *= 2;
  grid.nx = static_cast<int>(cells_along(0));
  grid.ny = static_cast<int>(cells_along(1));
  grid.nz = static_cast<int>(cells_along(2));
  const std::size_t cells = static_cast<std::size_t>(grid.nx) * grid.ny * grid.nz;
  auto index = [&](double v, int c, int count) {
    const double i = finite ? std::floor((v - low[c]) / edge) : 0.0;
    return std::min(static_cast<int>(i), count - 1);
  };
  grid.start.assign(cells + 1, 0);
  cell_of.clear();
  for (int b = 0; b < nb; ++b) {
    for (int i = 0; i < ca_count[b]; ++i) {
      const double* p = atom(xyz, b, i);
      if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2])) continue;
      const int cell = (index(p[0], 0, grid.nx) * grid.ny + index(p[1], 1, grid.ny)) * grid.nz +
                       index(p[2], 2, grid.nz);
      cell_of.push_back(cell);
      ++grid.start[cell + 1];
    }
  }
  for (std::size_t c = 0; c < cells; ++c) grid.start[c + 1] += grid.start[c];
  grid.x.resize(atoms), grid.y.resize(atoms), grid.z.resize(atoms), grid.body.resize(atoms);
  grid.body_value.resize(atoms);
  std::vector<int> next(grid.start.begin(), grid.start.end() - 1);
  std::size_t t = 0;
  for (int b = 0; b < nb; ++b) {
    for (int i = 0; i < ca_count[b]; ++i) {
      const double* p = atom(xyz, b, i);
      if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2])) continue;
      const int slot = next[cell_of[t++]]++;
      grid.x[slot] = p[0], grid.y[slot] = p[1], grid.z[slot] = p[2], grid.body[slot] = b;
      grid.body_value[slot] = b;
    }
  }
}

// The single-precision copies of the grid's atoms, from its corner.
void fill_single(CellGrid& grid) {
  const std::size_t atoms = grid.x.size();
  for (auto* v : {&grid.xs, &grid.ys, &grid.zs, &grid.body_single}) v->resize(atoms);
  for (std::size_t a = 0; a < atoms; ++a) {
    grid.xs[a] = static_cast<float>(grid.x[a] - grid.corner[0]);
    grid.ys[a] = static_cast<float>(grid.y[a] - grid.corner[1]);
    grid.zs[a] = static_cast<float>(grid.z[a] - grid.corner[2]);
    grid.body_single[a] = static_cast<float>(grid.body[a]);
  }
}

// The squared distance bound of the single-precision prefilter, or 0 when it cannot be used.
// A coordinate from the corner is rounded by at most span·2⁻²⁴ and an axis difference by
// as much again, so a pair within 2·d0 lies within 2·d0 + 4·span·2⁻²⁴ in single precision
// before the (relative, 2⁻²⁴ per operation) rounding of the squares and their sum. The
// margin taken, 2·d0·1e-5 + span·1e-6, is several times both; pairs let through by it take
// the exact test in double. The bound is kept inside the normal range of floats, far below
// the mark 1e30 of pairs of one body (squared distances reach at most 3·span² ≤ 3e24).
float single_bound(const CellGrid& grid, double d0) {
  const double reach = 2 * d0 * (1 + 1e-5) + grid.span * 1e-6, bound = reach * reach;
  if (!(grid.span <= 1e12) || !(bound >= 1e-30 && bound <= 1e26)) return 0;
  return static_cast<float>(bound * (1 + 1e-6));
}

// The pair sums of one cell. The cells of one (x, y) column follow each other in z, so the 13
// neighbours that follow a cell are the next cell in z and four runs of three consecutive
// cells (the next column in y, the three columns of the next row in x). Their atoms near the
// box of the cell's own atoms (and, when those are of one body, of other bodies) are copied
// into one list after the cell's own atoms, which every atom of the cell takes in one loop
// from the place after its own: the squared distances of all (a pair of one body marked as
// far), then a list of the near ones without a branch per pair. The near pairs take the sums
// of PairSums::add.
//
// The lists are made in `Real`: in double on the grid's coordinates, or in single precision
// on its copies from the corner with the bound of single_bound, which lets through every
// pair within 2·d0 and a few more; the sums test each listed pair again in double.
template <class Real>
class CellScan {
 public:
  CellScan(const CellGrid& grid, PairSums& sums, Real list_bound)
      : g_(grid), sums_(sums), box_(2 * sums.d0) {
    // Pairs whose squared distance lies above this bound are past 2·d0 whatever the rounding
    // of the root; those below take the exact tests.
    far_squared_ = box_ * box_ * (1 + 1e-12);
    list_bound_ = list_bound;
    if constexpr (std::is_same_v<Real, float>) {
      gx_ = g_.xs.data(), gy_ = g_.ys.data(), gz_ = g_.zs.data(), gb_ = g_.body_single.data();
    } else {
      gx_ = g_.x.data(), gy_ = g_.y.data(), gz_ = g_.z.data(), gb_ = g_.body_value.data();
    }
  }

  // Cell (ix, iy, iz) with its forward neighbours.
  void scan(int ix, int iy, int iz) {
    const int cell = cell_of(ix, iy, iz);
    const int first = g_.start[cell], end = g_.start[cell + 1];
    if (first == end) return;
    const int z0 = std::max(iz - 1, 0), z1 = std::min(iz + 1, g_.nz - 1);
    int runs = 0;
    auto column = [&](int jx, int jy) {
      if (jx >= g_.nx || jy < 0 || jy >= g_.ny) return;
      const int from = g_.start[cell_of(jx, jy, z0)], to = g_.start[cell_of(jx, jy, z1) + 1];
      if (from < to) runs_[runs++] = {from, to};
    };
    column(ix, iy + 1);
    for (int dy = -1; dy <= 1; ++dy) column(ix + 1, iy + dy);
    // One list: the cell's own atoms, the next cell in z, then the four runs. Every atom of
    // the cell takes the same loop over it, from the atom after it. Only neighbour atoms
    // near the box of the cell's own atoms go into the list, and when those are of one body,
    // only atoms of other bodies.
    low_ = {gx_[first], gy_[first], gz_[first]};
    high_ = low_;
    for (int a = first + 1; a < end; ++a) {
      const Real p[3] = {gx_[a], gy_[a], gz_[a]};
      for (int c = 0; c < 3; ++c) low_[c] = std::min(low_[c], p[c]), high_[c] = std::max(high_[c], p[c]);
    }
    lone_body_ = g_.body[first] == g_.body[end - 1] ? gb_[first] : Real(-1);
    count_ = 0;
    take_own(first, end);
    if (iz + 1 < g_.nz) gather(g_.start[cell + 1], g_.start[cell + 2]);
    for (int r = 0; r < runs; ++r) gather(runs_[r][0], runs_[r][1]);
    const std::size_t room = static_cast<std::size_t>(count_ + end - first);
    if (room > near_.size()) near_.resize(2 * room), squared_.resize(2 * room);
    for (int p = first; p < end; ++p) {
      found_ = 0;
      neighbours(p, p - first + 1);
      sum_near(p);
    }
  }

 private:
  int cell_of(int ix, int iy, int iz) const { return (ix * g_.ny + iy) * g_.nz + iz; }
  void reserve(int more) {
    const std::size_t need = static_cast<std::size_t>(count_) + more;
    if (need > x_.size()) {
      for (auto* v : {&x_, &y_, &z_, &body_}) v->resize(2 * need);
      index_.resize(2 * need);
    }
  }
  // The cell's own atoms open the list, so that each takes the later ones with the neighbours
  // in the same loop (in the order of the atoms, then of the neighbour runs).
  void take_own(int first, int end) {
    reserve(end - first);
    for (int a = first; a < end; ++a, ++count_) {
      x_[count_] = gx_[a], y_[count_] = gy_[a], z_[count_] = gz_[a];
      body_[count_] = gb_[a], index_[count_] = a;
    }
  }
  void gather(int from, int to) {
    reserve(to - from);
    if (static_cast<std::size_t>(to - from) > box_squared_.size()) box_squared_.resize(2 * (to - from));
    // The squared distance of each atom from the box (an atom of the lone body marked as
    // far), in a loop the compiler vectorises; max(d, 0) as (d + |d|)/2, exact both ways.
    constexpr Real far = far_mark;
    const Real lx = low_[0], ly = low_[1], lz = low_[2];
    const Real hx = high_[0], hy = high_[1], hz = high_[2], lone = lone_body_;
    const Real* __restrict gx = gx_ + from;
    const Real* __restrict gy = gy_ + from;
    const Real* __restrict gz = gz_ + from;
    const Real* __restrict gb = gb_ + from;
    Real* __restrict d2 = box_squared_.data();
    const int length = to - from;
    for (int t = 0; t < length; ++t) {
      const Real ex = gx[t] - hx, ey = gy[t] - hy, ez = gz[t] - hz;
      Real dx = lx - gx[t], dy = ly - gy[t], dz = lz - gz[t];
      dx = ex > dx ? ex : dx, dy = ey > dy ? ey : dy, dz = ez > dz ? ez : dz;
      dx = Real(0.5) * (dx + std::fabs(dx)), dy = Real(0.5) * (dy + std::fabs(dy)),
      dz = Real(0.5) * (dz + std::fabs(dz));
      d2[t] = dx * dx + dy * dy + dz * dz + static_cast<Real>(gb[t] == lone) * far;
    }
    // Kept without a branch per atom: an atom past 2·d0 from the box (by a margin over the
    // rounding) is past 2·d0 from every atom in it.
    const Real bound = std::is_same_v<Real, float> ? list_bound_ : Real(far_squared_ * (1 + 1e-9));
    int count = count_;
    for (int t = 0; t < length; ++t) {
      x_[count] = gx[t], y_[count] = gy[t], z_[count] = gz[t];
      body_[count] = gb[t], index_[count] = from + t;
      count += d2[t] <= bound;
    }
    count_ = count;
  }
  double squared_distance(int p, int q) const {
    const double dx = g_.x[p] - g_.x[q], dy = g_.y[p] - g_.y[q], dz = g_.z[p] - g_.z[q];
    return dx * dx + dy * dy + dz * dz;
  }
  // Atom p against the list from `start` (past p's own place): the near ones of other bodies
  // are listed.
  void neighbours(int p, int start) {
    // Added to the squared distance of a pair of one body: far past any bound, and finite,
    // so that the loop stays plain arithmetic the compiler vectorises.
    constexpr Real far = far_mark;
    const Real px = gx_[p], py = gy_[p], pz = gz_[p], own = gb_[p];
    const Real* __restrict x = x_.data();
    const Real* __restrict y = y_.data();
    const Real* __restrict z = z_.data();
    const Real* __restrict body = body_.data();
    Real* __restrict squared = squared_.data();
    const int count = count_;
    for (int t = start; t < count; ++t) {
      const Real dx = px - x[t], dy = py - y[t], dz = pz - z[t];
      squared[t] = dx * dx + dy * dy + dz * dz + static_cast<Real>(body[t] == own) * far;
    }
    // Listed without a branch per pair.
    int* __restrict near = near_.data();
    const int* __restrict index = index_.data();
    const Real bound = list_bound_;
    int found = found_;
    for (int t = start; t < count; ++t) {
      near[found] = index[t];
      found += squared[t] <= bound;
    }
    found_ = found;
  }
  // The sums of PairSums::add over the listed pairs of atom p, without its box test: an axis
  // difference of at least 2·d0 makes the distance at least 2·d0 as well (√(x·x) rounds to
  // |x|, and the sum of squares is at least x·x), so such a pair adds nothing either way.
  // Without a branch on the distance: a pair adds 0 (exactly nothing) to the sum it misses,
  // so the sums take the same terms in the same order. One division serves both sums, as
  // max(v, 0.01) = v whenever v ≥ d0 > 0.01 — and for smaller d0 a contact pair takes 1/v.
  void sum_near(int p) {
    const double d0 = sums_.d0, inverse_d0 = 1 / d0, box = box_;
    const int own = g_.body[p], nb = sums_.nb;
    const int* __restrict body = g_.body.data();
    const int* __restrict near = near_.data();
    double* __restrict contact = sums_.contact.data();
    double overlap = sums_.overlap;
    for (int f = 0; f < found_; ++f) {
      const int q = near[f];
      // A pair of one body is marked far, but with no bound left (d0 near the largest double)
      // it passes the lists.
      if (body[q] == own) continue;
      const double v = std::sqrt(squared_distance(p, q));  // d·d = |d|·|d|: PairSums' sum
      const bool overlapping = v < d0;
      const double inverse = 1 / (overlapping ? std::max(v, 0.01) : v);
      overlap += overlapping ? inverse - inverse_d0 : 0.0;
      const int a = std::min(own, body[q]), b = std::max(own, body[q]);
      contact[static_cast<std::size_t>(a) * nb + b] += !overlapping && v < box ? inverse : 0.0;
    }
    sums_.overlap = overlap;
  }

  const CellGrid& g_;
  PairSums& sums_;
  // Added to the squared distance of a pair of one body: past every bound, and finite.
  static constexpr Real far_mark = std::is_same_v<Real, float> ? Real(1e30) : Real(1e300);
  double box_, far_squared_;
  Real list_bound_;  // the bound of the near lists
  const Real *gx_, *gy_, *gz_, *gb_;  // the grid's atoms as the lists take them
  std::array<std::array<int, 2>, 4> runs_{};  // the non-empty neighbour runs past the own one
  std::vector<Real> x_, y_, z_, body_, squared_;  // the listed neighbours of one cell
  std::vector<int> index_;
  std::vector<Real> box_squared_;  // per atom of one neighbour run, from the box
  std::vector<int> near_;  // the near pairs of one atom
  std::array<Real, 3> low_{}, high_{};  // the box of the cell's own atoms
  Real lone_body_ = -1;                 // their body when they are of one body, else −1
  int count_ = 0, found_ = 0;
};

// Every cell with its forward neighbours.
template <class Real>
void scan_cells(const CellGrid& grid, PairSums& sums, Real list_bound) {
  CellScan<Real> cells(grid, sums, list_bound);
  for (int ix = 0; ix < grid.nx; ++ix)
    for (int iy = 0; iy < grid.ny; ++iy)
      for (int iz = 0; iz < grid.nz; ++iz) cells.scan(ix, iy, iz);
}

}  // namespace

void contactgraph(int nb, std::span<const int> ca_count, std::span<const double> xyz, double d0,
                  ContactGraph& graph) {
  PairSums sums{d0, 0, std::vector<double>(static_cast<std::size_t>(nb) * nb, 0.0), nb};
  // With d0 not positive no pair passes the box test (and none adds anything for NaN).
  if (d0 > 0) {
    // Work storage of the grid, reused by the next call (one per thread).
    thread_local CellGrid grid;
    thread_local std::vector<int> cell_of;
    // Cells a hair wider than 2·d0, so that the rounding of the cell index can never put two
    // atoms closer than 2·d0 on an axis two cells apart.
    fill_grid(nb, ca_count, xyz, 2 * d0 * (1 + 1e-9), grid, cell_of);
    // Near lists in single precision when the coordinates and d0 allow it (nearly always).
    if (const float bound = single_bound(grid, d0); bound > 0) {
      fill_single(grid);
      scan_cells<float>(grid, sums, bound);
    } else {
      scan_cells<double>(grid, sums, (2 * d0) * (2 * d0) * (1 + 1e-12));
    }
  }
  finish(nb, sums, graph);
}

namespace detail {

void contactgraph_exhaustive(int nb, std::span<const int> ca_count, std::span<const double> xyz,
                             double d0, ContactGraph& graph) {
  PairSums sums{d0, 0, std::vector<double>(static_cast<std::size_t>(nb) * nb, 0.0), nb};
  for (int a = 0; a < nb; ++a)
    for (int b = a + 1; b < nb; ++b)
      for (int i = 0; i < ca_count[a]; ++i)
        for (int j = 0; j < ca_count[b]; ++j) sums.add(atom(xyz, a, i), atom(xyz, b, j), a, b);
  finish(nb, sums, graph);
}

}  // namespace detail
}  // namespace pelmo
