// Speed of the Guinier estimate on curve files of 500 and 2048 points: a noisy Guinier curve of
// Rg 30 Å reaching s·Rg = 8, read from a .dat file and searched with the default settings
// (the searched range then holds about 170 points of the 500 and the cap of 40·a = 400 points
// of the 2048).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>

#include "guinier_estimate.hpp"

namespace {

std::string write_curve(int count) {
  const std::string path = "guinfit_bench_" + std::to_string(count) + ".dat";
  std::ofstream out(path);
  out << "Benchmark curve\n  s  I  sigma\n";
  out.precision(10);
  std::mt19937 generator(17);
  std::normal_distribution<double> normal(0.0, 1.0);
  const double rg = 30, s_last = 8 / rg;
  for (int k = 0; k < count; ++k) {
    const double s = s_last * (k + 1) / count;
    const double intensity = 1e3 * std::exp(-s * s * rg * rg / 3) + 0.5;
    const double sigma = 0.01 * intensity;
    out << s << ' ' << intensity + sigma * normal(generator) << ' ' << sigma << '\n';
  }
  return path;
}

void estimate_curve(benchmark::State& state) {
  const std::string path = write_curve(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    const pelmo::guinfit::GuinierResult r =
        pelmo::guinfit::estimate(path, pelmo::guinfit::default_min_interval,
                                 pelmo::guinfit::default_sminrg, pelmo::guinfit::default_smaxrg);
    benchmark::DoNotOptimize(r);
  }
  std::remove(path.c_str());
}

BENCHMARK(estimate_curve)->Arg(500)->Arg(2048)->Unit(benchmark::kMillisecond);

}  // namespace
