// The desk's regridding. The cells of the target points are extended downwards by the first
// target step and upwards by the last until they hold the input's extrapolated neighbours;
// each input triangle then gives every cell it reaches its share (the library's
// triangle_share, as the library's rebin takes it), the centre cell the rest of the unit.
// A cell is the highest edge below a value, which is the same cell as a scan of all edges,
// also where an uneven grid makes an edge fall below the one before it (the search then runs
// over the lowest edge at or above each place). The values asked for rise, and so do those
// lowest edges, so one walk along both lists finds every cell.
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

// The cell sums of one regridding: the weight, weight times intensity and weight times
// variance, side by side, since every share goes into all three.
struct CellSums {
  double weight = 0.0, weighted = 0.0, variance = 0.0;
};

// The lists one regridding works in, kept from call to call on each thread: a merge regrids a
// dozen curves of up to 5000 points, and lists allocated afresh for each would be paged in
// again every time.
struct RebinWorkspace {
  std::vector<double> target, down, edges, lowest_from;
  std::vector<CellSums> sums;
};

// The target's cells, each reaching from its point less half the step to the next (the last
// centred with the step before it), extended until the highest edge is not below above and
// the lowest not above below, into work.edges (E from 0); the number of edges put below the
// target's own, nothing when more than the capacity would be needed.
std::optional<int> extended_edges(double below, double above, int m, std::span<const double> t,
                                  RebinWorkspace& work) {
  const auto at = [t](int j) { return t[static_cast<std::size_t>(j)]; };
  std::vector<double>& target = work.target;
  target.clear();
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
  std::vector<double>& down = work.down;
  down.assign(1, target.front());
  while (below < down.back()) {
    if (down.size() > capacity) return std::nullopt;
    down.push_back(down.back() - first_step);
  }
  const std::size_t steps = down.size() - 1;
  const std::size_t used = steps <= 1 ? steps : steps - 1;
  if (used + target.size() > capacity) return std::nullopt;
  std::vector<double>& edges = work.edges;
  edges.clear();
  for (std::size_t k = used; k >= 1; --k) edges.push_back(down[k]);
  edges.insert(edges.end(), target.begin(), target.end());
  return static_cast<int>(used);
}

// The cells of rising values: the highest k in 1..C with E(k) < x, 0 when there is none. The
// lowest edge from each place on rises with the place, so a walk that moves on while that
// edge is below the value finds each cell where the previous value's walk stopped.
class RisingCellWalk {
 public:
  // edges and the scratch list must outlive the walk. Where the edges rise, as on every even
  // grid, the lowest edge from each place on is the edge itself and the walk runs over them.
  RisingCellWalk(const std::vector<double>& edges, std::vector<double>& scratch)
      : lowest_from_(edges.data()), count_(edges.size() - 1) {
    if (std::is_sorted(edges.begin(), edges.end() - 1)) return;
    scratch.resize(count_);
    double lowest = edges[edges.size() - 2];
    for (std::size_t k = count_; k-- > 0;) {
      lowest = std::min(lowest, edges[k]);
      scratch[k] = lowest;
    }
    lowest_from_ = scratch.data();
  }
  // The cell of x, which is not below the value asked for before.
  int next_cell(double x) {
    while (place_ < count_ && lowest_from_[place_] < x) ++place_;
    return static_cast<int>(place_);
  }

 private:
  const double* lowest_from_;
  std::size_t count_;
  std::size_t place_ = 0;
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
  thread_local RebinWorkspace work;
  const std::optional<int> prepended = extended_edges(below, above, m, t, work);
  if (!prepended) return false;
  const std::vector<double>& edge = work.edges;  // E(k) is edge[k - 1]
  RisingCellWalk cells_of_rising(edge, work.lowest_from);
  // The sums per cell (from 1).
  std::vector<CellSums>& sums = work.sums;
  sums.assign(edge.size(), CellSums{});
  // The cells of a point and of its two neighbours: those of the points before and after it,
  // each found once as the walk reaches below, the points and above in their rising order.
  int ka = 0, k0 = cells_of_rising.next_cell(below);
  int kb = cells_of_rising.next_cell(point(0));
  for (int i = 0; i < n; ++i) {
    ka = k0;
    k0 = kb;
    kb = cells_of_rising.next_cell(i + 1 < n ? point(i + 1) : above);
    const double centre = point(i);
    if (!(edge.front() < centre && centre <= edge.back())) continue;
    const double left = i > 0 ? point(i - 1) : below;
    const double right = i + 1 < n ? point(i + 1) : above;
    if (ka == 0 || k0 == 0 || kb == 0) continue;
    const auto u = static_cast<std::size_t>(i);
    const double y = intensity[u], error = sigma[u];
    const auto give = [&](int k, double w) {
      CellSums& cell = sums[static_cast<std::size_t>(k)];
      cell.weight += w;
      cell.weighted += w * y;
      cell.variance += w * error * error;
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
    const std::size_t k = j + 1 + static_cast<std::size_t>(*prepended);
    const CellSums& cell = sums[k];
    const bool empty = cell.weight == 0.0;
    intensity_out[j] = empty ? 0.0 : cell.weighted / cell.weight;
    sigma_out[j] = empty ? 0.0 : std::sqrt(std::abs(cell.variance)) / cell.weight;
  }
  return true;
}

}  // namespace pelmo::curvedesk
