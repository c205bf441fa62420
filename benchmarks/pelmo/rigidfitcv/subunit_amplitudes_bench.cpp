// The four amplitude kinds a contrast-variation run computes for one subunit: X-ray, and
// neutron protonated in H2O, protonated in D2O and deuterated in H2O; lysozyme (1001 atoms),
// orders 0..14, 101 points to 0.5 Å⁻¹, the Fibonacci grid of order 17. Aim: under 1 s together.
#include <benchmark/benchmark.h>

#include <sstream>
#include <string>

#include "sasdata/multipole_tables.hpp"
#include "subunit_amplitudes.hpp"
#include "sys/units.hpp"

namespace {

const std::string lysozyme = std::string(PELMO_SOURCE_DIR) + "/examples/lysozyme.pdb";

void BM_FourAmplitudeKinds(benchmark::State& state) {
  pelmo::cfact(pelmo::MaxOrder::order20);
  pelmo::AmplitudeSet a(20, pelmo::max_amplitude_points);
  std::istringstream in;
  std::ostringstream out;
  pelmo::ConsoleRedirect quiet(in, out);
  for (auto _ : state) {
    pelmo::almxray3(lysozyme, 0.5, a);
    pelmo::almneut(lysozyme, 0.5, 0.0, 0.0, a);
    pelmo::almneut(lysozyme, 0.5, 1.0, 0.0, a);
    pelmo::almneut(lysozyme, 0.5, 0.0, 1.0, a);
    benchmark::DoNotOptimize(a(1, 1));
    out.str("");
  }
}
BENCHMARK(BM_FourAmplitudeKinds)->Unit(benchmark::kMillisecond);

}  // namespace
