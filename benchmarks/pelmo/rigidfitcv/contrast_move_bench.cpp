// One annealing move of rigidfitcv (four amplitude kinds of the moved subunit turned and
// shifted, four curve sums updated by differences and refitted, one of them smeared, contact
// graph and penalties, acceptance): lysozyme fixed and a turned copy free, with deuterated
// copy in the neutron samples; four curves of 100 points, the smeared one with 20 nodes a
// point. And the part of it one kind's amplitude move takes.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "../../../tests/pelmo/rigidfit/rigid_fixtures.hpp"
#include "annealing.hpp"
#include "bench_folder.hpp"
#include "rigidfitcv.hpp"
#include "sasdata/amplitude_motion.hpp"
#include "sys/sysinf.hpp"
#include "sys/units.hpp"

namespace {

using namespace pelmo;
using namespace pelmo::rigidfitcv;
namespace rt = pelmo::rigidfit::testing;

// The files in a folder of their own, kept (and current) to the end of the process, as the
// runs' units stay open into it.
void write_files() {
  static const pelmo::benchmarks::BenchFolder folder("pelmo-rigidfitcv-bench");
  std::filesystem::current_path(folder.path());
  cfact(MaxOrder::order20);
  const rt::Atoms lys = rt::lysozyme();
  const std::array<double, 3> c = rt::centre_of(lys);
  rt::write_pdb("a.pdb", lys);
  rt::write_pdb("b.pdb", rt::placed(lys, c, 0.9, 1.3, 2.4, {c[0] + 30, c[1] + 10, c[2] - 12}));
  for (const char* name : {"x.dat", "n0.dat", "n42.dat", "n100.dat"}) {
    std::ofstream curve(name);
    curve << "Guinier curve, Rg 20\n";
    for (int k = 1; k <= 100; ++k) {
      const double s = 0.25 * k / 100;
      const double i = 1e6 * std::exp(-s * s * 400 / 3);
      curve << s << " " << i << " " << 0.01 * i << "\n";
    }
  }
  std::ofstream("curves.con") << "4\nx.dat -1 P1 1 1.0 0 1 N\nn0.dat 0 P1 1 1.0 0 1 N\n"
                                 "n42.dat 0.42 P1 1 1.0 2 1 Y\nn100.dat 1.0 P1 1 1.0 0 1 N\n";
  std::ofstream("narrow.res") << "16 0.01\n8 0.005\n8000 20000\n4000 20000\n6 6\n"
                                 "0.1 0.001\n8 0.001\n0 0\n";
  std::ofstream("units.con") << "2\na.pdb N F P1\nb.pdb N N P1\n";
  std::ofstream("cross.con") << "0 0\n0 1\n0 1\n0 1\n";
  std::ofstream("bench.cmd") << "bench.log\n2\n5\n";
}

struct Prepared {
  ContrastRun cv;
};

std::unique_ptr<Prepared> prepared() {
  write_files();
  auto p = std::make_unique<Prepared>();
  fill_sysinf();
  p->cv.run.options.arguments = {"bench.cmd"};
  std::istringstream in("P1\ncurves.con\nnarrow.res\nunits.con\ncross.con\n\n\n\n\n\n");
  std::ostringstream out;
  ConsoleRedirect redirect(in, out);
  prepare_contrast_run(p->cv);
  initial_contrast_fit(p->cv);
  p->cv.run.temperature = 1.0;  // some moves accepted, as in a run
  return p;
}

void BM_MoveFourKindsFourCurves(benchmark::State& state) {
  std::unique_ptr<Prepared> p = prepared();
  std::istringstream in;
  std::ostringstream out;
  ConsoleRedirect redirect(in, out);
  ContrastUpdate update(p->cv.model);
  rigidfit::AnnealingHooks hooks;
  hooks.curves = &update;
  for (auto _ : state) {
    rigidfit::annealing_move(p->cv.run, update, hooks);
    benchmark::DoNotOptimize(p->cv.run.goal);
  }
  state.counters["nodes"] = p->cv.model.resolution.table(0).nfold;
  state.counters["accepted"] = p->cv.run.successes;
}

void BM_OneKindAmplitudeMove(benchmark::State& state) {
  std::unique_ptr<Prepared> p = prepared();
  const ContrastModel& m = p->cv.model;
  AmplitudeSet out(amplitude_order, grid_points);
  const std::array<double, 3> shift{3, 1, -2};
  for (auto _ : state) {
    double theta = 0.3, phi = 1.1, omega = 0.2;
    ampmove(m.origin[1][h2o_kind], amplitude_order, m.mask, m.neutron_grid, grid_points, 0.1,
            0.2, 0.3, theta, phi, omega, shift, out);
    benchmark::DoNotOptimize(out(1, 2));
  }
}

BENCHMARK(BM_MoveFourKindsFourCurves)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneKindAmplitudeMove)->Unit(benchmark::kMillisecond);

}  // namespace
