// One evaluation of duoshape's envelope stage as the fit of a (30, 20, 15) Å ellipsoid and its
// dimer makes it: P1 shape of order 4, intensity order 9, 85 powers, 100 monomer and 100 dimer
// points to 0.25 Å⁻¹, a 3 Å layer, the dimer distance adjusted. The whole evaluation (with and
// without a changed distance, which rebuilds the translation table), and its parts: the powers
// (powflm), the Padé-summed amplitudes of one curve (envint) and the translation (almgrz).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "dimer_scattering.hpp"
#include "ellipsoid_scattering.hpp"
#include "sasdata/geometry.hpp"
#include "sasdata/multipole_tables.hpp"
#include "sasdata/multipole_algebra.hpp"
#include "shape_coefficients.hpp"
#include "stages.hpp"
#include "sys/units.hpp"

namespace pelmo::duoshape {
namespace {

// A prepared run state of the envelope stage; the curves come from the ellipsoid intensity.
struct Prepared {
  RunState run;
  std::vector<double> x;

  Prepared() {
    cfact(MaxOrder::order20);
    agrid(4, 14);
    run.clock = local_clock_now;
    run.eps = 2.220446049250313e-16;
    run.order = 4;
    run.li = 9;
    run.ltr = 14;
    run.layer = 3.0;
    run.shape = genflm("P1", 37700.0, 4, "  17-Dec-2026   14:05:09");
    run.shape.f[indxlm(2, 0) - 1] = Complex(-0.4, 0.0);
    for (CurveState* c : {&run.mono, &run.dimer}) {
      c->present = true;
      c->errors_usable = true;
      for (int k = 1; k <= 100; ++k) c->ws.push_back(0.0025 * k);
      c->wi.resize(100);
      ellint(run.ellipsoid_table, 30, 20, 15, 100, c->ws, -1.0, c->wi);
      for (int k = 0; k < 100; ++k) {
        c->wsigma.push_back(0.01 * c->wi[k]);
        c->ws2.push_back(c->ws[k] * c->ws[k]);
        c->weight.push_back(1e-3);
      }
      c->norm = 1000.0;
      c->lo = 1;
      c->hi = 20;
    }
    run.amplitude_mask.assign(block_size, 0);
    for (int j = 1; j <= indxlm(run.li, run.li); ++j) run.amplitude_mask[j - 1] = 1;
    std::ostringstream quiet;
    std::istringstream none;
    ConsoleRedirect redirect(none, quiet);
    wigrid(run.three_j, run.order, run.li, run.shape.active);
    run.fp = PowerCoefficients(run.shape.series_count);
    x.assign(max_parameters, 0.0);
    run.parameters = flmpack(run.shape, x, "PUT");
    run.adjust_volume = 'Y';
    run.re_f00 = x[0];
    x[0] = run.shape.r0;
    run.half_distance = 18.0;
    x[run.parameters] = 18.0;
    run.p_distance = ++run.parameters;
    run.best = -1.0;  // no new best: no result files in the loop
    run.last_printed = 1 << 30;
  }
};

void BM_EnvelopeEvaluation(benchmark::State& state) {
  Prepared p;
  const bool move_distance = state.range(0) != 0;
  std::vector<double> r(max_residuals);
  std::ostringstream quiet;
  std::istringstream none;
  ConsoleRedirect redirect(none, quiet);
  int n = 0, step = 0;
  for (auto _ : state) {
    if (move_distance) p.x[p.run.p_distance - 1] = 18.0 + 1e-7 * (++step % 2);
    benchmark::DoNotOptimize(evaluate_envelope(p.run, p.x, n, r, false));
  }
}
BENCHMARK(BM_EnvelopeEvaluation)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_Powflm(benchmark::State& state) {
  Prepared p;
  p.run.fp.set_shape(p.run.shape);
  for (auto _ : state) powflm(p.run.fp, p.run.order, p.run.li, p.run.shape.active, p.run.three_j);
}
BENCHMARK(BM_Powflm)->Unit(benchmark::kMillisecond);

void BM_EnvintOneCurve(benchmark::State& state) {
  Prepared p;
  p.run.fp.set_shape(p.run.shape);
  powflm(p.run.fp, p.run.order, p.run.li, p.run.shape.active, p.run.three_j);
  AmplitudeSet amp(20, 100);
  std::vector<double> intensity(100);
  for (auto _ : state)
    envint(p.run.fp, p.run.li, p.run.shape.r0, 3.0 / p.run.shape.r0, 85, p.run.mono.ws, 100, amp,
           intensity);
}
BENCHMARK(BM_EnvintOneCurve)->Unit(benchmark::kMillisecond);

void BM_Almgrz(benchmark::State& state) {
  Prepared p;
  TranslationCoefficients t;
  std::ostringstream quiet;
  std::istringstream none;
  ConsoleRedirect redirect(none, quiet);
  for (auto _ : state) almgrz(p.run.li, p.run.amplitude_mask, p.run.dimer.ws, 100, 18.0, p.run.ltr, t);
}
BENCHMARK(BM_Almgrz)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pelmo::duoshape
