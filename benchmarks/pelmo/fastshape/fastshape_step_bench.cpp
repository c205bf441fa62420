// One annealing move with its intensity and discrepancy (fastshape_step, then the
// synchronisation that undoes it) on a grown sphere of about 1800 particle atoms (radius 30 Å,
// atom radius 2.2 Å as the fast preset takes it) with 40 grid points, at L = 15 (fast) and
// L = 20 (slow).
#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "bench_folder.hpp"
#include "class_commandline_arguments_impl.hpp"
#include "class_configuration_impl.hpp"
#include "class_fastshape_impl.hpp"
#include "class_pdis_impl.hpp"
#include "sys/units.hpp"

namespace pelmo::fastshape {
namespace {

// The sphere's p(r) and curve in closed form.
pdis_file sphere_data(double R) {
  pdis_file data;
  data.dmax = 2 * R;
  data.rg = std::sqrt(0.6) * R;
  data.unit = unit_angstrom;
  for (int j = 0; j <= 200; ++j) {
    const double r = 2 * R * j / 200, x = r / (2 * R);
    data.pr.push_back({r, r * r * (1 - 1.5 * x + 0.5 * x * x * x), 0});
  }
  for (int i = 1; i <= 120; ++i) {
    const double s = 0.3 * i / 120, q = s * R;
    const double phi = 3 * (std::sin(q) - q * std::cos(q)) / (q * q * q);
    const double I = 1000 * phi * phi + 1e-3;
    data.curve.push_back({s, I, 0.03 * I, I, I});
  }
  return data;
}

struct grown_run {
  commandline_arguments args;
  pdis_file data = sphere_data(30.0);
  configuration config;
  fastshape_run run;

  grown_run(int order, int atoms, const benchmarks::BenchFolder& folder) {
    args.quiet = true;
    args.prefix = folder
                      .file("fastshape_step_bench-" + std::to_string(order) + "-" +
                            std::to_string(atoms))
                      .string();
    configuration_init(config, args, data);
    configuration_preset_fast(config);
    config.atom_radius = default_atom_radius(config.max_diameter, atoms);
    config.harmonics = order;
    config.knots = 40;
    config.seed = 5;
    fastshape_init(run, args, config, data);
    run.temperature = 1e-5;
  }
};

grown_run& grown(int order, int atoms = 2000) {
  // The runs' files (their log and settings) go to a folder made before the first run and
  // removed at the end of the process, after the runs' last writes.
  static const benchmarks::BenchFolder folder("pelmo-fastshape-bench");
  // Kept to the end of the process: the units a run holds must not outlive the unit table.
  static auto* runs = new std::map<std::pair<int, int>, std::unique_ptr<grown_run>>;
  auto& r = (*runs)[{order, atoms}];
  if (!r) r = std::make_unique<grown_run>(order, atoms, folder);
  return *r;
}

void steps(benchmark::State& state, grown_run& g) {
  // Warm the model up: the moves of the first few thousand steps expand the surface.
  for (int i = 0; i < 3000; ++i) {
    fastshape_step(g.run, *g.run.candidates[0]);
    fastshape_sync_candidates(g.run);
  }
  for (auto _ : state) {
    fastshape_step(g.run, *g.run.candidates[0]);
    fastshape_sync_candidates(g.run);
  }
  state.counters["particle"] = g.run.model.particle_count();
  state.counters["atoms"] = g.run.model.tree().count();
}

void BM_FastshapeStep(benchmark::State& state) {
  steps(state, grown(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_FastshapeStep)->Arg(15)->Arg(20);

// The same move at L = 15 with the atom radius the fast preset would take for 2000, 10 000 and
// 40 000 atoms in the sphere (about 1800, 8800 and 19 000 particle atoms once grown): what of
// a move grows with the model.
void BM_FastshapeStepBySize(benchmark::State& state) {
  steps(state, grown(15, static_cast<int>(state.range(0))));
}
BENCHMARK(BM_FastshapeStepBySize)->Arg(2000)->Arg(10000)->Arg(40000);

}  // namespace
}  // namespace pelmo::fastshape
