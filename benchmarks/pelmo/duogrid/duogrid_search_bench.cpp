// duogrid's batch search on lysozyme (fixed) and its residues 1–80 (moving): order-15 amplitude
// files used at L = 14 on 51 points to 0.5 Å⁻¹, a curve of 150 points to 0.45 Å⁻¹, in the fast
// mode (56 × 56 × 13 positions) and the normal mode (145 × 145 × 25), the files of the
// current best written as the search finds them.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <sstream>

#include "../../../tests/pelmo/duogrid/heterodimer_fixture.hpp"
#include "bench_folder.hpp"
#include "duogrid.hpp"
#include "sys/program_frame.hpp"
#include "sys/units.hpp"

namespace pelmo::duogrid {
namespace {

// The files in a folder of their own below the temporary folder, made once and current to the
// end of the process, as the search's units stay open into it.
void prepare_files() {
  static const benchmarks::BenchFolder folder("pelmo-duogrid-bench");
  std::filesystem::current_path(folder.path());
  static bool done = false;
  if (done) return;
  done = true;
  cfact(MaxOrder::order20);
  std::vector<double> s;
  for (int k = 0; k < 51; ++k) s.push_back(0.01 * k);
  std::filesystem::copy_file(std::string(PELMO_SOURCE_DIR) + "/examples/lysozyme.pdb", "lyso.pdb",
                             std::filesystem::copy_options::overwrite_existing);
  testing::write_fragment_pdb("frag.pdb", 80);
  for (const char* stem : {"lyso", "frag"}) {
    const pelmo::testing::PointAtoms atoms = testing::atoms_of(std::string(stem) + ".pdb");
    const pelmo::testing::PointAtoms centred = pelmo::testing::placed(
        atoms, 0, 0, 0, pelmo::testing::mean_position(atoms), {0, 0, 0});
    pelmo::testing::write_amplitude_file(std::string(stem) + ".alm", std::string(stem) + ".pdb", 15,
                                         s, pelmo::testing::direct_amplitudes(centred, s, 15));
    testing::write_envelope(std::string(stem) + ".flm", centred);
  }
  const std::vector<double> d =
      pelmo::testing::debye_on_steps(testing::atoms_of("lyso.pdb"), 0.003, 151);
  std::vector<double> sd, id;
  for (int k = 1; k <= 150; ++k) sd.push_back(0.003 * k), id.push_back(d[k]);
  pelmo::testing::write_noisy_curve("bench.dat", sd, id, 3);
}

void batch_run(benchmark::State& state, const char* mode) {
  prepare_files();
  amptools::ToolClocks clocks = amptools::ToolClocks::system();
  for (auto _ : state) {
    std::istringstream in;
    std::ostringstream out;
    ConsoleRedirect redirect(in, out);
    const int status =
        exit_status_of([&] { run_duogrid({"bench", "bench", "lyso", "frag", mode}, clocks); });
    benchmark::DoNotOptimize(status);
  }
}

void BM_DuogridFastMode(benchmark::State& state) { batch_run(state, "F"); }
void BM_DuogridNormalMode(benchmark::State& state) { batch_run(state, "N"); }
BENCHMARK(BM_DuogridFastMode)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_DuogridNormalMode)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
}  // namespace pelmo::duogrid
