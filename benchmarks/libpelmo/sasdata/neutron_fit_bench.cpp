// Speed of one neutscat fitting pass (20 181 trials over the six smeared terms) on 395 measured
// points, the size of the conalbumin SANS curve (goal: under 0.3 s on one core). The terms are
// those of one-order amplitudes of sphere-like atoms, excluded volume and shell; the pass
// costs the same for any terms of that size.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "sasdata/neutron_fit.hpp"

namespace {

using namespace pelmo;

double sphere(double x) {
  return x < 1e-6 ? 1.0 : 3 * (std::sin(x) - x * std::cos(x)) / (x * x * x);
}

void BM_NeutronFittingPass(benchmark::State& state) {
  constexpr int n = 395;
  NeutronFitModel model;
  NeutronFitData data;
  for (int i = 0; i < n; ++i) {
    const double q = 0.01 + 0.29 * i / (n - 1);
    const double a = 450 * sphere(18 * q), c = 1000 * sphere(19 * q);
    const double b = 5000 * std::sin(22 * q) / (22 * q);
    PartialIntensities& p = model.smeared;
    p.atoms.push_back(a * a);
    p.excluded.push_back(c * c);
    p.border.push_back(b * b);
    p.atoms_excluded.push_back(2 * a * c);
    p.atoms_border.push_back(2 * a * b);
    p.excluded_border.push_back(2 * c * b);
    data.s.push_back(q);
    data.intensity.push_back(2.0 * (a - 0.9 * c) * (a - 0.9 * c) + 50);
    data.sigma.push_back(0.03 * data.intensity.back());
  }
  model.solvent_density = 6.404;
  model.atom_count = 1000;
  data.tail = neutron_tail_intensity(data.intensity, n);
  for (auto _ : state) {
    NeutronFitState st = initial_neutron_fit_state(15000, model.solvent_density, data.s.back());
    search_neutron_parameters(model, data, st);
    benchmark::DoNotOptimize(st.criterion);
  }
}
BENCHMARK(BM_NeutronFittingPass)->Unit(benchmark::kMillisecond);

}  // namespace
