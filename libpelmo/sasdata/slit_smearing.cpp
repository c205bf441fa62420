// Kratky-geometry smearing: one 64-point Gauss-Legendre sum along the slit per output point.
#include "sasdata/slit_smearing.hpp"

#include <cassert>
#include <cmath>
#include <vector>

#include "num/gauss_quadrature.hpp"  // for gaussquad
#include "num/sorting.hpp"           // for locate

namespace pelmo {

void kratky(int n, std::span<const double> s, std::span<const double> intensity, int m,
            std::span<const double> s0, std::span<double> smeared) {
  assert(n >= 1 && n <= kratky_max_points);
  // The output may be the s array itself: take the output points first.
  const std::vector<double> points(s0.begin(), s0.begin() + m);
  const std::vector<double> stored_s(s.begin(), s.begin() + n);
  const std::vector<double> stored_i(intensity.begin(), intensity.begin() + n);
  KratkyCurve curve{stored_s, stored_i, 4 / stored_s[n - 1], 0};
  const double smax = stored_s[n - 1];
  for (int j = 0; j < m; ++j) {
    curve.s0 = points[j];
    int flag = 0;
    smeared[j] = gaussquad(gauss_legendre, 0.0, std::sqrt(smax * smax - curve.s0 * curve.s0),
                           256, [&curve](double t) { return kratkyf(curve, t); }, flag);
  }
}

double kratkyf(const KratkyCurve& curve, double t) {
  const int n = static_cast<int>(curve.s.size());
  return linterp(n, curve.s, curve.intensity, std::sqrt(t * t + curve.s0 * curve.s0)) *
         curve.factor;
}

double linterp(int n, std::span<const double> x, std::span<const double> y, double v) {
  int j = 0;
  locate(x.first(n), v, j);
  if (j < 1 || j >= n) return 0;
  return y[j - 1] + (y[j] - y[j - 1]) * (v - x[j - 1]) / (x[j] - x[j - 1]);
}

}  // namespace pelmo
