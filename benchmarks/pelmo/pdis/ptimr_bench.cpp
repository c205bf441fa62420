// Speed of pdis's solver on a job of 400 points and 101 unknowns (a sphere curve to s = 0.4,
// Dmax 100 Å, both ends free): the reduction of mode 0 (once per job), a new ALPHA (mode 1),
// new data on the same matrix (mode 3), and the unsmeared design matrix.
#include <benchmark/benchmark.h>

#include <cmath>
#include <sstream>
#include <vector>

#include "design_matrix.hpp"
#include "kernel_table.hpp"
#include "regularised_solver.hpp"
#include "sys/units.hpp"

namespace {

using namespace pelmo::pdis;

struct Setup {
  int m = 400;
  RealSpaceGrid grid = make_grid(101, 0, 100, end_free, end_free);
  int nu = grid.unknowns();
  std::vector<double> s, r, a, aw, u;
  KernelTable table;
  double y1 = 0, ym = 0, c = 0;

  Setup() {
    std::istringstream in;
    std::ostringstream out;
    pelmo::ConsoleRedirect quiet(in, out);  // the matrix builder reports its progress
    std::vector<double> intensity, sigma;
    for (int i = 1; i <= m; ++i) {
      s.push_back(0.4 * i / m);
      const double x = s.back() * 35;
      const double phi = 3 * (std::sin(x) - x * std::cos(x)) / (x * x * x);
      intensity.push_back(1e6 * phi * phi + 1);
      sigma.push_back(0.01 * 1e6 / (1 + x * x * x * x / 9));
    }
    r = grid.unknown_knots();
    fill_kernel_table(table, job_monodisperse, 0, s.back() * grid.rmax);
    a.resize(static_cast<std::size_t>(m) * nu);
    build_matrix();
    const std::vector<double> w = data_weights(s, sigma, m, m);
    aw.resize(a.size());
    u.resize(m);
    ptic10(a, intensity, w, m, nu, aw, u);
    y1 = s.front();
    ym = s.back();
    c = stabiliser_weight(grid.rmax);
  }
  void build_matrix() { pticrk(a, r, s, nu, m, 0, m, 1, table, grid); }
};

Setup& setup() {
  static Setup instance;
  return instance;
}

// The matrix builder writes its progress line; the benchmark keeps it off the report.
struct QuietConsole {
  std::istringstream in;
  std::ostringstream out;
  pelmo::ConsoleRedirect redirect{in, out};
};

void solve(benchmark::State& state, int mode) {
  Setup& job = setup();
  PtimrWork work;
  std::vector<double> p(job.nu);
  double rho = 0, mu = 0;
  ptimr(job.aw, job.u, job.r.front(), job.grid.rmax, job.y1, job.ym, job.nu, job.m, 1, 1, p, rho,
        1e-10, work, ptimr_full, job.c, mu);
  double alpha = 1e-10;
  for (auto _ : state) {
    alpha *= 1.0001;
    ptimr(job.aw, job.u, job.r.front(), job.grid.rmax, job.y1, job.ym, job.nu, job.m, 1, 1, p,
          rho, alpha, work, mode, job.c, mu);
    benchmark::DoNotOptimize(p.data());
  }
}

void BM_ptimr_mode0(benchmark::State& state) { solve(state, ptimr_full); }
void BM_ptimr_mode1(benchmark::State& state) { solve(state, ptimr_new_alpha); }
void BM_ptimr_mode3(benchmark::State& state) { solve(state, ptimr_new_data); }

void BM_pticrk(benchmark::State& state) {
  Setup& job = setup();
  QuietConsole quiet;
  for (auto _ : state) {
    job.build_matrix();
    benchmark::DoNotOptimize(job.a.data());
  }
}

BENCHMARK(BM_ptimr_mode0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ptimr_mode1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ptimr_mode3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_pticrk)->Unit(benchmark::kMillisecond);

}  // namespace
