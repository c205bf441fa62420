// Neighbour lists on the cell grid; the candidates of each point are sorted into index order,
// so the lists and their cut at 20 are those of the every-pair search.
#include "neighbour_table.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "point_cells.hpp"  // for PointCells

namespace pelmo::mapavg {

NeighbourTable neighbour_table(std::span<const double> xyz, std::size_t n, double d) {
  NeighbourTable table;
  table.count.assign(n, 0);
  table.list.assign(n, {});
  if (n == 0 || !(d > 0)) return table;  // no distance is below a d of 0
  const PointCells cells(xyz, n, d);
  const double d2 = d * d;
  std::vector<int> near;
  for (std::size_t i = 0; i < n; ++i) {
    const double* p = &xyz[3 * i];
    near.clear();
    cells.for_each_near(p, [&](int k) {
      if (static_cast<std::size_t>(k) == i) return;
      const double* q = &xyz[3 * static_cast<std::size_t>(k)];
      const double dx = p[0] - q[0], dy = p[1] - q[1], dz = p[2] - q[2];
      if (std::fabs(dx) > d || std::fabs(dy) > d || std::fabs(dz) > d) return;
      if (dx * dx + dy * dy + dz * dz < d2) near.push_back(k);
    });
    std::sort(near.begin(), near.end());
    const std::size_t kept = std::min<std::size_t>(near.size(), max_neighbours);
    for (std::size_t j = 0; j < kept; ++j) table.list[i][j] = near[j] + 1;
    table.count[i] = static_cast<int>(kept);
  }
  return table;
}

NeighbourTable leading_table(const NeighbourTable& all, std::size_t n) {
  NeighbourTable table;
  n = std::min(n, all.count.size());
  table.count.assign(n, 0);
  table.list.assign(n, {});
  const int last = static_cast<int>(n);  // 1-based numbers up to n stay
  for (std::size_t i = 0; i < n; ++i) {
    int kept = 0;
    while (kept < all.count[i] && all.list[i][static_cast<std::size_t>(kept)] <= last) {
      table.list[i][static_cast<std::size_t>(kept)] = all.list[i][static_cast<std::size_t>(kept)];
      ++kept;
    }
    table.count[i] = kept;
  }
  return table;
}

}  // namespace pelmo::mapavg
