// Nearest-point searches, the fineness and the NSD, exhaustive and on a cell grid.
#include "discrepancy.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace pelmo::superpose {
namespace {

// One candidate of the exhaustive search: rejected on x, then y, then z, then taken when its
// squared distance is below the best (ties keep the earlier point). The rejections never change
// the answer; they only save work.
inline void try_candidate(const Point& p, const Point& b, int j, int& index, double& best) {
  const double dx = b[0] - p[0];
  const double dx2 = dx * dx;
  if (dx2 >= best) return;
  const double dy = b[1] - p[1];
  const double dy2 = dy * dy;
  if (dy2 >= best) return;
  const double dz = b[2] - p[2];
  const double dz2 = dz * dz;
  if (dz2 >= best) return;
  const double d2 = dx2 + dy2 + dz2;
  if (d2 < best) {
    best = d2;
    index = j;
  }
}

inline double squared_distance(const Point& p, const Point& b) {
  const double dx = b[0] - p[0], dy = b[1] - p[1], dz = b[2] - p[2];
  return dx * dx + dy * dy + dz * dz;
}

Point reflected(const Point& b, const Signs& signs) {
  return {signs[0] * b[0], signs[1] * b[1], signs[2] * b[2]};
}

double nsd_of_sums(double sum_a, std::size_t na, double fa2, double sum_b, std::size_t nb,
                   double fb2) {
  return std::sqrt(
      0.5 * (sum_b / (static_cast<double>(nb) * fa2) + sum_a / (static_cast<double>(na) * fb2)));
}

}  // namespace

double avgnn(std::span<const Point> points) {
  double sum = 0;
  for (std::size_t i = 0; i < points.size(); ++i) {
    double best = no_partner_distance2;
    int index = 0;
    for (std::size_t j = 0; j < points.size(); ++j) {
      if (j != i) try_candidate(points[i], points[j], static_cast<int>(j), index, best);
    }
    sum += std::sqrt(best);
  }
  const double mean = sum / static_cast<double>(points.size());
  return mean * mean;
}

void supdist(const Point& p, std::span<const Point> points, int& index, double& d2) {
  double best = squared_distance(p, points[0]);
  int found = 0;
  for (std::size_t j = 1; j < points.size(); ++j) {
    try_candidate(p, points[j], static_cast<int>(j), found, best);
  }
  index = found + 1;
  d2 = best;
}

void sdist(const Point& p, std::span<const Point> points, const Signs& signs, int& index,
           double& d2) {
  double best = squared_distance(p, reflected(points[0], signs));
  int found = 0;
  for (std::size_t j = 1; j < points.size(); ++j) {
    try_candidate(p, reflected(points[j], signs), static_cast<int>(j), found, best);
  }
  index = found + 1;
  d2 = best;
}

double nsd(std::span<const Point> a, double fa2, std::span<const Point> b, double fb2) {
  double sum_a = 0, sum_b = 0, d2 = 0;
  int index = 0;
  for (const Point& p : a) {
    supdist(p, b, index, d2);
    sum_a += d2;
  }
  for (const Point& p : b) {
    supdist(p, a, index, d2);
    sum_b += d2;
  }
  return nsd_of_sums(sum_a, a.size(), fa2, sum_b, b.size(), fb2);
}

double nsdflip(std::span<const Point> a, double fa2, std::span<const Point> b, double fb2,
               const Signs& signs) {
  double sum_a = 0, sum_b = 0, d2 = 0;
  int index = 0;
  for (const Point& p : a) {
    sdist(p, b, signs, index, d2);
    sum_a += d2;
  }
  for (const Point& p : b) {
    supdist(reflected(p, signs), a, index, d2);
    sum_b += d2;
  }
  return nsd_of_sums(sum_a, a.size(), fa2, sum_b, b.size(), fb2);
}

