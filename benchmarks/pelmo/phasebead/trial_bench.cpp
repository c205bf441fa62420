// One annealing trial of phasebead (move, amplitude and phase-pair update, curve synthesis
// with regridding and smearing, scales, discrepancy, penalties) on a ball of about 4000
// atoms with 2 phases, L = 14, 256 knots and three curves of 200 points with 20
// integration points each. What a trial costs is mostly the amplitude rows of the moved atom
// (reading the current sets of its phases) and the sums of the changed phase-pair columns;
// the penalties, kept with the states, are about a tenth.
#include <benchmark/benchmark.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "annealing.hpp"
#include "bench_folder.hpp"
#include "goal.hpp"
#include "phasebead.hpp"
#include "sasdata/dummy_atom_contacts.hpp"
#include "sasdata/dummy_atom_records.hpp"
#include "sasdata/search_volumes.hpp"
#include "sys/sysinf.hpp"
#include "sys/units.hpp"

namespace {

using namespace pelmo;
using namespace pelmo::phasebead;

void write_inputs() {
  DummyAtomModel model;
  int n = 0;
  std::string symbol = "P1  ";
  damell(2.0, n, 20000, model.xyz, 35.0, 35.0, 35.0, symbol);
  model.count = n;
  model.core.assign(n, 0);
  model.current.assign(n, 2);
  model.allowed.assign(n, 3);
  model.phases.assign(n, PhaseList{0, 1, 2, 0, 0});
  model.packing_radius = 2.0;
  std::ofstream out("ball.pdb");
  out << " DAM packing radius ...... : 2.0\n";
  for (int i = 0; i < n; ++i) out << dummy_atom_record(model, i, i + 1, "CA") << "\n";
  std::ofstream control("run.ctl");
  control << "none.res 1\nname\nbench\n200\n";
  for (const char* c : {"a.dat 1 0 0 0 1 0 1", "b.dat 0 1 0 0 1 0 1", "c.dat 1 1 0 0 1 0 1"}) {
    control << c << "\n";
    std::ofstream curve(std::string(c).substr(0, 5));
    curve << "curve\n";
    for (int k = 0; k < 200; ++k) {
      const double s = 0.002 + 0.0015 * k;
      curve << s << " " << 1e9 * std::exp(-s * s * 200.0) + 1e3 << "\n";
    }
  }
  std::ofstream("run.mst") << "m\n60000 60000 0 0\n0 0 0 0\n1 1 0 0\nrun.ctl 0\n";
}

// The run of the benchmark's ball, set up with its integration points, full amplitudes taken.
std::unique_ptr<Run> ball_run() {
  fill_sysinf();
  auto run = std::make_unique<Run>();
  std::istringstream in("bench.log\nbench\nrun.mst\n14\nball.pdb\n" + std::string(30, '\n'));
  std::ostringstream out;
  ConsoleRedirect redirect(in, out);
  set_up_run(*run);
  // Twenty integration points per s point, spread over ±1 % of s.
  for (Setting& s : run->settings) {
    s.nfold = 20;
    for (int i = 0; i < s.n; ++i) {
      for (int j = 0; j < 20; ++j) {
        s.nodes[20 * i + j] = s.s[i] * (0.99 + 0.02 * j / 19.0);
        s.weights[20 * i + j] = 1.0 / 20.0;
      }
    }
  }
  compute_amplitudes(*run, run->amplitudes);
  return run;
}

// Argument 0: every trial taken back, as most are in an annealing; 1: every trial accepted
// (the amplitudes are then brought up to the move as well).
void BM_PhasebeadTrial(benchmark::State& state) {
  const bool accept = state.range(0) != 0;
  using pelmo::benchmarks::BenchFolder;
  const BenchFolder folder("phasebead-bench", BenchFolder::Current::enter);
  write_inputs();
  const std::unique_ptr<Run> run = ball_run();
  {
    std::istringstream in;
    std::ostringstream out;
    ConsoleRedirect redirect(in, out);
    for (auto _ : state) benchmark::DoNotOptimize(trial_value(*run, accept));
  }
  state.counters["atoms"] = run->model.count;
}
BENCHMARK(BM_PhasebeadTrial)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The penalty job of a rejected trial alone, on the calling thread: a move of the states, the
// penalty terms of the moved states (following the undo of the last move as well), the undo.
void BM_PhasebeadPenalties(benchmark::State& state) {
  using pelmo::benchmarks::BenchFolder;
  const BenchFolder folder("phasebead-bench", BenchFolder::Current::enter);
  write_inputs();
  const std::unique_ptr<Run> run = ball_run();
  std::vector<MoveEntry> list;
  for (auto _ : state) {
    list.resize(dammove(run->model, 1, list, run->random_state, run->mates));
    for (const MoveEntry& e : list) run->model.current[e.atom - 1] = e.new_index;
    benchmark::DoNotOptimize(penalty_terms(*run));
    for (const MoveEntry& e : list) run->model.current[e.atom - 1] = e.old_index;
  }
}
BENCHMARK(BM_PhasebeadPenalties)->Unit(benchmark::kMicrosecond);

}  // namespace
