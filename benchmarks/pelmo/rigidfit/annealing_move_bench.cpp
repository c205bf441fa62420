// One full annealing move of rigidfit (amplitude move, placed intensity, cross terms, contact
// graph, penalties, fit of the curve, acceptance): two lysozyme subunits, one fixed, L = 14 on
// 51 amplitude points, one curve of 100 points, 129 CA atoms a body; and one subunit under the
// icosahedral group (60 bodies).
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "../../../tests/pelmo/rigidfit/rigid_fixtures.hpp"
#include "annealing.hpp"
#include "bench_folder.hpp"
#include "rigidfit.hpp"
#include "sys/sysinf.hpp"
#include "sys/units.hpp"

namespace {

using namespace pelmo::rigidfit;

// Files of the benchmark in a directory of their own, kept (and current) to the end of the
// process, as the runs' units stay open into it: lysozyme's amplitudes and a smooth curve of
// 100 points (its values do not change the cost of a move).
void write_files() {
  static const pelmo::benchmarks::BenchFolder folder("pelmo-rigidfit-bench");
  std::filesystem::current_path(folder.path());
  pelmo::cfact(pelmo::MaxOrder::order20);
  const testing::Atoms atoms = testing::lysozyme();
  testing::write_subunit("lys", atoms, 14, 51, 0.3);
  std::ofstream curve("bench.dat");
  curve << "Guinier curve, Rg 20\n";
  for (int k = 1; k <= 100; ++k) {
    const double s = 0.3 * k / 100;
    curve << s << " " << 1e6 * std::exp(-s * s * 400 / 3) << " " << 1e4 * std::exp(-s * s * 400 / 3)
          << "\n";
  }
}

std::unique_ptr<RigidRun> prepared(const std::string& symmetry, int subunits) {
  write_files();
  std::string records = "bench.log\n" + std::to_string(subunits) + "\n1\n1 " +
                        std::to_string(subunits) + "\nbench.dat\n1\n1.0\n";
  records += "lys.alm\n0\n0\n0\n0\n0\n40\n" + std::string(subunits == 1 ? "N\n1\n5\n" : "F\n");
  if (subunits == 2) records += "lys.alm\n40\n60\n80\n34\n-10\n5\nN\n1\n5\n";
  std::ofstream("bench.cmd") << records;
  auto run = std::make_unique<RigidRun>();
  pelmo::fill_sysinf();
  run->options.arguments = {"bench.cmd"};
  std::istringstream in(symmetry + "\n\n\n\n\n\n\n\n");
  std::ostringstream out;
  pelmo::ConsoleRedirect redirect(in, out);
  prepare_run(*run);
  initial_fit(*run);
  ask_annealing_settings(*run);
  run->temperature = 1.0;  // some moves accepted, as in a run
  return run;
}

void move(benchmark::State& state, const std::string& symmetry, int subunits) {
  std::unique_ptr<RigidRun> run = prepared(symmetry, subunits);
  std::istringstream in;
  std::ostringstream out;
  pelmo::ConsoleRedirect redirect(in, out);
  const AnnealingHooks hooks;
  ConstructUpdate constructs;
  for (auto _ : state) {
    annealing_move(*run, constructs, hooks);
    benchmark::DoNotOptimize(run->goal);
  }
  state.counters["bodies"] = run->bodies.count;
  state.counters["accepted"] = run->successes;
}

void BM_MoveTwoLysozymeSubunits(benchmark::State& state) { move(state, "P1", 2); }
void BM_MoveIcosahedralSubunit(benchmark::State& state) { move(state, "PICO", 1); }

BENCHMARK(BM_MoveTwoLysozymeSubunits)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MoveIcosahedralSubunit)->Unit(benchmark::kMillisecond);

}  // namespace
