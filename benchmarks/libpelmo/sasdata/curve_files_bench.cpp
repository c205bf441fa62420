// Speed of the curve loader on a typical measured curve: 2048 points of s, I, σ in the e15.7
// layout behind a 20-line header, read with "READ SAS" as the analysis programs do.
#include <benchmark/benchmark.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "bench_folder.hpp"
#include "sasdata/curve_files.hpp"
#include "sys/format.hpp"

namespace {

constexpr int points = 2048;

// Writes the curve file once, in a folder of its own that goes at the end of the run: a header
// of 20 text lines, then a Guinier-like curve.
const std::string& curve_file() {
  static const pelmo::benchmarks::BenchFolder folder("curve_files_bench");
  static const std::string name = [] {
    const std::string file = folder.file("curve_files_bench.dat").string();
    std::ofstream out(file, std::ios::binary);
    for (int k = 1; k <= 20; ++k) out << "# Header line " << k << " of the measurement\n";
    for (int k = 1; k <= points; ++k) {
      const double s = 0.0005 * k;
      const double i = 1000 * std::exp(-s * s * 400 / 3) + 0.01;
      out << pelmo::format_text("(3(e15.7))", {s, i, 0.03 * i}) << '\n';
    }
    return file;
  }();
  return name;
}

void BM_LoadatfCurve2048(benchmark::State& state) {
  const std::string& file = curve_file();
  std::vector<double> s(points), i(points), sigma(points);
  std::string title(80, ' ');
  for (auto _ : state) {
    int count = 0, columns = 0, status = 0;
    pelmo::loadatf("READ SAS", 21, file, title, s, i, sigma, points, count, columns, 0, status);
    if (count != points) state.SkipWithError("curve not read");
    benchmark::DoNotOptimize(s.data());
  }
}
BENCHMARK(BM_LoadatfCurve2048)->Unit(benchmark::kMicrosecond);

}  // namespace
