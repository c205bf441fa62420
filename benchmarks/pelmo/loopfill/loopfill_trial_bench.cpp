// One whole loopfill trial (resmove, the envelope and its waters, scatupd, cbpos and ovlpen, the
// windowed angles and dihedrals, angpen, angdihpen, nbrupd, hydupd, bondupd and the goal) on a
// model of the known-answer size: lysozyme's 129 CA positions with 10 loop residues inserted
// after residue 59, 90 waters on the envelope, 50 knots; the trial is rejected, so every
// repetition starts from the same model.
#include <benchmark/benchmark.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "contact_potentials.hpp"  // for potset
#include "loop_insertion.hpp"      // for build_unit
#include "loopfill.hpp"
#include "num/random.hpp"          // for start_random_sequence
#include "residue_table.hpp"       // for residue_name, residue_class
#include "sasdata/geometry.hpp"    // for agrid, chain_directions, water_directions

namespace {

using namespace pelmo::loopfill;
using pelmo::agrid;
using pelmo::default_water_order;
using pelmo::water_directions;

constexpr int knots = 50;

std::unique_ptr<LoopfillRun> make_run() {
  auto owned = std::make_unique<LoopfillRun>();
  LoopfillRun& run = *owned;
  std::vector<double> known;
  std::vector<int> types;
  std::ifstream pdb(std::string(PELMO_SOURCE_DIR) + "/examples/lysozyme.pdb");
  for (std::string line; std::getline(pdb, line);) {
    if (line.rfind("ATOM", 0) != 0 || line.substr(12, 4) != " CA ") continue;
    for (int c = 0; c < 3; ++c) known.push_back(std::stod(line.substr(30 + 8 * c, 8)));
    for (int t = 1; t < residue_types; ++t) {
      if (residue_name(t) == line.substr(17, 3)) types.push_back(t);
    }
  }
  const int u = static_cast<int>(types.size()), n = 10;
  std::vector<double> centre(3, 0.0);
  for (int i = 0; i < u; ++i)
    for (int c = 0; c < 3; ++c) centre[c] += known[3 * i + c] / u;
  for (int i = 0; i < u; ++i)
    for (int c = 0; c < 3; ++c) known[3 * i + c] -= centre[c];
  // The new residues on the straight line from residue 59 to residue 60.
  std::vector<double> start;
  for (int i = 1; i <= n; ++i) {
    for (int c = 0; c < 3; ++c) {
      start.push_back(known[3 * 58 + c] + (known[3 * 59 + c] - known[3 * 58 + c]) * i / (n + 1));
    }
  }
  std::vector<double> unit;
  build_unit(known, u, 59, n, start, unit, run.fixed);
  types.insert(types.begin() + 59, n, 11);
  run.unit = run.residues = u + n;
  run.inserted = n;
  agrid(0, default_water_order(run.residues));
  run.water_directions = water_directions();
  run.waters = static_cast<int>(run.water_directions.size());
  const int total = run.residues + run.waters;
  run.xyz = unit;
  run.xyz.resize(3 * total, 0.0);
  run.types = types;
  run.types.resize(total, 0);
  for (int t : types) run.classes.push_back(residue_class(t));
  run.burial_classes.assign(run.residues, 1);
  run.rs = 35;
  pelmo::reconstruction::Run& b = run.base;
  b.moves = pelmo::chain_directions();
  pelmo::start_random_sequence(134507, b.random_state);
  b.knots = knots;
  for (int k = 0; k < knots; ++k) b.grid_s.push_back(0.3 * k / (knots - 1));
  residue_form_factors(b.grid_s, 0.03, run.waters, run.form_factors, b.ff_norm);
  potset('Y', run.potential);
  run.sinc = sinclin(run.residues * 3.8 * b.grid_s.back());
  compute_full_terms(run, run.now);
  b.eps = 2.220446049250313e-16;
  b.target = run.now.scattering.intensity;
  pelmo::reconstruction::knot_weights(b, 2);
  run.now.scale = pelmo::reconstruction::least_squares_scale(b, run.now.scattering.intensity);
  run.now.f = goal_of(run, run.now.terms);
  return owned;
}

void BM_LoopfillTrial(benchmark::State& bench) {
  auto run = make_run();
  LoopTrial t;
  for (auto _ : bench) {
    propose_loop_trial(*run, t);
    reject_loop_trial(*run, t);
    benchmark::DoNotOptimize(t.terms.f);
  }
}
BENCHMARK(BM_LoopfillTrial)->Unit(benchmark::kMicrosecond);

}  // namespace
