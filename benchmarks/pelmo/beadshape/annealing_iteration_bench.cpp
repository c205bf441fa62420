// One annealing iteration of beadshape (move, trial intensity, κ, R², every penalty, and the
// undo of a rejected move) on a sphere: the Fast set-up (about 2000 atoms, L = 10, K = 30) and
// the Slow one (about 5500 atoms, L = 15, K = 50). Its files go to a temporary folder of its own.
#include <benchmark/benchmark.h>

#include <sstream>

#include "../../../tests/support/pdis_out_fixtures.hpp"
#include "annealing.hpp"
#include "bench_folder.hpp"
#include "beadshape.hpp"
#include "goal_function.hpp"
#include "sys/sysinf.hpp"
#include "sys/units.hpp"

namespace {

using namespace pelmo::beadshape;
using pelmo::benchmarks::BenchFolder;

// A sphere of radius 50 Å whose curve reaches the s that gives the knot count.
std::unique_ptr<BeadRun> prepared(char mode, double s_max) {
  pelmo::test::write_pdis_out("bench.out", pelmo::test::sphere_fixture(50.0, 200, s_max));
  auto run = std::make_unique<BeadRun>();
  pelmo::fill_sysinf();  // the file system word that names the output files
  run->settings.dialogue = false;
  run->settings.mode = &mode_of_letter(mode);
  run->settings.seed = 5;
  run->settings.input = "bench.out";
  run->settings.log_name = "bench.log";
  std::istringstream in;
  std::ostringstream out;
  pelmo::ConsoleRedirect redirect(in, out);
  set_up_run(*run);
  return run;
}

void iteration(benchmark::State& state, char mode, double s_max) {
  const BenchFolder folder("pelmo-beadshape-bench", BenchFolder::Current::enter);
  std::unique_ptr<BeadRun> run = prepared(mode, s_max);
  Trial trial;
  for (auto _ : state) {
    trial.amplitude_entries = dammut59(run->volume, 1, trial.list, run->random_state);
    score_trial(*run, trial, run->eps);
    apply_states(*run, trial.list, false);
    benchmark::DoNotOptimize(trial.score.f);
  }
  state.counters["atoms"] = run->volume.model.count;
  state.counters["order"] = run->curve.order;
  state.counters["knots"] = static_cast<double>(run->curve.knots.size());
  run.reset();  // closes the run's log before its folder goes
}

void BM_FastIteration(benchmark::State& state) { iteration(state, 'F', 0.47); }
void BM_SlowIteration(benchmark::State& state) { iteration(state, 'S', 0.785); }

BENCHMARK(BM_FastIteration)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SlowIteration)->Unit(benchmark::kMicrosecond);

}  // namespace
