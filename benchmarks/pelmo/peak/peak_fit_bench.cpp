// One range fit of peak: 200 points of a Gaussian on a sloped line, five parameters, from the
// start values of the range. Aim: under 1 ms.
#include <benchmark/benchmark.h>

#include <cmath>

#include "peak_fit.hpp"

namespace {

void BM_PeakRangeFit(benchmark::State& state) {
  using namespace pelmo::peak;
  const PeakParameters truth = {300.0, -0.1, 5000.0, 602.3, 3.0};
  PeakRange data;
  for (int k = 0; k < 200; ++k) {
    data.s.push_back(580.0 + 0.25 * k);
    // A small ripple so that the fit does not start at its answer.
    data.y.push_back(peak_model(truth, data.s.back()) * (1.0 + 0.01 * std::sin(1.7 * k)));
  }
  for (auto _ : state) {
    PeakRange range = data;
    benchmark::DoNotOptimize(fit_range(range, false));
    benchmark::DoNotOptimize(range.parameters);
  }
}
BENCHMARK(BM_PeakRangeFit);

}  // namespace
