// One pairamp placement of an order-15 set used at L = 14 (51 points) against a curve of 150
// points: two rotations, the translation coefficients (for a new distance, or kept), the
// shift, the cross term, the regridding, the scale and chi.
#include <benchmark/benchmark.h>

#include "amptools_fixture.hpp"
#include "curve_comparison.hpp"
#include "pairamp.hpp"
#include "sasdata/multipole_intensity.hpp"
#include "sasdata/multipole_tables.hpp"

namespace pelmo::pairamp {
namespace {

Particle bench_particle(unsigned seed) {
  Particle p;
  p.input = amptools::random_amplitudes(15, 51, seed);
  p.self.resize(51);
  intsum(p.input.a, 0, 15, 51, p.self);
  p.working_order = 14;
  return p;
}

void placement(benchmark::State& state, bool new_distance) {
  cfact(MaxOrder::order20);
  const Particle fixed = bench_particle(1), moving = bench_particle(2);
  const amptools::ExperimentalCurve curve = amptools::bench_curve();
  PairEvaluator evaluator(fixed, moving);
  std::vector<double> model, work;
  double shift[3] = {22, -18, 21};
  int pass = 0;
  for (auto _ : state) {
    if (new_distance) shift[2] = 21 + 1e-3 * (++pass % 1000);
    const double angles[3] = {40.0 + (pass % 7), 70, 200};
    evaluator.evaluate(angles, shift, model);
    const amptools::CurveFit fit = amptools::scale_and_chi(fixed.input.s, model, 1, 51, curve,
                                                           amptools::FitRules{1e-20, true}, work);
    benchmark::DoNotOptimize(fit.chi);
    ++pass;
  }
}

void BM_PairampPlacementNewDistance(benchmark::State& state) { placement(state, true); }
void BM_PairampPlacementBuiltDistance(benchmark::State& state) { placement(state, false); }
BENCHMARK(BM_PairampPlacementNewDistance)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PairampPlacementBuiltDistance)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pelmo::pairamp
