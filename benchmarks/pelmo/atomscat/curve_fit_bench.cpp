// Speed of one fitting pass of atomscat (20 181 trials) on lysozyme's amplitudes (L = 15, 51
// points to 0.5 1/Å) against the lysozyme SAXS curve rebinned to 201 points (goal: under
// 0.3 s on one core, no allocation inside the trials).
#include <benchmark/benchmark.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "curve_fit.hpp"
#include "sasdata/atom_amplitudes.hpp"
#include "sasdata/curve_files.hpp"
#include "sasdata/curve_rebinning.hpp"
#include "sasdata/envelope_shell.hpp"
#include "sasdata/geometry.hpp"
#include "sasdata/multipole_tables.hpp"
#include "sys/units.hpp"

namespace {

using namespace pelmo;
using namespace pelmo::atomscat;

// Everything before the state loop is set-up and stays out of the timing, though the library may
// call the function again while it settles the iteration count.
void BM_FittingPass(benchmark::State& state) {
  const std::string examples = std::string(PELMO_SOURCE_DIR) + "/examples/";
  std::istringstream in;
  std::ostringstream out;
  // Declared after both streams, so it is destroyed before them.
  ConsoleRedirect quiet(in, out);
  cfact();
  agrid(15, 17);
  ModelData m;
  m.points = 51;
  m.s.resize(51);
  for (int j = 0; j < 51; ++j) m.s[j] = 0.5 * j / 50;
  m.a = AmplitudeSet(15, 51);
  m.c = AmplitudeSet(15, 51);
  m.b = AmplitudeSet(15, 51);
  OpenSpec spec;
  spec.status = FileStatus::existing;
  open_unit(61, examples + "lysozyme.pdb", spec);
  AtomAmplitudeRequest request;
  request.s = m.s;
  HydrogenMode mode;
  std::vector<double> envelope;
  const AtomModelSummary summary = atfalmx(61, 6, request, mode, envelope, m.a, m.c);
  m.atom_count = summary.atom_count;
  border_amplitudes(envelope, summary.envelope_radius, 15, m.s, m.b);
  // Taken from the (0, 0) term at the first knot, where s = 0, and before the loop below rescales
  // m.c.
  m.displaced_volume = std::sqrt(2.0) * 3.141592653589793 * m.c.lm(0, 0, 1).real();
  for (int k = 1; k <= 51; ++k) {
    // Divides by the mean volume per atom, so the s = 0 term that gave the volume would now give
    // the atom count.
    for (int j = 1; j <= packed_count(15); ++j) m.c(j, k) /= m.displaced_volume / m.atom_count;
  }
  const PartialIntensities p = partial_intensities(m.a, m.c, m.b, 15, 51);

  std::vector<double> s(2048), intensity(2048), sigma(2048);
  std::string title(80, ' ');
  int count = 0, columns = 0, status = 0;
  loadats("READ SAS", 62, examples + "lysozyme_saxs.dat", title, s, intensity, sigma, 2048, count,
          columns, 0, status);
  int used = 0;
  while (used < count && s[used] <= 0.5) ++used;
  ExperimentalCurve curve;
  curve.s.assign(s.begin(), s.begin() + used);
  curve.intensity.assign(intensity.begin(), intensity.begin() + used);
  curve.sigma.assign(sigma.begin(), sigma.begin() + used);
  // Integer division: the count stays 201 until used reaches 2020.
  const int n_work = std::max(used / 10, 201);
  curve.ws.resize(n_work);
  curve.wintensity.resize(n_work);
  curve.wsigma.resize(n_work);
  for (int k = 0; k < n_work; ++k) {
    // Even steps from the first kept s (k = 0) to the last (k = n_work - 1), which needs used to
    // be at least 1.
    curve.ws[k] = curve.s[0] + k * (curve.s[used - 1] - curve.s[0]) / (n_work - 1);
  }
  rebin(used, curve.s, curve.intensity, curve.sigma, n_work, curve.ws, curve.wintensity,
        curve.wsigma);
  for (auto _ : state) {
    // A fresh state per pass, so no pass starts from the previous one's result.
    FitState fit = initial_fit_state(m.displaced_volume, curve.ws.back(), false);
    search_parameters(m, p, curve, 0.334f, fit);
    benchmark::DoNotOptimize(fit.criterion);
  }
  state.counters["trials"] = 20181;
  // The inverted rate is seconds per trial: a 0.3 s pass shows about 15 µs.
  state.counters["per_trial"] = benchmark::Counter(
      20181.0 * state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FittingPass)->Unit(benchmark::kMillisecond);

}  // namespace
