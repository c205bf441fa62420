// Speed of multiplot's common grid and least-squares scaling on 20 curves of 2048 points: a
// sphere-like decay I(s) = 1e4·exp(-s²·300) + 1 on grids of step 2.5e-4 1/Å, each curve's
// grid shifted by a fraction of a step and scaled by its own factor, as separate measurements
// of one sample are.
#include <benchmark/benchmark.h>

#include <cmath>

#include "multiplot.hpp"

namespace {

using pelmo::multiplot::CurveStore;

CurveStore twenty_curves() {
  constexpr int curves = 20, points = 2048;
  constexpr double step = 2.5e-4;
  CurveStore store(curves);
  for (int i = 0; i < curves; ++i) {
    const double shift = step * 0.05 * i;
    for (int j = 0; j < points; ++j) {
      const double s = 0.01 + shift + step * j;
      store[i].x.push_back(s);
      store[i].y.push_back((1 + 0.1 * i) * (1e4 * std::exp(-s * s * 300) + 1));
    }
    store[i].name = "curve" + std::to_string(i + 1) + ".dat";
  }
  return store;
}

void common_grid_and_least_squares(benchmark::State& state) {
  const CurveStore store = twenty_curves();
  for (auto _ : state) {
    const pelmo::multiplot::CommonGrid grid = pelmo::multiplot::common_grid(store);
    const pelmo::multiplot::SumRows rows =
        pelmo::multiplot::least_squares_rows(grid, grid.x.front(), grid.x.back());
    const std::vector<double> scales = pelmo::multiplot::scale_factors(
        grid, pelmo::multiplot::operation_least_squares, rows);
    benchmark::DoNotOptimize(scales.data());
  }
}

BENCHMARK(common_grid_and_least_squares)->Unit(benchmark::kMillisecond);

}  // namespace
