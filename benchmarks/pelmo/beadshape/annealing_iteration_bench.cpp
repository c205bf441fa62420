// One annealing iteration of beadshape (move, trial intensity, κ, R², every penalty, and the
// undo of a rejected move) on a sphere: the Fast set-up (about 2000 atoms, L = 10, K = 30) and
// the Slow one (about 5500 atoms, L = 15, K = 50). Its files go to a temporary folder of its own.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <system_error>

#include "../../../tests/support/pdis_out_fixtures.hpp"
#include "annealing.hpp"
#include "beadshape.hpp"
#include "goal_function.hpp"
#include "sys/sysinf.hpp"
#include "sys/units.hpp"

namespace {

using namespace pelmo::beadshape;

// A folder of the benchmark's own under the temporary folder, the working directory while it
// lives; it is left and removed with everything the run wrote into it.
class BenchFolder {
 public:
  BenchFolder()
      : here_(std::filesystem::current_path()),
        path_(std::filesystem::temp_directory_path() /
              ("pelmo-beadshape-bench-" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(path_);
    std::filesystem::current_path(path_);
  }
  ~BenchFolder() {
    std::error_code ignored;
    std::filesystem::current_path(here_, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  BenchFolder(const BenchFolder&) = delete;
  BenchFolder& operator=(const BenchFolder&) = delete;

 private:
  std::filesystem::path here_, path_;
};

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
  const BenchFolder folder;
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
