// symgrid's default P222 search on lysozyme (order-15 amplitudes on 51 points to 0.5 Å⁻¹, a
// curve of 150 points to 0.45 Å⁻¹): centre and axis grids of order 12, 5° turns with 36 steps
// each side, three distances about 22 Å; the contact test runs first on the CA atoms. The
// counters give the placements scanned and the share the contact test skipped.
#include <benchmark/benchmark.h>

#include "../../../tests/support/amplitude_fixtures.hpp"
#include "multimer_search.hpp"
#include "sasdata/multipole_tables.hpp"

namespace pelmo::symgrid {
namespace {

void BM_SymgridDefaultP222(benchmark::State& state) {
  cfact(MaxOrder::order20);
  std::vector<double> s;
  for (int k = 0; k < 51; ++k) s.push_back(0.01 * k);
  const pelmo::testing::PointAtoms atoms = pelmo::testing::lysozyme_atoms();
  const std::array<double, 3> mean = pelmo::testing::mean_position(atoms);
  const pelmo::testing::PointAtoms centred = pelmo::testing::placed(atoms, 0, 0, 0, mean, {0, 0, 0});
  const AmplitudeSet a = pelmo::testing::direct_amplitudes(centred, s, 15);
  amptools::ExperimentalCurve curve;
  for (int k = 1; k <= 150; ++k) {
    curve.s.push_back(0.003 * k);
    curve.i.push_back(1.0 / (1 + 100 * curve.s.back() * curve.s.back()));
    curve.w.push_back(1.0);
  }
  curve.count = 150;
  SearchInput in;
  in.amplitudes = &a;
  in.order = 15;
  in.mask.assign(packed_count(20), 1);
  in.s = s;
  in.first = 1, in.last = 46;
  in.curve = &curve;
  in.symmetry = parse_symmetry("P222");
  std::ifstream pdb(std::string(PELMO_SOURCE_DIR) + "/examples/lysozyme.pdb");
  for (std::string line; std::getline(pdb, line);) {
    if (line.rfind("ATOM", 0) == 0 && line.substr(13, 2) == "CA") {
      for (int c = 0; c < 3; ++c) in.ca.push_back(std::stod(line.substr(30 + 8 * c, 8)) - mean[c]);
    }
  }
  in.rg_subunit = 14.0;
  in.rad = 22.0, in.radius_step = 1.0, in.radius_steps = 1;
  in.increment = 5.0, in.turn_steps = 36;
  in.centres = fibonacci_directions(12);
  in.axes = fibonacci_directions(12);
  SearchCounts counts;
  for (auto _ : state) {
    BestPlacements list = empty_best_list();
    counts = run_multimer_search(in, list, {});
    benchmark::DoNotOptimize(list.value(1));
  }
  const double placements = counts.steps * (2.0 * in.turn_steps + 1);
  state.counters["placements"] = placements;
  state.counters["skipped_share"] = counts.skipped / placements;
}
BENCHMARK(BM_SymgridDefaultP222)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
}  // namespace pelmo::symgrid
