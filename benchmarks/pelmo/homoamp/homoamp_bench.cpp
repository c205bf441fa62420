// homoamp's default search on an order-15 set used at L = 14 (51 points, 150 curve points):
// five Z positions, each with its translation coefficients, and 11³ orientations each, 6655
// evaluations of a rotation, the older translation, the regridding, scale and chi.
#include <benchmark/benchmark.h>

#include <numbers>

#include "../pairamp/amptools_fixture.hpp"
#include "curve_comparison.hpp"
#include "homoamp.hpp"
#include "placing.hpp"
#include "sasdata/multipole_tables.hpp"

namespace pelmo::homoamp {
namespace {

void BM_HomoampDefaultSearch(benchmark::State& state) {
  cfact(MaxOrder::order20);
  const amptools::AmplitudeInput monomer = amptools::random_amplitudes(15, 51, 7);
  const amptools::ExperimentalCurve curve = amptools::bench_curve();
  const std::vector<double> angles = search_angles(5 * std::numbers::pi / 180, 5);
  std::vector<double> intensity(51), work;
  int evaluations = 0;
  for (auto _ : state) {
    DimerEvaluator evaluator(monomer, 14, 1, 51);
    for (int k = -2; k <= 2; ++k) {
      evaluator.set_distance(17.0 + k);
      for (double a1 : angles) {
        const Matrix3 r1 = amptools::rotation_of(-std::numbers::pi / 2, a1, std::numbers::pi / 2);
        for (double a2 : angles) {
          for (double a3 : angles) {
            const amptools::EulerAngles e =
                amptools::euler_of(amptools::times(amptools::rotation_of(a3, a2, 0.0), r1));
            evaluator.evaluate(e.alpha, e.beta, e.gamma, intensity);
            const amptools::CurveFit fit = amptools::scale_and_chi(
                monomer.s, intensity, 1, 51, curve, amptools::FitRules{1e-20, false}, work);
            benchmark::DoNotOptimize(fit.chi);
            ++evaluations;
          }
        }
      }
    }
  }
  state.counters["evaluations"] = evaluations / static_cast<double>(state.iterations());
}
BENCHMARK(BM_HomoampDefaultSearch)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
}  // namespace pelmo::homoamp
