// Speed of one pass of the automatic Dmax scan: 21 subroutine jobs, Dmax from 2.0·Rg in steps of
// 0.075·Rg, on a 400-point sphere curve (R = 30 Å, 1 % noise, σ given), each job with the
// Monte-Carlo errors the scan runs and its output to the null device.
#include <benchmark/benchmark.h>

#include <cmath>
#include <fstream>
#include <random>

#include "automatic_runs.hpp"
#include "bench_folder.hpp"
#include "sys/format.hpp"  // for format_text
#include "sys/units.hpp"   // for open_unit

namespace {

constexpr double radius = 30;

// The curve file, written into the given folder; returns its path.
std::string sphere_file(const pelmo::benchmarks::BenchFolder& folder) {
  const std::string name = folder.file("sphere.dat").string();
  std::mt19937 random(11);
  std::normal_distribution<double> noise(0, 1);
  const double volume = 4 * 3.14159265358979 * radius * radius * radius / 3;
  std::ofstream file(name);
  file << "Sphere of radius 30 A\n";
  for (int i = 1; i <= 400; ++i) {
    const double s = 15.0 / radius * i / 400, x = s * radius;
    const double phi = 3 * (std::sin(x) - x * std::cos(x)) / (x * x * x);
    const double sigma = 0.01 * volume * volume / (1 + x * x * x * x / 9);
    file << pelmo::format_text("(3E16.8)",
                               {s, volume * volume * phi * phi + sigma * noise(random), sigma})
         << "\n";
  }
  return name;
}

void BM_scan_pass(benchmark::State& state) {
  const pelmo::benchmarks::BenchFolder folder("pelmo-scan-pass-bench");
  const std::string data = sphere_file(folder);
  const double rg = std::sqrt(0.6) * radius;
  // The scan keeps the points with s·Rg ≤ 8.
  const int skip2 = 400 - static_cast<int>(std::floor(8 / rg / (15.0 / radius / 400)));
  constexpr int unit = 40;
  pelmo::open_unit(unit, "/dev/null", {});
  for (auto _ : state) {
    double best = 0;
    for (int i = 1; i <= 21; ++i) {
      const double dmax = (2.0 + (i - 1) * 0.075) * rg;
      const pelmo::pdis::JobResult run =
          pelmo::pdis::run_pdis_subroutine(data, unit, dmax, 0, skip2);
      best = std::max(best, run.total);
    }
    benchmark::DoNotOptimize(best);
  }
  pelmo::close_unit(unit);
}

BENCHMARK(BM_scan_pass)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
