// Speed of the table searches the regridding relies on: hunting from the previous answer for
// slowly moving values against plain bisection, and the companion heap sort of a curve.
#include <benchmark/benchmark.h>

#include <vector>

#include "num/random.hpp"
#include "num/sorting.hpp"

namespace {

std::vector<double> ascending_table(int n) {
  std::vector<double> table(n);
  for (int i = 0; i < n; ++i) table[i] = 0.001 * i * (1.0 + 0.0001 * i);
  return table;
}

// Regridding: every target point lies a few entries beyond the previous one.
void BM_HuntMovingTargets(benchmark::State& state) {
  const std::vector<double> table = ascending_table(static_cast<int>(state.range(0)));
  const double last = table.back();
  for (auto _ : state) {
    int jlo = 0;
    for (double x = 0.0; x < last; x += 0.0037) {
      pelmo::hunt(table, x, jlo);
      benchmark::DoNotOptimize(jlo);
    }
  }
}
BENCHMARK(BM_HuntMovingTargets)->Arg(1000)->Arg(100000);

void BM_LocateMovingTargets(benchmark::State& state) {
  const std::vector<double> table = ascending_table(static_cast<int>(state.range(0)));
  const double last = table.back();
  for (auto _ : state) {
    int j = 0;
    for (double x = 0.0; x < last; x += 0.0037) {
      pelmo::locate(table, x, j);
      benchmark::DoNotOptimize(j);
    }
  }
}
BENCHMARK(BM_LocateMovingTargets)->Arg(1000)->Arg(100000);

// Sorting a curve of n points by s with its intensities and errors.
void BM_Sort3Curve(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::int32_t idum = -5;
  std::vector<double> s(n), i(n), e(n);
  for (int k = 0; k < n; ++k) s[k] = pelmo::ran1(idum);
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<double> a = s, b = i, c = e;
    state.ResumeTiming();
    pelmo::sort3(a, b, c);
    benchmark::DoNotOptimize(a.data());
  }
}
BENCHMARK(BM_Sort3Curve)->Arg(2000)->Arg(100000);

}  // namespace
