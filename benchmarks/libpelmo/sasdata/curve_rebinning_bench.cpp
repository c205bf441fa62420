// rebin of a dense experimental curve (5000 points to 0.5 1/Å) onto a model's grid of 201
// points, under the library rule of atomscat and the master-grid rule of formgen (goal: under
// 0.2 ms). The timing does not depend on the intensity values.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "sasdata/curve_rebinning.hpp"

namespace pelmo {
namespace {

void rebin_dense_curve(benchmark::State& state, RebinRule rule) {
  const int n = 5000, m = 201;
  std::vector<double> s(n), y(n), sigma(n), grid(m), out(m), err(m);
  for (int i = 0; i < n; ++i) {
    s[i] = 0.5 * (i + 1) / n;
    y[i] = std::exp(-s[i] * s[i] * 100);
    sigma[i] = 0.01 * y[i];
  }
  for (int k = 0; k < m; ++k) grid[k] = 0.5 * k / (m - 1);
  for (auto _ : state) {
    rebin(n, s, y, sigma, m, grid, out, err, rule);
    benchmark::DoNotOptimize(out.data());
  }
}

BENCHMARK_CAPTURE(rebin_dense_curve, inner_share, RebinRule::inner_share)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(rebin_dense_curve, master_grid, RebinRule::master_grid)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace pelmo
