// Speed of pdis's smeared design matrices on 400 points × 101 knots, s up to 0.4 Å⁻¹, RMAX
// 100 Å: case 5 (FWHM 0.1 with a slit height), case 8 (wavelength, height and width), and the
// point camera with a 21 × 21 beam profile (the slow case that the kernel file saves).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

#include "design_matrix.hpp"
#include "kernel_table.hpp"
#include "smearing.hpp"
#include "sys/units.hpp"

namespace {

using namespace pelmo::pdis;

// Holds what a smeared matrix build needs, so that the timed loops only overwrite a. The smearing
// must be complete before construction, because the kernel table's extent is worked out from it.
struct Matrix {
  int m = 400;
  RealSpaceGrid grid = make_grid(101, 0, 100, end_free, end_free);
  std::vector<double> s, r, a;
  KernelTable table;
  Smearing smearing;

  explicit Matrix(Smearing sm) : smearing(std::move(sm)) {
    for (int i = 1; i <= m; ++i) s.push_back(0.4 * i / m);
    r = grid.unknown_knots();
    a.resize(static_cast<std::size_t>(m) * grid.unknowns());
    // Smearing can call for s beyond the last point, so the table reaches range · 100 instead of
    // 0.4 · 100 = 40. The step passed is 0.001; the last argument is 2 when there is a beam
    // profile, otherwise 1.
    const double range = smeared_range(smearing, s.back(), s[1] - s[0], smearing.profile.empty() ? 1 : 2);
    fill_kernel_table(table, job_monodisperse, 0, range * grid.rmax);
  }
};

struct Quiet {
  std::istringstream in;
  std::ostringstream out;
  pelmo::ConsoleRedirect redirect{in, out};
};

// The distributions are finished last, after wavelength, height and width are set; 0.4 is the
// largest s of the curve in Matrix.
Smearing line_camera(double fwhm, double ah, double lh, double aw, double lw) {
  Smearing sm;
  set_wavelengths(sm, fwhm);
  set_slit_height(sm, ah, lh, 0.4);
  set_slit_width(sm, aw, lw);
  finish_distributions(sm);
  return sm;
}

void build(benchmark::State& state, Matrix& job) {
  Quiet quiet;
  for (auto _ : state) {
    pticrd(job.a, job.r, job.s, job.grid.unknowns(), job.m, 0, job.m, 1, job.table, job.grid,
           job.smearing);
    benchmark::DoNotOptimize(job.a.data());
    quiet.out.str("");
  }
}

void BM_smeared_matrix_case5(benchmark::State& state) {
  // Zero width parameters leave only wavelength and height; the case 8 run differs from this one
  // in those two values alone.
  Matrix job(line_camera(0.1, 0.05, 0.02, 0, 0));
  build(state, job);
}

void BM_smeared_matrix_case8(benchmark::State& state) {
  Matrix job(line_camera(0.1, 0.05, 0.02, 0.01, 0.004));
  build(state, job);
}

void BM_beam_profile_matrix_21x21(benchmark::State& state) {
  {
    // The inner block closes the file, and so flushes it, before reabm reads it.
    std::ofstream file("bench-beam-21.txt");
    file << "21 1.0\n";
    for (int i = 0; i < 21; ++i) {
      // A Gaussian centred on cell (10, 10): 1 there and exp(-10) ≈ 4.5e-5 in the corners.
      for (int j = 0; j < 21; ++j) file << std::exp(-((i - 10) * (i - 10) + (j - 10) * (j - 10)) / 20.0) << ' ';
      file << '\n';
    }
  }
  Smearing sm;
  sm.lambda = {1.0};
  sm.lambda_weight = {1.0};
  reabm("bench-beam-21.txt", sm);
  // Built after reabm, as the constructor looks at the profile to choose its range.
  Matrix job(sm);
  Quiet quiet;
  for (auto _ : state) {
    pticrf(job.a, job.r, job.s, job.grid.unknowns(), job.m, 0, job.m, 1, job.table, job.grid,
           job.smearing);
    benchmark::DoNotOptimize(job.a.data());
    quiet.out.str("");
  }
  std::remove("bench-beam-21.txt");
}

BENCHMARK(BM_smeared_matrix_case5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_smeared_matrix_case8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_beam_profile_matrix_21x21)->Unit(benchmark::kMillisecond);

}  // namespace
