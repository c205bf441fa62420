// Speed of pdis's search for ALPHA (from the mode-0 transformation to the chosen ALPHA, with
// its number of evaluations) and of 100 Monte-Carlo trials, on 400 points × 101 knots of a
// sphere curve to s = 0.4 Å⁻¹ with RMAX 100 Å.
#include <benchmark/benchmark.h>

#include <cmath>
#include <sstream>
#include <vector>

#include "alpha_search.hpp"
#include "design_matrix.hpp"
#include "error_estimation.hpp"
#include "kernel_table.hpp"
#include "sys/units.hpp"
#include "weighted_system.hpp"

namespace {

using namespace pelmo::pdis;

// Builds the 400 × 101 problem both benchmarks start from: curve and errors first, then a kernel
// table wide enough for them, then the unsmeared matrix, which is moved into the returned system.
WeightedSystem sphere_system() {
  std::istringstream in;
  std::ostringstream out;
  pelmo::ConsoleRedirect quiet(in, out);
  const int m = 400;
  const RealSpaceGrid grid = make_grid(103, 0, 100, end_fixed, end_fixed);  // 101 unknowns
  std::vector<double> s, intensity, sigma;
  for (int i = 1; i <= m; ++i) {
    s.push_back(0.4 * i / m);
    const double x = s.back() * 40;
    const double phi = 3 * (std::sin(x) - x * std::cos(x)) / (x * x * x);
    // The error falls off like the sphere's own envelope, about x⁻⁴ at large x: at x = 16, the
    // last point, it is 0.01 / 7283 ≈ 1.4e-6.
    const double error = 0.01 / (1 + x * x * x * x / 9);
    sigma.push_back(error);
    intensity.push_back(phi * phi + error * std::sin(37.0 * i));  // a fixed pseudo-noise
  }
  KernelTable table;
  // The table has to reach the largest s·r the matrix asks for, here 0.4 · 100 = 40.
  fill_kernel_table(table, job_monodisperse, 0, s.back() * grid.rmax);
  std::vector<double> a(static_cast<std::size_t>(m) * grid.unknowns());
  const std::vector<double> r = grid.unknown_knots();
  pticrk(a, r, s, grid.unknowns(), m, 0, m, 1, table, grid);
  return make_weighted_system(grid, m, s, intensity, sigma, std::move(a));
}

// Keeps the search's screen and result lines off the report.
struct Quiet {
  // The order of the members matters: redirect binds to both streams, so it is built after them
  // and destroyed before them.
  std::istringstream in;
  std::ostringstream out;
  pelmo::ConsoleRedirect redirect{in, out};
};

void BM_alpha_search(benchmark::State& state) {
  WeightedSystem system = sphere_system();
  Quiet quiet;
  SearchProgress screen;
  int evaluations = 0;
  for (auto _ : state) {
    // Inside the loop on purpose, since the reduction is part of the measured time.
    prepare_search(system, pelmo::console_output_unit);
    const SearchResult found = search_alpha(system, default_criteria(), standard_total_rule(),
                                            screen, pelmo::console_output_unit);
    evaluations = found.evaluations;
    benchmark::DoNotOptimize(found.alpha);
    // Empties the captured text so that it does not pile up from pass to pass.
    quiet.out.str("");
  }
  state.counters["evaluations"] = evaluations;
}

void BM_monte_carlo_100(benchmark::State& state) {
  WeightedSystem system = sphere_system();
  Quiet quiet;
  // Done once, outside the timing; the solve below asks only for a new ALPHA and so relies on this
  // reduction.
  prepare_search(system, pelmo::console_output_unit);
  const double alpha = 1e-3 * system.amax;
  std::vector<double> p;
  system.solve(alpha, ptimr_new_alpha, p);
  const std::vector<double> p_all = system.grid.on_all_knots(p);
  // A constant time, so that every pass gets the same clock argument.
  const pelmo::LocalClock clock{2026, 12, 19, 6, 0, 0, 0};
  for (auto _ : state) {
    const SolutionErrors errors =
        monte_carlo_errors(system, alpha, p_all, 0, 0, 1.0, 1.0, {20.0, 1.0}, clock);
    benchmark::DoNotOptimize(errors.rg);
    quiet.out.str("");
  }
}

BENCHMARK(BM_alpha_search)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_monte_carlo_100)->Unit(benchmark::kMillisecond);

}  // namespace
