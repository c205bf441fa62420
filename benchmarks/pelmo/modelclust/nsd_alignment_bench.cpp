// The distance phase of modelclust on shape models of about 1000 beads: one nsdalign call
// (8 tries with enantiomorphs) and the whole table of 20 models (190 calls).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench_folder.hpp"
#include "modelclust.hpp"     // for ClusterSettings, model_distance
#include "nsd_alignment.hpp"  // for nsdalign
#include "num/random.hpp"     // for ran1
#include "principal_axes.hpp" // for getmatrot
#include "sys/units.hpp"      // for ConsoleRedirect

namespace {

using pelmo::superpose::Point;

// Beads on a lattice of pitch 3 Å inside an ellipsoid of semi-axes 32, 20 and 14 Å, each kept
// with probability 0.75 and jittered by up to ±0.6 Å, turned and shifted at random: about
// 1000 beads, a different noisy model of one shape for each seed.
void write_model(const std::string& file, std::int32_t seed) {
  std::int32_t idum = -seed;
  pelmo::Matrix3 r{};
  pelmo::superpose::getmatrot(6.28 * pelmo::ran1(idum), 3.14 * pelmo::ran1(idum),
                              6.28 * pelmo::ran1(idum), r);
  std::ofstream out(file);
  int serial = 0;
  for (double x = -32; x <= 32; x += 3)
    for (double y = -20; y <= 20; y += 3)
      for (double z = -14; z <= 14; z += 3) {
        if (x * x / 1024 + y * y / 400 + z * z / 196 > 1) continue;
        if (pelmo::ran1(idum) > 0.75) continue;
        const Point p = {x + 1.2 * (pelmo::ran1(idum) - 0.5), y + 1.2 * (pelmo::ran1(idum) - 0.5),
                         z + 1.2 * (pelmo::ran1(idum) - 0.5)};
        Point q{};
        for (int i = 0; i < 3; ++i) q[i] = r[i] * p[0] + r[3 + i] * p[1] + r[6 + i] * p[2] + 5 * i;
        char line[96];
        ++serial;
        std::snprintf(line, sizeof line, "ATOM  %5d  CA  ALA A%4d    %8.3f%8.3f%8.3f  1.00 20.00",
                      serial, serial % 10000, q[0], q[1], q[2]);
        out << line << '\n';
      }
  out << "END\n";
}

std::string model_file(int k) {
  std::string name = std::to_string(k);
  name.insert(0, 1, 'm');
  name.append(".pdb");
  return name;
}

// The 20 models in a folder of their own, current while it lives.
struct Workspace {
  pelmo::benchmarks::BenchFolder folder{"pelmo-modelclust-bench",
                                        pelmo::benchmarks::BenchFolder::Current::enter};
  Workspace() {
    for (int k = 1; k <= 20; ++k) write_model(model_file(k), 100 + k);
  }
};

void BM_nsdalign(benchmark::State& state) {
  Workspace workspace;
  std::istringstream in;
  std::ostringstream out;
  pelmo::ConsoleRedirect redirect(in, out);
  for (auto _ : state) {
    std::string symmetry = "P1";
    benchmark::DoNotOptimize(pelmo::modelclust::nsdalign("m2.pdb", "m1.pdb", symmetry, 0, 'Y'));
  }
}
BENCHMARK(BM_nsdalign)->Unit(benchmark::kMillisecond);

void BM_distance_table_20_models(benchmark::State& state) {
  Workspace workspace;
  std::istringstream in;
  std::ostringstream out;
  pelmo::ConsoleRedirect redirect(in, out);
  for (auto _ : state) {
    pelmo::modelclust::ClusterSettings settings;
    settings.selection = 0;
    double sum = 0;
    for (int j = 2; j <= 20; ++j)
      for (int i = 1; i < j; ++i)
        sum += pelmo::modelclust::model_distance(model_file(j), model_file(i), settings);
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_distance_table_20_models)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
