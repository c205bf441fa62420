// factorview's decomposition of the largest table it takes (1001 points by 49 curves, random
// values), and the runs tests of all its left vectors.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "component_count.hpp"  // for decompose_curves, test_vectors

namespace {

std::vector<double> random_curves(int rows, int columns) {
  std::mt19937 generator(49);
  std::uniform_real_distribution<double> uniform(0.0, 1.0);
  std::vector<double> curves(static_cast<std::size_t>(rows) * columns);
  for (double& value : curves) value = uniform(generator);
  return curves;
}

void BM_DecomposeLargestTable(benchmark::State& state) {
  const std::vector<double> curves = random_curves(1001, 49);
  for (auto _ : state)
    benchmark::DoNotOptimize(pelmo::factorview::decompose_curves(curves, 1001, 49));
}
BENCHMARK(BM_DecomposeLargestTable)->Unit(benchmark::kMillisecond);

void BM_TestVectorsOfLargestTable(benchmark::State& state) {
  const auto decomposition =
      pelmo::factorview::decompose_curves(random_curves(1001, 49), 1001, 49);
  for (auto _ : state) benchmark::DoNotOptimize(pelmo::factorview::test_vectors(decomposition));
}
BENCHMARK(BM_TestVectorsOfLargestTable)->Unit(benchmark::kMillisecond);

}  // namespace
