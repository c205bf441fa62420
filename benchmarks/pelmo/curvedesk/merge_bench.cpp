// Merge of 12 active rows on the largest grid the desk's regridding holds: curves of 4997
// points (their grid and the cells added at both ends take its 5000 edges), each offset from
// the next by a twelfth of the step, so no two grids coincide. Measured whole (loading, 12
// regriddings, fit, mean, result file) and for the 12 regriddings alone.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>

#include <filesystem>
#include <fstream>

#include "bench_folder.hpp"
#include "desk_rebin.hpp"
#include "overlap_operations.hpp"
#include "slot_files.hpp"

namespace {

using namespace pelmo::curvedesk;

constexpr int curves = 12;
constexpr int grid_points = 4997;
constexpr double step = 1e-4;  // 1/Å

// Curve k (from 0): s = 0.001 + (j + k/12)·step, a Guinier-like decay scaled by 1 + k/10 with
// 2 % errors; the first curve has the grid's 4997 points, the others one fewer.
struct Curve {
  std::vector<double> s, intensity, sigma;
};
Curve benchmark_curve(int k) {
  Curve c;
  const int points = k == 0 ? grid_points : grid_points - 1;
  for (int j = 0; j < points; ++j) {
    const double s = 0.001 + (j + k / 12.0) * step;
    c.s.push_back(s);
    c.intensity.push_back((1.0 + k / 10.0) * std::exp(-s * s * 400.0 / 3.0) + 1e-3);
    c.sigma.push_back(0.02 * c.intensity.back());
  }
  return c;
}

DeskState twelve_rows(const std::filesystem::path& folder) {
  DeskState state;
  for (int k = 0; k < curves; ++k) {
    const std::string name = "piece" + std::to_string(k + 1) + ".dat";
    const Curve c = benchmark_curve(k);
    std::ofstream out(folder / name);
    out << "benchmark curve\n s I sigma\n";
    for (std::size_t j = 0; j < c.s.size(); ++j) {
      char line[96];
      std::snprintf(line, sizeof line, "%.9e %.9e %.9e\n", c.s[j], c.intensity[j], c.sigma[j]);
      out << line;
    }
    SlotRow& row = state.row(k + 1);
    row.file_name = name;
    row.path = (folder / name).string();
    row.active = true;
  }
  state.row(result_row).file_name = "merged.dat";
  return state;
}

void merge_of_12_curves_of_4997_points(benchmark::State& bench) {
  const pelmo::benchmarks::BenchFolder folder("pelmo-merge-bench",
                                              pelmo::benchmarks::BenchFolder::Current::enter);
  const DeskState start = twelve_rows(folder.path());
  for (auto _ : bench) {
    DeskState state = start;
    const OperationOutcome outcome = merge(state);
    if (!outcome.messages.empty()) bench.SkipWithError(outcome.messages.front().text.c_str());
    benchmark::DoNotOptimize(state.row(result_row).npts);
  }
}
BENCHMARK(merge_of_12_curves_of_4997_points)->Unit(benchmark::kMillisecond);

void twelve_regriddings_of_4997_points(benchmark::State& bench) {
  std::vector<Curve> pieces;
  for (int k = 0; k < curves; ++k) pieces.push_back(benchmark_curve(k));
  const std::vector<double>& grid = pieces.front().s;
  std::vector<double> intensity(grid.size()), sigma(grid.size());
  for (auto _ : bench) {
    for (const Curve& c : pieces) {
      if (!rebin(static_cast<int>(c.s.size()), c.s, c.intensity, c.sigma, grid_points, grid, intensity, sigma))
        bench.SkipWithError("the grid does not fit");
      benchmark::DoNotOptimize(intensity.data());
    }
  }
}
BENCHMARK(twelve_regriddings_of_4997_points)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
