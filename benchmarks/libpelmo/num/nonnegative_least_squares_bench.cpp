// f04nnls1 on σ-weighted systems of sphere form factors (radii spread over 10-60 Å, 1 % errors),
// 500 x 4 and 5000 x 50, the sizes of fracfit's fits; compare with scipy.optimize.nnls on the
// same systems (tools/explore/nnls_scipy_timing.py) and with f04bvlls with bounds [0, inf).
#include <benchmark/benchmark.h>

#include <cmath>
#include <limits>
#include <vector>

#include "num/bounded_least_squares.hpp"
#include "num/nonnegative_least_squares.hpp"

namespace {

struct WeightedSystem {
  int m, n;
  std::vector<double> a, b;
};

double sphere(double q, double radius) {
  const double x = q * radius;
  const double f = x < 1e-6 ? 1.0 : 3 * (std::sin(x) - x * std::cos(x)) / (x * x * x);
  return f * f;
}

// Columns: spheres of radii 10 + 50 k/(n-1) Å on q = 0.01..0.5 1/Å; b the mixture of every
// second sphere with weight 1; rows weighted by σ = 1 % of b.
WeightedSystem sphere_system(int m, int n) {
  WeightedSystem s{m, n, std::vector<double>(static_cast<std::size_t>(m) * n),
                   std::vector<double>(m)};
  for (int i = 0; i < m; ++i) {
    const double q = 0.01 + 0.49 * i / (m - 1);
    double mix = 0;
    for (int k = 0; k < n; ++k) {
      const double radius = 10.0 + 50.0 * k / std::max(1, n - 1);
      const double v = std::pow(radius, 3) * sphere(q, radius);
      s.a[i + static_cast<std::size_t>(k) * m] = v;
      if (k % 2 == 0) mix += v;
    }
    s.b[i] = mix;
  }
  for (int i = 0; i < m; ++i) {
    const double sigma = 0.01 * s.b[i];
    for (int k = 0; k < n; ++k) s.a[i + static_cast<std::size_t>(k) * m] /= sigma;
    s.b[i] /= sigma;
  }
  return s;
}

void BM_f04nnls1(benchmark::State& state) {
  const WeightedSystem sys =
      sphere_system(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  std::vector<double> a, b, x(sys.n), w(sys.n), zz(sys.m);
  std::vector<int> index(sys.n);
  for (auto _ : state) {
    a = sys.a;
    b = sys.b;
    double rnorm = 0;
    int p = 0, code = 0;
    pelmo::f04nnls1(a.data(), sys.m, sys.m, sys.n, b.data(), x.data(), rnorm, index.data(), p,
                    w.data(), zz.data(), code);
    benchmark::DoNotOptimize(x.data());
  }
}
BENCHMARK(BM_f04nnls1)->Args({500, 4})->Args({5000, 50})->Unit(benchmark::kMicrosecond);

void BM_f04bvlls_nonnegative(benchmark::State& state) {
  const WeightedSystem sys =
      sphere_system(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  std::vector<double> bl(sys.n, 0.0), bu(sys.n, std::numeric_limits<double>::max());
  std::vector<double> x(sys.n), w(sys.n), act(static_cast<std::size_t>(sys.m) * (sys.n + 2)),
      zz(sys.m);
  std::vector<int> istate(sys.n + 1);
  for (auto _ : state) {
    int loopa = 0, ifail = 0;
    pelmo::f04bvlls(0, sys.m, sys.m, sys.n, sys.a.data(), sys.b.data(), bl.data(), bu.data(),
                    x.data(), w.data(), act.data(), zz.data(), istate.data(), loopa, ifail);
    benchmark::DoNotOptimize(x.data());
  }
}
// On the 5000 x 50 system f04bvlls stops at its iteration limit after seconds; 500 x 4 only.
BENCHMARK(BM_f04bvlls_nonnegative)->Args({500, 4})->Unit(benchmark::kMicrosecond);

}  // namespace
