// The desk's regridding. The cells of the target points are extended downwards by the first
// target step and upwards by the last until they hold the input's extrapolated neighbours;
// each input triangle then gives every cell it reaches its share (the library's
// triangle_share, as the library's rebin takes it), the centre cell the rest of the unit.
// A cell is found by bisection: the highest edge below a value, which is the same cell as a
// scan of all edges, also where an uneven grid makes an edge fall below the one before it
// (the search then runs over the lowest edge at or above each place).
#include "desk_rebin.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "sasdata/curve_rebinning.hpp"  // for triangle_share

namespace pelmo::curvedesk {

namespace {

// The first count values are finite and strictly rising.
bool finite_and_rising(std::span<const double> x, int count) {
  for (int i = 0; i < count; ++i)
    if (!std::isfinite(x[static_cast<std::size_t>(i)])) return false;
  for (int i = 1; i < count; ++i)
    if (!(x[static_cast<std::size_t>(i)] > x[static_cast<std::size_t>(i - 1)])) return false;
  return true;
}

// The extended edge list E (from 0) and the number of edges put below the target's own.
struct CellEdges {
  std::vector<double> edges;
  int prepended = 0;
};

// The target's cells, each reaching from its point less half the step to the next (the last
// centred with the step before it), extended until the highest edge is not below above and
// the lowest not above below; nothing beyond the capacity.
std::optional<CellEdges> extended_edges(double below, double above, int m, std::span<const double> t) {
  const auto at = [t](int j) { return t[static_cast<std::size_t>(j)]; };
  std::vector<double> target;
  target.reserve(static_cast<std::size_t>(m) + 1);
  for (int j = 0; j + 1 < m; ++j) target.push_back(at(j) - (at(j + 1) - at(j)) / 2);
  const double last_step = at(m - 1) - at(m - 2);
  target.push_back(at(m - 1) - last_step / 2);
  target.push_back(at(m - 1) + last_step / 2);
  constexpr auto capacity = static_cast<std::size_t>(rebin_edge_capacity);
  while (above > target.back()) {
    if (target.size() >= capacity) return std::nullopt;
    target.push_back(target.back() + last_step);
  }
  // Steps down from the first edge until one reaches below; of two or more steps the last is
  // not used.
  const double first_step = at(1) - at(0);
  std::vector<double> down{target.front()};
  while (below < down.back()) {
    if (down.size() > capacity) return std::nullopt;
    down.push_back(down.back() - first_step);
  }
  const std::size_t steps = down.size() - 1;
  const std::size_t used = steps <= 1 ? steps : steps - 1;
  if (used + target.size() > capacity) return std::nullopt;
  CellEdges cells;
  cells.edges.reserve(used + target.size());
  for (std::size_t k = used; k >= 1; --k) cells.edges.push_back(down[k]);
  cells.edges.insert(cells.edges.end(), target.begin(), target.end());
  cells.prepended = static_cast<int>(used);
  return cells;
}

// The cell of a value: the highest k in 1..C with E(k) < x, 0 when there is none. The lowest
// edge from each place on rises with the place, so the bisection runs over those.
class CellLocator {
 public:
  explicit CellLocator(const std::vector<double>& edges) : lowest_from_(edges.size() - 1) {
    double lowest = edges[edges.size() - 2];
    for (std::size_t k = lowest_from_.size(); k-- > 0;) {
      lowest = std::min(lowest, edges[k]);
      lowest_from_[k] = lowest;
    }
  }
  int cell(double x) const {
    return static_cast<int>(std::lower_bound(lowest_from_.begin(), lowest_from_.end(), x) -
                            lowest_from_.begin());
  }

 private:
  std::vector<double> lowest_from_;
};

}  // namespace

bool rebin(int n, std::span<const double> s, std::span<const double> intensity,
           std::span<const double> sigma, int m, std::span<const double> t,
           std::span<double> intensity_out, std::span<double> sigma_out) {
  if (m < 1) return true;
  const auto result_count = static_cast<std::size_t>(m);
  if (n < 2 || m < 2 || !finite_and_rising(s, n) || !finite_and_rising(t, m)) {
    std::fill_n(intensity_out.begin(), result_count, 0.0);
    std::fill_n(sigma_out.begin(), result_count, 0.0);
    return true;
  }
  const auto point = [s](int i) { return s[static_cast<std::size_t>(i)]; };
  const double below = 2 * point(0) - point(1);
  const double above = 2 * point(n - 1) - point(n - 2);
  const std::optional<CellEdges> cells = extended_edges(below, above, m, t);
  if (!cells) return false;
  const std::vector<double>& edge = cells->edges;  // E(k) is edge[k - 1]
  const CellLocator locator(edge);
  // Per cell (from 1): the weight, weight times intensity and weight times variance.
  std::vector<double> weight(edge.size(), 0.0), weighted(edge.size(), 0.0), variance(edge.size(), 0.0);
  // The cell of every point and of the two extrapolated neighbours, each found once: the
  // cells of a point's neighbours are those of the points before and after it.
  std::vector<int> cell_of(static_cast<std::size_t>(n) + 2);
  cell_of.front() = locator.cell(below);
  for (int i = 0; i < n; ++i) cell_of[static_cast<std::size_t>(i) + 1] = locator.cell(point(i));
  cell_of.back() = locator.cell(above);
  for (int i = 0; i < n; ++i) {
    const double centre = point(i);
    if (!(edge.front() < centre && centre <= edge.back())) continue;
    const double left = i > 0 ? point(i - 1) : below;
    const double right = i + 1 < n ? point(i + 1) : above;
    const auto at_cells = static_cast<std::size_t>(i) + 1;
    const int ka = cell_of[at_cells - 1], k0 = cell_of[at_cells], kb = cell_of[at_cells + 1];
    if (ka == 0 || k0 == 0 || kb == 0) continue;
    const auto u = static_cast<std::size_t>(i);
    const auto give = [&](int k, double w) {
      const auto at = static_cast<std::size_t>(k);
      weight[at] += w;
      weighted[at] += w * intensity[u];
      variance[at] += w * sigma[u] * sigma[u];
    };
    if (ka == k0 && k0 == kb) {
      give(k0, 1.0);
      continue;
    }
    double sides = 0.0;
    const auto share = [&](int k) {
      const auto at = static_cast<std::size_t>(k - 1);
      const double w = triangle_share(left, centre, right, edge[at], edge[at + 1]);
      give(k, w);
      sides += w;
    };
    for (int k = k0 + 1; k <= kb; ++k) share(k);
    for (int k = ka; k < k0; ++k) share(k);
    give(k0, std::abs(1.0 - sides));
  }
  for (std::size_t j = 0; j < result_count; ++j) {
    const std::size_t k = j + 1 + static_cast<std::size_t>(cells->prepended);
    const bool empty = weight[k] == 0.0;
    intensity_out[j] = empty ? 0.0 : weighted[k] / weight[k];
    sigma_out[j] = empty ? 0.0 : std::sqrt(std::abs(variance[k])) / weight[k];
  }
  return true;
}

}  // namespace pelmo::curvedesk
