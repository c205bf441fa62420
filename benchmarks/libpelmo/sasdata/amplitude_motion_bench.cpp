// One placement of a subunit in the refinement loop: ampmove of an order-14 set at 51 points
// (the size of lysozyme's amplitudes) followed by its intensity and the cross term with a
// second body; and its parts, the rotation and the refill of a translation list. Each runs
// beside its first form (Wigner's factorial sum, bessph per order), kept with the tests as
// their reference. The timing does not depend on the amplitude values.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "../../../tests/libpelmo/sasdata/reference_forms.hpp"
#include "sasdata/amplitude_motion.hpp"
#include "sasdata/multipole_intensity.hpp"

namespace pelmo {
namespace {

constexpr int order = 14, n = 51;

struct Placement {
  std::vector<double> s = std::vector<double>(n);
  AmplitudeSet own{order, n}, other{order, n}, placed{order, n};
  std::vector<int> mask = std::vector<int>(packed_count(order), 1);
  std::vector<double> intensity = std::vector<double>(n), cross_term = std::vector<double>(n);
  Placement() {
    cfact(MaxOrder::order20);
    for (int k = 0; k < n; ++k) s[k] = 0.3 * (k + 1) / n;
    std::mt19937 gen(3);
    std::normal_distribution<double> u;
    for (int k = 1; k <= n; ++k)
      for (int j = 1; j <= packed_count(order); ++j)
        own(j, k) = Complex(u(gen), u(gen)), other(j, k) = Complex(u(gen), u(gen));
  }
};

void BM_AmpmoveIntsumCross(benchmark::State& state) {
  Placement p;
  for (auto _ : state) {
    double theta = 0.4, phi = 2.5, omega = 0.3;
    ampmove(p.own, order, p.mask, p.s, n, 0.7, 1.2, 2.1, theta, phi, omega, {14, -6, 9}, p.placed);
    intsum(p.placed, 0, order, n, p.intensity);
    cross(p.placed, p.other, 0, order, n, p.cross_term);
    benchmark::DoNotOptimize(p.cross_term.data());
  }
}
BENCHMARK(BM_AmpmoveIntsumCross)->Unit(benchmark::kMillisecond);

void BM_AmpmoveIntsumCrossFirstForms(benchmark::State& state) {
  Placement p;
  std::vector<double> coupling;  // kept between calls, as the first form kept it
  for (auto _ : state) {
    double theta = 0.4, phi = 2.5, omega = 0.3;
    reference::ampmove(p.own, order, p.mask, p.s, n, 0.7, 1.2, 2.1, theta, phi, omega,
                       {14, -6, 9}, p.placed, coupling);
    intsum(p.placed, 0, order, n, p.intensity);
    cross(p.placed, p.other, 0, order, n, p.cross_term);
    benchmark::DoNotOptimize(p.cross_term.data());
  }
}
BENCHMARK(BM_AmpmoveIntsumCrossFirstForms)->Unit(benchmark::kMillisecond);

void BM_Almrot(benchmark::State& state) {
  Placement p;
  for (auto _ : state) {
    almrot(p.own, order, n, 0.7, 1.2, 2.1, p.placed);
    benchmark::DoNotOptimize(p.placed.point(1));
  }
}
BENCHMARK(BM_Almrot)->Unit(benchmark::kMicrosecond);

void BM_AlmrotWignerSum(benchmark::State& state) {
  Placement p;
  for (auto _ : state) {
    reference::almrot(p.own, order, n, 0.7, 1.2, 2.1, p.placed);
    benchmark::DoNotOptimize(p.placed.point(1));
  }
}
BENCHMARK(BM_AlmrotWignerSum)->Unit(benchmark::kMicrosecond);

// A list refilled for a new distance (the coupling factors kept).
void BM_AlmgrzRefill(benchmark::State& state) {
  Placement p;
  TranslationCoefficients list;
  double distance = 17.0;
  for (auto _ : state) {
    almgrzd(order, p.mask, p.s, n, distance, order, list);
    distance = distance == 17.0 ? 18.0 : 17.0;
    benchmark::DoNotOptimize(list.values.data());
  }
}
BENCHMARK(BM_AlmgrzRefill)->Unit(benchmark::kMicrosecond);

void BM_AlmgrzRefillFirstForm(benchmark::State& state) {
  Placement p;
  std::vector<double> coupling;
  double distance = 17.0;
  for (auto _ : state) {
    auto values = reference::translation_list(order, p.mask, p.s, n, distance, order, coupling);
    distance = distance == 17.0 ? 18.0 : 17.0;
    benchmark::DoNotOptimize(values.data());
  }
}
BENCHMARK(BM_AlmgrzRefillFirstForm)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace pelmo
