// Speed of the curve-set search at poolselect's defaults (50 sets of 20 curves, 20 crossings)
// on a pool of 10 000 curves of 51 points and 400 data points: one generation, the fits of a
// generation's new rows one by one and side by side, the averages of a generation's rows, the
// duplicate repair by set hashes against the pairwise scan, and a whole default job's search
// (50 cycles of 1000 generations). The peer, scipy's NNLS over the whole pool on the same
// problem: tools/explore/poolselect_nnls_timing.py.
#include <benchmark/benchmark.h>

#include <cmath>
#include <span>
#include <vector>

#include "curve_set_search.hpp"

namespace pelmo::poolselect {
namespace {

// A pool of smooth decaying curves of many sizes, and data from a mix of three of them.
struct DefaultProblem {
  PoolCurves pool;
  MeasuredCurve data;
  DefaultProblem() {
    std::vector<double> s;
    for (int k = 0; k < 51; ++k) s.push_back(0.3 * k / 50);
    std::vector<std::vector<double>> curves;
    for (int c = 0; c < 10000; ++c) {
      const double rg = 10.0 + 40.0 * c / 10000.0;
      std::vector<double> curve;
      for (const double x : s) curve.push_back(std::exp(-x * x * rg * rg / 3.0) + 1e-3);
      curves.push_back(curve);
    }
    pool = make_pool_curves(s, curves);
    for (int k = 0; k < 400; ++k) {
      const double x = 0.001 + 0.299 * k / 399;
      const double i = (std::exp(-x * x * 400.0 / 3) + std::exp(-x * x * 900.0 / 3)) / 2 + 1e-3;
      data.s.push_back(x);
      data.intensity.push_back(i);
      data.sigma.push_back(0.01 * i);
      data.weight.push_back(1.0 / (data.sigma.back() * data.sigma.back()));
    }
  }
};

const DefaultProblem& problem() {
  static const DefaultProblem instance;
  return instance;
}

void BM_OneGenerationAtTheDefaults(benchmark::State& state) {
  CurveSetSearch search(problem().pool, problem().data, SearchSettings{}, -12345);
  search.create_population();
  int g = 0;
  for (auto _ : state) {
    search.run_generation(1 + (g++ % 1000));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_OneGenerationAtTheDefaults)->Unit(benchmark::kMillisecond);

// The fits of a generation's 70 new rows (the 50 mutated copies and the 20 crossing children),
// one by one as fit() does them and side by side, from the same averages.
template <bool several>
void BM_FitsOfTheNewRows(benchmark::State& state) {
  const PoolCurves& pool = problem().pool;
  const std::size_t n = pool.s.size();
  std::vector<double> averages(70 * n);
  std::int32_t seed = -99;
  std::vector<int> row(20);
  for (std::size_t i = 0; i < 70; ++i) {
    for (int& c : row) c = random_integer(pool.count, seed);
    ave_scat(row, pool, std::span<double>(averages).subspan(i * n, n));
  }
  CurveFitter fitter(pool, problem().data);
  std::vector<CurveFit> fits(70);
  for (auto _ : state) {
    if constexpr (several) {
      fitter.fit_several(averages, true, fits);
    } else {
      for (std::size_t i = 0; i < 70; ++i) {
        fits[i] = fitter.fit(std::span<const double>(averages).subspan(i * n, n), true);
      }
    }
    benchmark::DoNotOptimize(fits.data());
  }
}
BENCHMARK(BM_FitsOfTheNewRows<false>)
    ->Name("BM_FitsOfTheNewRowsOneByOne")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FitsOfTheNewRows<true>)
    ->Name("BM_FitsOfTheNewRowsSideBySide")
    ->Unit(benchmark::kMicrosecond);

// The averages of a generation's 120 rows of 20 curves drawn at random from the first 100
// curves of the pool (in the cache, as a converged population's are) or from all 10 000.
void BM_AveragesOfAGeneration(benchmark::State& state) {
  const PoolCurves& pool = problem().pool;
  std::vector<int> rows(120 * 20);
  std::int32_t seed = -5;
  for (int& c : rows) c = random_integer(static_cast<int>(state.range(0)), seed);
  std::vector<double> average(pool.s.size());
  for (auto _ : state) {
    for (std::size_t r = 0; r < 120; ++r) {
      ave_scat(std::span<const int>(rows).subspan(r * 20, 20), pool, average);
      benchmark::DoNotOptimize(average.data());
    }
  }
}
BENCHMARK(BM_AveragesOfAGeneration)->Arg(100)->Arg(10000)->Unit(benchmark::kMicrosecond);

// A table of the default's 120 rows after a generation, repaired again and again.
template <bool sorted>
void BM_DuplicateRepair(benchmark::State& state) {
  CurveSetSearch search(problem().pool, problem().data, SearchSettings{}, -777);
  search.create_population();
  for (int g = 1; g <= 10; ++g) search.run_generation(g);
  const CurveSetTable start = search.table();
  RepairScratch scratch;
  for (auto _ : state) {
    CurveSetTable table = start;
    if constexpr (sorted) {
      replace_duplicate_sets(table, 120, scratch);
    } else {
      replace_duplicates_pairwise(table, 120);
    }
    benchmark::DoNotOptimize(table.row(1).data());
  }
}
BENCHMARK(BM_DuplicateRepair<true>)
    ->Name("BM_DuplicateRepairByHash")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DuplicateRepair<false>)->Name("BM_DuplicateRepairPairwise")->Unit(benchmark::kMicrosecond);

void BM_DefaultJobSearch(benchmark::State& state) {
  for (auto _ : state) {
    const SearchSettings settings;
    CurveSetSearch search(problem().pool, problem().data, settings, -2468);
    for (int cycle = 1; cycle <= settings.cycles; ++cycle) {
      search.create_population();
      for (int g = 1; g <= settings.generations; ++g) search.run_generation(g);
      search.finish_cycle(cycle);
    }
    benchmark::DoNotOptimize(search.best_chi());
    state.counters["best_chi"] = search.best_chi();
  }
}
BENCHMARK(BM_DefaultJobSearch)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
}  // namespace pelmo::poolselect
