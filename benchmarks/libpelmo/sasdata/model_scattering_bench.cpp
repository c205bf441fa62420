// Calls per second of modelscat in its chain-pool form on lysozyme's C-alpha trace (L = 20,
// 101 points to 0.5 1/Å), which runs once per pool member; and the atom pass alone, to show
// what dominates.
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "sasdata/atom_amplitudes.hpp"
#include "sasdata/envelope_shell.hpp"
#include "sasdata/geometry.hpp"
#include "sasdata/model_scattering.hpp"
#include "sasdata/multipole_tables.hpp"
#include "sys/units.hpp"

namespace {

using namespace pelmo;

const char* const trace_file = "modelscat_bench_ca.pdb";

void write_trace() {
  std::ifstream in(std::string(PELMO_SOURCE_DIR) + "/examples/lysozyme.pdb");
  std::ofstream out(trace_file);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("ATOM", 0) == 0 && line.substr(12, 4) == " CA ") out << line << "\n";
  }
}

void BM_ModelscatChainPool(benchmark::State& state) {
  write_trace();
  std::vector<double> s, intensity;
  double rg = 0, dmax = 0;
  for (auto _ : state) {
    int n = 101, lmax = 20;
    modelscat(trace_file, 0.5, rg, dmax, s, intensity, n, lmax, ModelScatteringForm::chain_pool);
    benchmark::DoNotOptimize(intensity.data());
  }
  state.counters["calls_per_s"] = benchmark::Counter(state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ModelscatChainPool)->Unit(benchmark::kMillisecond);

// The parts of one call: the angular tables, the atom pass, the shell.
void BM_ChainPoolParts(benchmark::State& state) {
  write_trace();
  std::vector<double> s(101);
  for (int k = 0; k < 101; ++k) s[k] = 0.5 * k / 100;
  std::istringstream in;
  std::ostringstream out;
  ConsoleRedirect quiet(in, out);
  cfact();
  AmplitudeSet a(20, 101), c(20, 101), b(20, 101);
  std::vector<double> envelope;
  for (auto _ : state) {
    const int part = static_cast<int>(state.range(0));
    if (part == 0) agrid(20, 17);
    if (part >= 1) {
      OpenSpec spec;
      spec.status = FileStatus::existing;
      open_unit(73, trace_file, spec);
      AtomAmplitudeRequest request;
      request.lmax = 20;
      request.s = s;
      HydrogenMode mode;
      const AtomModelSummary m = atfalmx(73, 6, request, mode, envelope, a, c);
      if (part == 2) border_amplitudes(envelope, m.envelope_radius, 20, s, b);
    }
    benchmark::DoNotOptimize(a.point(1));
  }
}
BENCHMARK(BM_ChainPoolParts)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
