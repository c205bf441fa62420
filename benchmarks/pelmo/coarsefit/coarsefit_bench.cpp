// Speed of stackfit20's whole search in batch mode (rough sets, rough search, judgement on the
// true structures, refinement, output) on two different noisy 3000-bead models of one shape,
// the second turned and shifted.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

#include "coarsefit.hpp"
#include "num/random.hpp"
#include "principal_axes.hpp"
#include "sys/units.hpp"  // for ConsoleRedirect

namespace {

using pelmo::superpose::Point;

// Beads on a lattice of pitch 2.8 Å inside an asymmetric body (an ellipsoid of semi-axes 40,
// 25 and 18 Å and a ball of 12 Å at (25, 15, 10)), kept with probability 0.8 and jittered by
// up to ±0.5 Å: about 3000 beads.
std::vector<Point> noisy_model(std::int32_t seed) {
  std::int32_t idum = -seed;
  std::vector<Point> beads;
  for (double x = -40; x <= 40; x += 2.8) {
    for (double y = -25; y <= 30; y += 2.8) {
      for (double z = -18; z <= 22; z += 2.8) {
        const bool inside = x * x / 1600 + y * y / 625 + z * z / 324 <= 1 ||
                            std::pow(x - 25, 2) + std::pow(y - 15, 2) + std::pow(z - 10, 2) <= 144;
        if (!inside || pelmo::ran1(idum) > 0.8) continue;
        beads.push_back({x + (pelmo::ran1(idum) - 0.5), y + (pelmo::ran1(idum) - 0.5),
                         z + (pelmo::ran1(idum) - 0.5)});
      }
    }
  }
  return beads;
}

void write_model(const std::string& file, const std::vector<Point>& points) {
  std::ofstream out(file);
  for (std::size_t i = 0; i < points.size(); ++i) {
    char line[96];
    std::snprintf(line, sizeof line, "ATOM  %5zu  CA  ALA A%4zu    %8.3f%8.3f%8.3f  1.00 20.00",
                  i + 1, (i + 1) % 10000, points[i][0], points[i][1], points[i][2]);
    out << line << '\n';
  }
}

void BM_Stackfit20Search(benchmark::State& state) {
  const std::vector<Point> a = noisy_model(1);
  std::vector<Point> b = noisy_model(2);
  pelmo::Matrix3 r{};
  pelmo::superpose::getmatrot(0.9, -0.5, 2.2, r);
  for (Point& p : b) {
    const Point q = p;
    for (int i = 0; i < 3; ++i) p[i] = r[i] * q[0] + r[3 + i] * q[1] + r[6 + i] * q[2] + 3.0 * i;
  }
  write_model("bench_template.pdb", a);
  write_model("bench_moving.pdb", b);
  const pelmo::coarsefit::CoarsefitOptions options =
      pelmo::coarsefit::parse_arguments({"bench_template.pdb", "bench_moving.pdb"});
  std::string final_line;
  for (auto _ : state) {
    std::istringstream no_input;
    std::ostringstream screen;
    pelmo::ConsoleRedirect redirect(no_input, screen);
    pelmo::coarsefit::run_coarsefit(options);
  }
  std::ifstream result("bench_movingr.pdb");
  for (std::string line; std::getline(result, line);) {
    if (line.rfind(" Final distance", 0) == 0)
      state.counters["final_nsd"] = std::stod(line.substr(59));
  }
  state.counters["beads_template"] = static_cast<double>(a.size());
  state.counters["beads_moving"] = static_cast<double>(b.size());
  for (const char* file : {"bench_template.pdb", "bench_moving.pdb", "bench_movingr.pdb"}) {
    std::remove(file);
  }
}
BENCHMARK(BM_Stackfit20Search)->Unit(benchmark::kMillisecond);

}  // namespace
