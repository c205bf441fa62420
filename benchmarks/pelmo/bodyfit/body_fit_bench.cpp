// Speed of bodyfit's inner work: one residual evaluation calcr of the elliptic cylinder (1280
// orientations) and of the parallelepiped (640) at 100 points with their tables built, and a
// whole all-bodies fit (preliminaries, seven fits, the combined file) of a 300-point cylinder
// curve.
#include <benchmark/benchmark.h>

#include <cmath>
#include <sstream>
#include <vector>

#include "bench_folder.hpp"
#include "body_intensities.hpp"
#include "bodyfit.hpp"
#include "sys/units.hpp"  // for ConsoleRedirect

namespace pelmo::bodyfit {
namespace {

// A cylinder curve R 20 Å, H 80 Å from the program's own intensity, with σ = √I.
Curve cylinder_curve(int n, double s_max) {
  Curve c;
  for (int j = 1; j <= n; ++j) c.s.push_back(s_max * j / n);
  std::vector<double> x = {20, 0, 80};
  BodyTables tables;
  c.intensity.resize(n);
  body_intensity(tables, body_cylind, x.data(), n, c.s, 1.0, c.intensity);
  const double scale = 3.0e4 / c.intensity[0];
  for (double& v : c.intensity) v *= scale;
  for (double v : c.intensity) c.sigma.push_back(std::sqrt(v));
  return c;
}

void residuals_of(benchmark::State& state, int type) {
  const Curve c = cylinder_curve(100, 0.3);
  FitContext context;
  context.s = c.s;
  context.sigma = c.sigma;
  context.intensity = c.intensity;
  context.intensity.push_back(1e10);
  context.body_type = type;
  const std::vector<double> x = {18, 22, 75, 1e-6};
  std::vector<double> r(101);
  calcr(context, 4, x.data(), 101, r.data());  // builds the tables
  for (auto _ : state) {
    calcr(context, 4, x.data(), 101, r.data());
    benchmark::DoNotOptimize(r.data());
  }
}

void BM_CalcrEllipticCylinder(benchmark::State& state) { residuals_of(state, body_cylell); }
void BM_CalcrParallelepiped(benchmark::State& state) { residuals_of(state, body_parall); }

void BM_AllBodiesRun(benchmark::State& state) {
  const benchmarks::BenchFolder folder("pelmo-bodyfit-bench");
  const std::string stem = folder.file("cylinder.dat").string();
  std::istringstream in;
  std::ostringstream out;
  ConsoleRedirect redirect(in, out);
  for (auto _ : state) {
    Curve curve = cylinder_curve(300, 0.4);
    FitContext context;
    const Preliminaries start = prepare_fit(context, curve, {27.08, 1});
    benchmark::DoNotOptimize(fit_bodies(context, curve, start, all_bodies, true, stem));
    out.str("");
  }
}

BENCHMARK(BM_CalcrEllipticCylinder)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CalcrParallelepiped)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AllBodiesRun)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pelmo::bodyfit