void NearestPointGrid::build(std::span<const Point> points) {
  points_ = points;
  const std::size_t n = points.size();
  std::array<double, 3> low{0, 0, 0}, high{0, 0, 0};
  for (int k = 0; k < 3; ++k) {
    low[k] = std::numeric_limits<double>::max();
    high[k] = std::numeric_limits<double>::lowest();
  }
  for (const Point& p : points) {
    for (int k = 0; k < 3; ++k) {
      low[k] = std::min(low[k], p[k]);
      high[k] = std::max(high[k], p[k]);
    }
  }
  if (n == 0) low = high = {0, 0, 0};
  // About two points per cell over the bounding box; a flat or thin set gets larger cells so
  // that the grid never has more than 2n + 8 cells.
  std::array<double, 3> extent{};
  double largest = 0;
  for (int k = 0; k < 3; ++k) {
    extent[k] = high[k] - low[k];
    largest = std::max(largest, extent[k]);
  }
  const double count = std::max<double>(static_cast<double>(n), 1.0);
  double volume = 1;
  for (int k = 0; k < 3; ++k) volume *= std::max(extent[k], largest * 1e-3);
  cell_ = largest > 0 ? std::cbrt(2.0 * volume / count) : 1.0;
  const double most_cells = 2 * count + 8;
  for (;;) {
    double cells = 1;
    for (int k = 0; k < 3; ++k) cells *= std::floor(extent[k] / cell_) + 1;
    if (cells <= most_cells) break;
    cell_ *= 1.25;
  }
  origin_ = low;
  for (int k = 0; k < 3; ++k) dims_[k] = static_cast<int>(std::floor(extent[k] / cell_)) + 1;
  const std::size_t cells = static_cast<std::size_t>(dims_[0]) * dims_[1] * dims_[2];
  cell_start_.assign(cells + 1, 0);
  cell_of_point_.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    const int c = (cell_of(points[i][2], 2) * dims_[1] + cell_of(points[i][1], 1)) * dims_[0] +
                  cell_of(points[i][0], 0);
    cell_of_point_[i] = c;
    ++cell_start_[c + 1];
  }
  for (std::size_t c = 0; c < cells; ++c) cell_start_[c + 1] += cell_start_[c];
  order_.resize(n);
  std::vector<int> fill(cell_start_.begin(), cell_start_.end() - 1);
  for (std::size_t i = 0; i < n; ++i) order_[fill[cell_of_point_[i]]++] = static_cast<int>(i);
}

int NearestPointGrid::cell_of(double coordinate, int axis) const {
  const double position = std::floor((coordinate - origin_[axis]) / cell_);
  if (!(position > 0)) return 0;  // also NaN
  return position >= dims_[axis] ? dims_[axis] - 1 : static_cast<int>(position);
}

bool NearestPointGrid::scan_cell(int ix, int iy, int iz, const Point& p, int excluded, int& index,
                                 double& d2) const {
  if (ix < 0 || iy < 0 || iz < 0 || ix >= dims_[0] || iy >= dims_[1] || iz >= dims_[2]) {
    return false;
  }
  const int c = (iz * dims_[1] + iy) * dims_[0] + ix;
  for (int k = cell_start_[c]; k < cell_start_[c + 1]; ++k) {
    const int j = order_[k];
    if (j == excluded) continue;
    const double dist2 = squared_distance(p, points_[j]);
    if (dist2 < d2 || (dist2 == d2 && index >= 0 && j < index)) {
      d2 = dist2;
      index = j;
    }
  }
  return true;
}

template <class ScanCell>
void NearestPointGrid::search_rings(const Point& p, const double& bound2, ScanCell&& scan) const {
  const int cx = cell_of(p[0], 0), cy = cell_of(p[1], 1), cz = cell_of(p[2], 2);
  const int most_rings = std::max({dims_[0], dims_[1], dims_[2]});
  const std::array<int, 3> c{cx, cy, cz};
  for (int r = 0; r <= most_rings; ++r) {
    // The points not yet scanned lie in cells at least r cells from the query's along one
    // axis, beyond one of the faces of the block of rings 0 .. r−1; sides without such cells
    // hold none. So they are at least as far as the nearest face with cells beyond it (also
    // for a query outside the grid, whose cell is the nearest border cell); the small margin
    // covers the rounding of the cell numbers.
    if (r > 0) {
      double reach = std::numeric_limits<double>::max();
      for (int k = 0; k < 3; ++k) {
        if (c[k] - r >= 0) reach = std::min(reach, p[k] - (origin_[k] + (c[k] - r + 1) * cell_));
        if (c[k] + r < dims_[k]) reach = std::min(reach, origin_[k] + (c[k] + r) * cell_ - p[k]);
      }
      if (reach == std::numeric_limits<double>::max()) return;  // every cell scanned
      reach -= 1e-6 * cell_;
      if (reach > 0 && reach * reach > bound2) return;
    }
    // The cells of ring r inside the grid: whole faces where |dz| or |dy| is r, else the two
    // cells at dx = ±r.
    const int z_first = std::max(-r, -cz), z_last = std::min(r, dims_[2] - 1 - cz);
    const int y_first = std::max(-r, -cy), y_last = std::min(r, dims_[1] - 1 - cy);
    const int x_first = std::max(-r, -cx), x_last = std::min(r, dims_[0] - 1 - cx);
    for (int dz = z_first; dz <= z_last; ++dz) {
      for (int dy = y_first; dy <= y_last; ++dy) {
        if (std::abs(dz) == r || std::abs(dy) == r) {
          for (int dx = x_first; dx <= x_last; ++dx) scan(cx + dx, cy + dy, cz + dz);
        } else {
          if (-r >= x_first) scan(cx - r, cy + dy, cz + dz);
          if (r <= x_last && r > 0) scan(cx + r, cy + dy, cz + dz);
        }
      }
    }
  }
}

void NearestPointGrid::nearest(const Point& p, int& index, double& d2, int excluded,
                               double start_d2) const {
  index = -1;
  d2 = start_d2;
  if (points_.empty()) return;
  search_rings(p, d2, [&](int ix, int iy, int iz) { scan_cell(ix, iy, iz, p, excluded, index, d2); });
}

