// volgen's generation of a search volume near its limit of 20000 atoms: the ellipsoid packing
// and the symmetry completion, which compares every point with every other (quadratic).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "sasdata/search_volumes.hpp"

namespace {

void BM_EllipsoidWithSymmetry(benchmark::State& state) {
  // Semi-axes 60 × 60 × 90 Å with r = 2.3 Å: about 19 700 atoms.
  int n = 0;
  for (auto _ : state) {
    std::vector<double> xyz;
    std::string symbol = "P3  ";
    pelmo::damell(2.3, n, 20000, xyz, 60.0, 60.0, 90.0, symbol);
    pelmo::MateTable mates;
    pelmo::smmtrzer(symbol, 2.3, n, xyz, 20000, mates);
    benchmark::DoNotOptimize(mates.data());
  }
  state.counters["atoms"] = n;
}

BENCHMARK(BM_EllipsoidWithSymmetry)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
