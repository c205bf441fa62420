// duorefine's interactive defaults on lysozyme (B) and its residues 1–80 (A), L = 14 from
// order-15 files, 51 amplitude points, 150 curve points: 27 grid points × 125 orientations,
// each a rotation and translation of A, a cross term, the regridding, scale and chi.
#include <benchmark/benchmark.h>

#include "duorefine.hpp"
#include "refine_bench_files.hpp"

namespace pelmo::duorefine {
namespace {

void BM_DuorefineDefaultSearch(benchmark::State& state) {
  bench::enter_scratch_directory();
  const std::vector<std::string> lines = {
      "bench.fit", "curve.dat", "1", "1.0", "b15.alm", "1.0", "a15.alm", "1.0", "0",   "0", "0",
      "15",        "-5",        "6", "0",   "0",       "0",   "1.0",     "1",   "5.0", "2"};
  std::string output;
  for (auto _ : state) {
    const int status = bench::run_captured(
        lines,
        [](const std::vector<std::string>& a) { run_duorefine(a, amptools::ToolClocks::system()); },
        output);
    if (status != 0) state.SkipWithError(output.c_str());
  }
  state.counters["evaluations"] = 27 * 125;
}
BENCHMARK(BM_DuorefineDefaultSearch)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
}  // namespace pelmo::duorefine
