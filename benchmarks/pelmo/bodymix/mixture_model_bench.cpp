// One evaluation of bodymix's objective at 101 points with four phases: polydisperse sticky
// spheres, a polydisperse cylinder, a dumbbell and an ellipsoid (goal: under 4 ms, nothing
// allocated per call).
#include <benchmark/benchmark.h>

#include <vector>

#include "mixture_model.hpp"

namespace {

using namespace pelmo::bodymix;

void BM_FourPhaseObjective(benchmark::State& state) {
  MixtureModel m;
  m.phase_count = 4;
  m.concentration = 0.5;
  m.phases[0].type = sphere_type;
  m.phases[1].type = cylinder_type;
  m.phases[2].type = dumbbell_type;
  m.phases[3].type = ellipsoid_type;
  const std::vector<double> x = {0.3, 0,  1, 30, 1, 3,  32, 0.5,  // sphere
                                 0.2, 0,  1, 20, 1, 2,  100,     // cylinder
                                 0.2, 0,  1, 15, 1, 1.5,         // dumbbell
                                 0.3, 20, 2};                    // ellipsoid
  std::vector<double> s(101), i(101, 1.0), w(101, 0.1);
  for (int k = 0; k < 101; ++k) s[k] = 0.005 + 0.495 * k / 100.0;
  for (auto _ : state) benchmark::DoNotOptimize(m.objective(x, s, i, w));
}
BENCHMARK(BM_FourPhaseObjective)->Unit(benchmark::kMillisecond);

}  // namespace
