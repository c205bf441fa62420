// One placement of a subunit in the refinement loop: ampmove of an order-14 set at 51 points
// (the size of lysozyme's amplitudes) followed by its intensity and the cross term with a
// second body. The timing does not depend on the amplitude values.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "sasdata/amplitude_motion.hpp"
#include "sasdata/multipole_intensity.hpp"

namespace pelmo {
namespace {

void BM_AmpmoveIntsumCross(benchmark::State& state) {
  cfact(MaxOrder::order20);
  const int order = 14, n = 51;
  std::vector<double> s(n);
  for (int k = 0; k < n; ++k) s[k] = 0.3 * (k + 1) / n;
  std::mt19937 gen(3);
  std::normal_distribution<double> u;
  AmplitudeSet own(order, n), other(order, n), placed(order, n);
  for (int k = 1; k <= n; ++k)
    for (int j = 1; j <= packed_count(order); ++j)
      own(j, k) = Complex(u(gen), u(gen)), other(j, k) = Complex(u(gen), u(gen));
  const std::vector<int> mask(packed_count(order), 1);
  std::vector<double> intensity(n), cross_term(n);
  for (auto _ : state) {
    double theta = 0.4, phi = 2.5, omega = 0.3;
    ampmove(own, order, mask, s, n, 0.7, 1.2, 2.1, theta, phi, omega, {14, -6, 9}, placed);
    intsum(placed, 0, order, n, intensity);
    cross(placed, other, 0, order, n, cross_term);
    benchmark::DoNotOptimize(cross_term.data());
  }
}
BENCHMARK(BM_AmpmoveIntsumCross)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pelmo
