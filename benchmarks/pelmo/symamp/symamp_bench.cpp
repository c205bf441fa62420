// The symamp path at L = 20 on 51 points: the subunit moved and turned back (two rotations
// and a translation), the symmetrisation, the intensity, the regridding, scale and chi.
#include <benchmark/benchmark.h>

#include "../pairamp/amptools_fixture.hpp"
#include "curve_comparison.hpp"
#include "sasdata/multipole_tables.hpp"
#include "symamp.hpp"

namespace pelmo::symamp {
namespace {

void BM_SymampMultimerOrder20(benchmark::State& state) {
  cfact(MaxOrder::order20);
  const amptools::AmplitudeInput subunit = amptools::random_amplitudes(20, 51, 5);
  const amptools::ExperimentalCurve curve = amptools::bench_curve();
  const Symmetry p32 = parse_symmetry("P32");
  std::vector<double> work;
  for (auto _ : state) {
    const std::vector<double> model = multimer_intensity(subunit, p32, {30, 50, 70}, {18, 9, 6});
    const amptools::CurveFit fit = amptools::scale_and_chi(subunit.s, model, 1, 51, curve,
                                                           amptools::FitRules{1e-20, false}, work);
    benchmark::DoNotOptimize(fit.chi);
  }
}
BENCHMARK(BM_SymampMultimerOrder20)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pelmo::symamp
