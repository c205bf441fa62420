// framered on one data set of 100 frames × 1024 channels drawn with counting noise from a
// sphere curve: normalisation, fidelity, average, packing 2, the KALEP result and its ASCII
// curve (the goal is under 50 ms); and a whole control-file run of ten such sets. The sets are
// written afresh before every run (outside the timing) in a folder of its own below the
// temporary directory, removed at the end.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "bench_folder.hpp"
#include "framered.hpp"        // for run_framered
#include "kalep_set_files.hpp" // for write_test_axis
#include "raw_frame_sets.hpp"  // for draw_raw_measurement, write_raw_set

namespace {

namespace fs = std::filesystem;
using pelmo::benchmarks::BenchFolder;

std::string set_name(int k) {
  char name[16];
  std::snprintf(name, sizeof name, "A%02d000.S01", k);
  return name;
}

void reduce_sets(benchmark::State& state, int sets) {
  const BenchFolder folder("pelmo-framered-bench", BenchFolder::Current::enter);
  pelmo::testing::write_test_axis("S00000.SAX", 1024, 0.0005f / 6.2831852f, 0.0005f / 6.2831852f);
  const auto measurement = pelmo::testing::draw_raw_measurement(5u, 1.0, 100, 1024);
  std::ofstream control("CTRL1");
  control << "1 2 1 1024 1 1 0 0 1 0.0 1.0 0 2 0\n"
          << "    0.0001       0.0       0.0S00000.SAXBOTH\n\n\n\n";
  for (int k = 1; k <= sets; ++k) control << set_name(k) << '\n';
  control.close();
  for (auto _ : state) {
    state.PauseTiming();
    for (int k = 1; k <= sets; ++k) {
      write_raw_set(set_name(k), measurement);
      fs::remove(set_name(k).substr(0, 6) + ".dat");
    }
    std::istringstream in("CTRL1\n\n\n");
    std::ostringstream out;
    state.ResumeTiming();
    benchmark::DoNotOptimize(pelmo::framered::run_framered(in, out));
  }
}

void BM_ReduceOneSet(benchmark::State& state) { reduce_sets(state, 1); }
BENCHMARK(BM_ReduceOneSet)->Unit(benchmark::kMillisecond);

void BM_ControlFileRunOfTenSets(benchmark::State& state) { reduce_sets(state, 10); }
BENCHMARK(BM_ControlFileRunOfTenSets)->Unit(benchmark::kMillisecond);

}  // namespace
