// One trial of unitrecon's annealing (move, mates, shell, debyeupd, histupd, two damgra,
// cenupd) and debyeupd alone, on lysozyme's C-alpha trace as a P2 dimer with 15 loop residues
// per subunit rebuilt (258 residues, 234 waters, 50 knots), set up through the dialogue in a
// temporary folder. The curve is the trace's pair histogram as a .out file.
#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <sstream>

#include "../../../tests/support/pdis_out_fixtures.hpp"  // for cloud_fixture, write_pdis_out
#include "bench_folder.hpp"
#include "reconstruction.hpp"
#include "sys/sysinf.hpp"  // for fill_sysinf
#include "sys/units.hpp"   // for ConsoleRedirect
#include "unitrecon.hpp"

namespace {

using namespace pelmo;

std::vector<double> dimer_trace() {
  std::ifstream in(std::string(PELMO_SOURCE_DIR) + "/examples/lysozyme.pdb");
  std::vector<double> unit;
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("ATOM", 0) == 0 && line.size() > 54 && line.substr(12, 4) == " CA ") {
      for (int c = 0; c < 3; ++c) unit.push_back(std::stod(line.substr(30 + 8 * c, 8)));
    }
  }
  const std::size_t n = unit.size() / 3;
  double centre[3] = {0, 0, 0};
  for (std::size_t i = 0; i < n; ++i)
    for (int c = 0; c < 3; ++c) centre[c] += unit[3 * i + c] / n;
  for (std::size_t i = 0; i < n; ++i) {
    for (int c = 0; c < 3; ++c) unit[3 * i + c] -= centre[c];
    unit[3 * i] += 18.0;
  }
  std::vector<double> dimer = unit;
  for (std::size_t i = 0; i < n; ++i) dimer.insert(dimer.end(), {-unit[3 * i], -unit[3 * i + 1], unit[3 * i + 2]});
  return dimer;
}

// The run set up to the annealing in a folder of its own, current while the run lives and
// removed after it, as the run's log stays open into it.
struct PreparedRun {
  pelmo::benchmarks::BenchFolder folder{"pelmo-unitrecon-bench",
                                        pelmo::benchmarks::BenchFolder::Current::enter};
  std::unique_ptr<reconstruction::Run> run = std::make_unique<reconstruction::Run>();
  PreparedRun() {
    const std::vector<double> dimer = dimer_trace();
    test::write_pdis_out("dimer.out", test::cloud_fixture(dimer, 200, 0.3, 1000.0));
    {
      std::ofstream known("known.pdb");
      for (int i = 0; i < static_cast<int>(dimer.size() / 3); ++i) {
        const int number = i % 129 + 1;
        if (number >= 60 && number <= 74) continue;
        known << format_text("('ATOM  ',I5,'  CA  ALA A',I4,4X,3F8.3,'  1.00 20.00')",
                             {i + 1, number, dimer[3 * i], dimer[3 * i + 1], dimer[3 * i + 2]})
              << '\n';
      }
    }
    // Expert mode: log, input, description, 50 knots, the known part, P2, 15 loop residues,
    // every other answer the default.
    const std::string answers =
        "E\nbench.log\ndimer.out\nbenchmark\n\n\n50\nknown.pdb\n\nP2\n15\n" +
        std::string(23, '\n');
    std::istringstream in(answers);
    std::ostringstream out;
    fill_sysinf();
    reconstruction::Options options;
    options.clock = [] { return LocalClock{2026, 12, 19, 13, 45, 7, 0}; };
    {
      ConsoleRedirect redirect(in, out);
      reconstruction::set_up_run(unitrecon::unitrecon_program(), options, *run);
    }
  }
};

PreparedRun& prepared() {
  static PreparedRun p;
  return p;
}

void BM_UnitreconTrial(benchmark::State& state) {
  reconstruction::Run& run = *prepared().run;
  reconstruction::Trial t;
  long long moved = 0;
  for (auto _ : state) {
    if (reconstruction::propose_trial(run, t) == reconstruction::TrialOutcome::evaluated) {
      reconstruction::reject_trial(run, t);
    }
    moved += static_cast<long long>(t.moved.size());
    benchmark::DoNotOptimize(t.f);
  }
  state.counters["residues"] = run.residues;
  state.counters["waters"] = run.waters;
  state.counters["knots"] = run.knots;
  state.counters["moved"] = benchmark::Counter(static_cast<double>(moved), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_UnitreconTrial)->Unit(benchmark::kMicrosecond);

void BM_Debyeupd(benchmark::State& state) {
  reconstruction::Run& run = *prepared().run;
  reconstruction::Trial t;
  while (reconstruction::propose_trial(run, t) != reconstruction::TrialOutcome::evaluated) {
  }
  std::vector<reconstruction::ChangedDistance> changed;
  std::vector<double> trial(run.knots);
  for (auto _ : state) {
    reconstruction::debyeupd(reconstruction::beads_of(run), run.tables, run.distances,
                             run.intensity, t.moved, t.xyz, changed, trial);
    benchmark::DoNotOptimize(trial.data());
  }
  reconstruction::reject_trial(run, t);
  state.counters["moved"] = static_cast<double>(t.moved.size());
}
BENCHMARK(BM_Debyeupd)->Unit(benchmark::kMicrosecond);

}  // namespace
