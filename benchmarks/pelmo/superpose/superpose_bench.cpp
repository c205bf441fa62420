// Speed of the superposition core on bead models of 2000 beads: one NSD exhaustive and on the
// cell grid, one superposition (frames, orientation table, one minimisation from the best
// entry) and the eight tries of a batch run with enantiomorphs.
#include <benchmark/benchmark.h>

#include <cmath>
#include <sstream>
#include <vector>

#include "discrepancy.hpp"
#include "num/random.hpp"
#include "principal_axes.hpp"
#include "rigid_fit.hpp"
#include "structures.hpp"
#include "sys/units.hpp"  // for ConsoleRedirect

namespace {

using pelmo::superpose::Point;

// Beads of radius 1.5 Å on a lattice of pitch 3 Å inside an ellipsoid of semi-axes 40, 25 and
// 18 Å, each kept at random with probability 0.75 and jittered by up to ±0.6 Å: two seeds give
// two different noisy models of one shape, about 2000 beads each.
std::vector<Point> noisy_model(std::int32_t seed) {
  std::int32_t idum = -seed;
  std::vector<Point> beads;
  for (double x = -40; x <= 40; x += 3) {
    for (double y = -25; y <= 25; y += 3) {
      for (double z = -18; z <= 18; z += 3) {
        if (x * x / 1600 + y * y / 625 + z * z / 324 > 1) continue;
        if (pelmo::ran1(idum) > 0.75) continue;
        beads.push_back({x + 1.2 * (pelmo::ran1(idum) - 0.5), y + 1.2 * (pelmo::ran1(idum) - 0.5),
                         z + 1.2 * (pelmo::ran1(idum) - 0.5)});
      }
    }
  }
  return beads;
}

std::vector<Point> turned_and_shifted(std::vector<Point> points, std::int32_t seed) {
  std::int32_t idum = -seed;
  const double pi = 3.141592653589793;
  pelmo::Matrix3 r{};
  pelmo::superpose::getmatrot(2 * pi * pelmo::ran1(idum), pi * pelmo::ran1(idum),
                              2 * pi * pelmo::ran1(idum), r);
  const Point shift = {20 * pelmo::ran1(idum), -15 * pelmo::ran1(idum), 10 * pelmo::ran1(idum)};
  for (Point& p : points) {
    const Point q = p;
    for (int i = 0; i < 3; ++i) p[i] = r[i] * q[0] + r[3 + i] * q[1] + r[6 + i] * q[2] + shift[i];
  }
  return points;
}

pelmo::superpose::Structure structure_of(const std::vector<Point>& points) {
  pelmo::superpose::Structure s;
  s.set.points = points;
  std::array<float, 3> sums{0, 0, 0};
  for (const Point& p : points) {
    for (int k = 0; k < 3; ++k) sums[k] += static_cast<float>(p[k]);
  }
  for (int k = 0; k < 3; ++k) s.set.centre[k] = sums[k] / static_cast<float>(points.size());
  return s;
}

void BM_NsdExhaustive(benchmark::State& state) {
  const std::vector<Point> a = noisy_model(1), b = noisy_model(2);
  const double fa2 = pelmo::superpose::avgnn(a), fb2 = pelmo::superpose::avgnn(b);
  for (auto _ : state) benchmark::DoNotOptimize(pelmo::superpose::nsd(a, fa2, b, fb2));
  state.counters["beads"] = static_cast<double>(a.size());
}
BENCHMARK(BM_NsdExhaustive)->Unit(benchmark::kMillisecond);

void BM_NsdIndexed(benchmark::State& state) {
  const std::vector<Point> a = noisy_model(1), b = noisy_model(2);
  const double fa2 = pelmo::superpose::avgnn(a), fb2 = pelmo::superpose::avgnn(b);
  // b and a copy shifted by 1 Å in turn: every call is a full search on b's rebuilt grid.
  std::vector<Point> shifted = b;
  for (Point& p : shifted) p[0] += 1.0;
  pelmo::superpose::NsdEvaluator evaluate(a, fa2, fb2);
  bool flip = false;
  for (auto _ : state) {
    benchmark::DoNotOptimize(evaluate((flip = !flip) ? shifted : b));
  }
}
BENCHMARK(BM_NsdIndexed)->Unit(benchmark::kMillisecond);

// A difference step of the minimiser: b moved by 1e-4 Å from the last full search, so that
// nearly every point keeps its partner.
void BM_NsdDifferenceStep(benchmark::State& state) {
  const std::vector<Point> a = noisy_model(1), b = noisy_model(2);
  const double fa2 = pelmo::superpose::avgnn(a), fb2 = pelmo::superpose::avgnn(b);
  std::vector<Point> step = b;
  for (Point& p : step) p[1] += 1e-4;
  pelmo::superpose::NsdEvaluator evaluate(a, fa2, fb2);
  evaluate(b);
  for (auto _ : state) benchmark::DoNotOptimize(evaluate(step));
}
BENCHMARK(BM_NsdDifferenceStep)->Unit(benchmark::kMillisecond);

// Frames, the orientation table and the minimisations from the first `tries` sorted entries.
void superpose_models(benchmark::State& state, int tries, bool enantiomorphs) {
  const std::vector<Point> a = noisy_model(1), b = turned_and_shifted(noisy_model(2), 3);
  double evaluations = 0, distance = 0, runs = 0;
  for (auto _ : state) {
    pelmo::superpose::Structure fixed = structure_of(a), moving = structure_of(b);
    std::istringstream no_input;
    std::ostringstream screen;  // the table and the minimiser's lines
    {
      pelmo::ConsoleRedirect redirect(no_input, screen);
      pelmo::superpose::prepare_structure(fixed, true);
      pelmo::superpose::prepare_structure(moving, true);
      const pelmo::superpose::OrientationTable table = pelmo::superpose::orientpdb8(
          fixed.set.points, fixed.f2, moving.set.points, moving.f2, !enantiomorphs);
      const auto bounds =
          pelmo::superpose::motion_bounds(pelmo::superpose::SymmetryClass::free, moving.moments);
      for (int t = 1; t <= tries; ++t) {
        const auto working = pelmo::superpose::reflected_copy(moving.set.points, table.signs_at(t));
        const auto result =
            pelmo::superpose::minimise_nsd(fixed.set.points, fixed.f2, working, moving.f2, bounds);
        evaluations += result.evaluations;
        if (t == 1) distance += result.final_distance;
      }
    }
    runs += 1;
  }
  state.counters["evaluations_per_minimisation"] = evaluations / (runs * tries);
  state.counters["final_nsd_best_entry"] = distance / runs;
}

void BM_OneSuperposition(benchmark::State& state) { superpose_models(state, 1, false); }
BENCHMARK(BM_OneSuperposition)->Unit(benchmark::kMillisecond);

void BM_BatchEightTries(benchmark::State& state) { superpose_models(state, 8, true); }
BENCHMARK(BM_BatchEightTries)->Unit(benchmark::kMillisecond);

}  // namespace
