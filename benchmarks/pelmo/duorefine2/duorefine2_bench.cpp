// duorefine2's defaults on lysozyme (L = 14 from an order-15 file, 51 amplitude points, 150
// curve points): 5 distances × 11³ orientations, each with the contact test on the CA atoms
// first and, when it passes, homoamp's dimer intensity, regridding, scale and chi. Beside it the
// contact tests alone, for their share.
#include <benchmark/benchmark.h>

#include <numbers>

#include "../duorefine/refine_bench_files.hpp"
#include "duorefine2.hpp"
#include "homoamp.hpp"
#include "placing.hpp"
#include "subunit_contacts.hpp"

namespace pelmo::duorefine2 {
namespace {

const std::vector<std::string> lines = {"bench.fit", "curve.dat", "1",   "1.0", "b15.alm", "0", "0",
                                        "0",         "17",        "1.0", "2",   "5.0",     "5"};

void BM_Duorefine2DefaultSearch(benchmark::State& state) {
  bench::enter_scratch_directory();
  std::string output;
  for (auto _ : state) {
    const int status = bench::run_captured(
        lines,
        [](const std::vector<std::string>& a) {
          run_duorefine2(a, amptools::ToolClocks::system());
        },
        output);
    if (status != 0) state.SkipWithError(output.c_str());
  }
  state.counters["configurations"] = 5 * 1331;
}
BENCHMARK(BM_Duorefine2DefaultSearch)->Unit(benchmark::kSecond)->Iterations(1);

// The same 5 × 1331 contact tests alone on lysozyme's CA atoms about its centre.
void BM_Duorefine2ContactTests(benchmark::State& state) {
  bench::enter_scratch_directory();
  const testing::PointAtoms b = testing::lysozyme_atoms();
  const std::array<double, 3> mean = testing::mean_position(b);
  std::vector<double> ca;
  std::ifstream in("b.pdb");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("ATOM", 0) != 0 || line.substr(13, 2) != "CA") continue;
    for (int c = 0; c < 3; ++c) ca.push_back(std::stod(line.substr(30 + 8 * c, 8)) - mean[c]);
  }
  const std::vector<double> angles = homoamp::search_angles(5 * std::numbers::pi / 180, 5);
  std::vector<std::vector<double>> pair(2, std::vector<double>(ca.size()));
  std::vector<double> work;
  int passed = 0;
  for (auto _ : state) {
    for (int k = -2; k <= 2; ++k) {
      for (double a1 : angles) {
        const Matrix3 r1 = amptools::rotation_of(-std::numbers::pi / 2, a1, std::numbers::pi / 2);
        for (double a2 : angles) {
          for (double a3 : angles) {
            const Matrix3 turn = amptools::times(amptools::rotation_of(a3, a2, 0.0), r1);
            for (std::size_t p = 0; p < ca.size(); p += 3) {
              apply_matrix(turn, &ca[p], &pair[0][p]);
              pair[0][p + 2] += 17.0 + k;
              pair[1][p] = -pair[0][p], pair[1][p + 1] = pair[0][p + 1],
              pair[1][p + 2] = -pair[0][p + 2];
            }
            passed += symduo::passes_contact_test(pair, contact_distance, work);
          }
        }
      }
    }
  }
  state.counters["passed"] = passed / static_cast<double>(state.iterations());
}
BENCHMARK(BM_Duorefine2ContactTests)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pelmo::duorefine2
