// Points binned into cubic cells for searches within a distance: a point's partners within the
// cell edge on every axis lie in the 3 × 3 × 3 cells around it, and each cell lists its points
// in ascending index order.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <span>
#include <vector>

namespace pelmo::mapavg {

class PointCells {
 public:
  // Cells of at least the given edge over the first n points of xyz (3 coordinates each); the
  // edge grows when the box would need more than about eight cells a point, so that a file
  // with a few far-flung points cannot ask for a huge grid.
  PointCells(std::span<const double> xyz, std::size_t n, double edge) {
    std::array<double, 3> high{};
    for (int k = 0; k < 3; ++k) {
      low_[k] = std::numeric_limits<double>::max();
      high[k] = std::numeric_limits<double>::lowest();
      for (std::size_t i = 0; i < n; ++i) {
        low_[k] = std::min(low_[k], xyz[3 * i + k]);
        high[k] = std::max(high[k], xyz[3 * i + k]);
      }
    }
    // A little wider than asked, so that rounding in the cell numbers never puts two points
    // within the edge of each other two cells apart.
    edge_ = edge * (1 + 1e-9);
    const double most_cells = 8.0 * static_cast<double>(std::max<std::size_t>(n, 1)) + 27;
    for (;;) {
      double cells = 1;
      for (int k = 0; k < 3; ++k) cells *= n == 0 ? 1 : std::floor((high[k] - low_[k]) / edge_) + 1;
      if (cells <= most_cells) break;
      edge_ *= 1.5;
    }
    for (int k = 0; k < 3; ++k)
      size_[k] = n == 0 ? 0 : static_cast<long>((high[k] - low_[k]) / edge_) + 1;
    cells_.resize(static_cast<std::size_t>(size_[0] * size_[1] * size_[2]));
    for (std::size_t i = 0; i < n; ++i) {
      std::array<long, 3> c{};
      for (int k = 0; k < 3; ++k) c[k] = cell(xyz[3 * i + k], k);
      cells_[index(c)].push_back(static_cast<int>(i));
    }
  }
  // Calls f(index) for the points of the cells around p (3 × 3 × 3 cells), cell by cell.
  template <class F>
  void for_each_near(const double* p, F&& f) const {
    if (cells_.empty()) return;
    std::array<long, 3> c{};
    for (int k = 0; k < 3; ++k) c[k] = static_cast<long>(std::floor((p[k] - low_[k]) / edge_));
    for (long a = std::max(c[0] - 1, 0L); a <= std::min(c[0] + 1, size_[0] - 1); ++a)
      for (long b = std::max(c[1] - 1, 0L); b <= std::min(c[1] + 1, size_[1] - 1); ++b)
        for (long d = std::max(c[2] - 1, 0L); d <= std::min(c[2] + 1, size_[2] - 1); ++d)
          for (int point : cells_[index({a, b, d})]) f(point);
  }

 private:
  long cell(double x, int k) const {
    return std::clamp(static_cast<long>((x - low_[k]) / edge_), 0L, size_[k] - 1);
  }
  std::size_t index(const std::array<long, 3>& c) const {
    return static_cast<std::size_t>((c[0] * size_[1] + c[1]) * size_[2] + c[2]);
  }
  double edge_ = 1;
  std::array<double, 3> low_{};
  std::array<long, 3> size_{};
  std::vector<std::vector<int>> cells_;
};

}  // namespace pelmo::mapavg