void NearestPointGrid::nearest_two(const Point& p, int& index, double& d2,
                                   double& second_d2) const {
  index = -1;
  d2 = second_d2 = std::numeric_limits<double>::max();
  if (points_.empty()) return;
  search_rings(p, second_d2, [&](int ix, int iy, int iz) {
    if (ix < 0 || iy < 0 || iz < 0 || ix >= dims_[0] || iy >= dims_[1] || iz >= dims_[2]) return;
    const int c = (iz * dims_[1] + iy) * dims_[0] + ix;
    for (int k = cell_start_[c]; k < cell_start_[c + 1]; ++k) {
      const int j = order_[k];
      const double dist2 = squared_distance(p, points_[j]);
      if (dist2 < d2 || (dist2 == d2 && j < index)) {
        second_d2 = d2;
        d2 = dist2;
        index = j;
      } else if (dist2 < second_d2) {
        second_d2 = dist2;
      }
    }
  });
}

double avgnn_indexed(std::span<const Point> points, const NearestPointGrid& grid) {
  double sum = 0;
  int index = 0;
  double d2 = 0;
  for (std::size_t i = 0; i < points.size(); ++i) {
    grid.nearest(points[i], index, d2, static_cast<int>(i), no_partner_distance2);
    sum += std::sqrt(d2);
  }
  const double mean = sum / static_cast<double>(points.size());
  return mean * mean;
}

NsdEvaluator::NsdEvaluator(std::span<const Point> a, double fa2, double fb2)
    : a_(a), fa2_(fa2), fb2_(fb2), grid_a_(a) {}

namespace {

// How much nearer the nearest point is than the next one, from their squared distances.
double margin_of(double d2, double second_d2) {
  return second_d2 == std::numeric_limits<double>::max() ? std::numeric_limits<double>::max()
                                                          : std::sqrt(second_d2) - std::sqrt(d2);
}

// Allowance for the rounding of the margins and moves (Å).
constexpr double rounding_allowance = 1e-9;

}  // namespace

double NsdEvaluator::searched_in_full(std::span<const Point> b) {
  grid_b_.build(b);
  base_b_.assign(b.begin(), b.end());
  partner_of_a_.resize(a_.size());
  margin_of_a_.resize(a_.size());
  partner_of_b_.resize(b.size());
  margin_of_b_.resize(b.size());
  double sum_a = 0, sum_b = 0, d2 = 0, second = 0;
  int index = 0;
  for (std::size_t j = 0; j < a_.size(); ++j) {
    grid_b_.nearest_two(a_[j], index, d2, second);
    partner_of_a_[j] = index;
    margin_of_a_[j] = margin_of(d2, second);
    sum_a += d2;
  }
  for (std::size_t i = 0; i < b.size(); ++i) {
    grid_a_.nearest_two(b[i], index, d2, second);
    partner_of_b_[i] = index;
    margin_of_b_[i] = margin_of(d2, second);
    sum_b += d2;
  }
  return nsd_of_sums(sum_a, a_.size(), fa2_, sum_b, b.size(), fb2_);
}

double NsdEvaluator::from_partners(std::span<const Point> b, double largest_move) {
  bool grid_built = false;
  double sum_a = 0, sum_b = 0, d2 = 0;
  int index = 0;
  // A point of A: every point of B moved by at most largest_move.
  for (std::size_t j = 0; j < a_.size(); ++j) {
    if (margin_of_a_[j] > 2 * largest_move + rounding_allowance) {
      d2 = squared_distance(a_[j], b[static_cast<std::size_t>(partner_of_a_[j])]);
    } else {
      if (!grid_built) grid_b_.build(b);
      grid_built = true;
      grid_b_.nearest(a_[j], index, d2);
    }
    sum_a += d2;
  }
  // A point of B: moved by its own distance from the base.
  for (std::size_t i = 0; i < b.size(); ++i) {
    const double move = std::sqrt(squared_distance(b[i], base_b_[i]));
    if (margin_of_b_[i] > 2 * move + rounding_allowance) {
      d2 = squared_distance(b[i], a_[static_cast<std::size_t>(partner_of_b_[i])]);
    } else {
      grid_a_.nearest(b[i], index, d2);
    }
    sum_b += d2;
  }
  return nsd_of_sums(sum_a, a_.size(), fa2_, sum_b, b.size(), fb2_);
}

double NsdEvaluator::operator()(std::span<const Point> b) {
  if (a_.empty() || b.empty() || base_b_.size() != b.size()) return searched_in_full(b);
  double largest_move2 = 0;
  for (std::size_t i = 0; i < b.size(); ++i)
    largest_move2 = std::max(largest_move2, squared_distance(b[i], base_b_[i]));
  // A move beyond a twentieth of the fineness (a line-search step, another orientation) keeps
  // few partners: the set is searched in full and becomes the new base.
  if (!(largest_move2 <= 0.0025 * fb2_)) return searched_in_full(b);
  return from_partners(b, std::sqrt(largest_move2));
}

}  // namespace pelmo::superpose
