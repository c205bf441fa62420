// symduo's defaults for a P3 trimer of lysozyme (order-15 file used at L = 15, 51 amplitude
// points, 150 curve points): 3 distances × the candidate directions × 90 axes × 7 angles, the
// contact test of the three subunits first and, when it passes, two rotations and a shift of
// the subunit's amplitudes, the symmetrisation, intensity, regridding, scale and chi. Beside
// it the contact tests alone for one candidate direction, for their share.
#include <benchmark/benchmark.h>

#include <numbers>

#include "../duorefine/refine_bench_files.hpp"
#include "placing.hpp"
#include "subunit_contacts.hpp"
#include "symduo.hpp"

namespace pelmo::symduo {
namespace {

// The subunit's centre 20 Å off the axis.
const std::vector<std::string> lines = {"bench.fit", "curve.dat", "1",   "1.0", "b15.alm", "P3",
                                        "0",         "0",         "0",   "20",  "0",       "0",
                                        "1.0",       "1",         "5.0", "3",   "18",      "10"};

void BM_SymduoDefaultSearch(benchmark::State& state) {
  bench::enter_scratch_directory();
  std::string output;
  for (auto _ : state) {
    const int status = bench::run_captured(
        lines,
        [](const std::vector<std::string>& a) { run_symduo(a, amptools::ToolClocks::system()); },
        output);
    if (status != 1 && status != 0) state.SkipWithError(output.c_str());
  }
}
BENCHMARK(BM_SymduoDefaultSearch)->Unit(benchmark::kSecond)->Iterations(1);

void BM_SymduoContactTestsPerDirection(benchmark::State& state) {
  bench::enter_scratch_directory();
  const testing::PointAtoms b = testing::lysozyme_atoms();
  const std::array<double, 3> mean = testing::mean_position(b);
  std::vector<double> ca;
  std::ifstream in("b.pdb");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("ATOM", 0) != 0 || line.substr(13, 2) != "CA") continue;
    for (int c = 0; c < 3; ++c) ca.push_back(std::stod(line.substr(30 + 8 * c, 8)) - mean[c]);
  }
  const DirectionGrid axes = fibonacci_directions(10);
  std::vector<std::vector<double>> units(3, std::vector<double>(ca.size()));
  Matrix3 mate1{}, mate2{};
  eulrot(0, 0, 2 * std::numbers::pi / 3, mate1);
  eulrot(0, 0, 4 * std::numbers::pi / 3, mate2);
  std::vector<double> work;
  int passed = 0;
  for (auto _ : state) {
    for (int k = -1; k <= 1; ++k) {
      for (int a = 1; a <= axes.count; ++a) {
        for (int j = -3; j <= 3; ++j) {
          const Matrix3 turn = axis_turn(axes, a, j * 5 * std::numbers::pi / 180);
          for (std::size_t p = 0; p < ca.size(); p += 3) {
            apply_matrix(turn, &ca[p], &units[0][p]);
            units[0][p] += 20.0 + k;
            apply_matrix(mate1, &units[0][p], &units[1][p]);
            apply_matrix(mate2, &units[0][p], &units[2][p]);
          }
          passed += passes_contact_test(units, 3.8, work);
        }
      }
    }
  }
  state.counters["tests"] = 3 * axes.count * 7;
  state.counters["passed"] = passed / static_cast<double>(state.iterations());
}
BENCHMARK(BM_SymduoContactTestsPerDirection)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pelmo::symduo
