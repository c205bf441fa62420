// Wigner d functions by Wigner's explicit sum and 3j symbols by Racah's formula in log
// factorials (E. P. Wigner, Group Theory, 1959; A. R. Edmonds, Angular Momentum in Quantum
// Mechanics, eq. 3.7.3), reading the factorial tables of cfact.
#include "sasdata/wigner.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "sasdata/multipole_tables.hpp"  // for factorial_tables

namespace pelmo {

double wignerd(int l, int a, int b, double beta) {
  const FactorialTables& t = factorial_tables();
  double c = std::cos(0.5 * beta), s = std::sin(0.5 * beta);
  if (c == 0.0) c = 1e-50;
  if (s == 0.0) s = 1e-50;
  const int k_first = std::max(0, -a - b);
  const int k_last = std::min(l - a, l - b);
  if (k_first > k_last) return 0.0;
  // The square root is taken factor by factor: (l + a)!(l + b)! alone overflows at l = 50.
  const double root = std::sqrt(t.fact[l + a]) * std::sqrt(t.fact[l - a]) *
                      std::sqrt(t.fact[l + b]) * std::sqrt(t.fact[l - b]);
  double sum = 0.0;
  for (int k = k_first; k <= k_last; ++k) {
    const double term = std::pow(c, 2 * k + a + b) * std::pow(s, 2 * l - 2 * k - a - b) /
                        (t.fact[k] * t.fact[l - a - k] * t.fact[l - b - k] * t.fact[k + a + b]);
    sum += (k % 2 == 0) ? term : -term;
  }
  const double sign = ((l - a) % 2 == 0) ? 1.0 : -1.0;
  return sign * root * sum;
}

double wig3j(int j1, int j2, int j3, int m1, int m2) {
  const int m3 = -(m1 + m2);
  const int k_first = std::max({0, j2 - j3 - m1, j1 + m2 - j3});
  const int k_last = std::min({j1 + j2 - j3, j1 - m1, j2 + m2});
  if (k_first > k_last) return 0.0;
  // Beyond the empty range the remaining arguments must be non-negative as well.
  if (j1 - j2 + j3 < 0 || -j1 + j2 + j3 < 0 || j1 + m1 < 0 || j2 - m2 < 0 || j3 + m3 < 0 ||
      j3 - m3 < 0) {
    return 0.0;
  }
  const std::vector<double>& f = factorial_tables().lnfact;
  assert(j1 + j2 + j3 + 1 < static_cast<int>(f.size()));
  const double delta =
      0.5 * (f[j1 + j2 - j3] + f[j1 - j2 + j3] + f[-j1 + j2 + j3] + f[j1 + m1] + f[j1 - m1] +
             f[j2 + m2] + f[j2 - m2] + f[j3 + m3] + f[j3 - m3] - f[j1 + j2 + j3 + 1]);
  double sum = 0.0;
  for (int k = k_first; k <= k_last; ++k) {
    const double term = std::exp(delta - (f[k] + f[j3 - j2 + m1 + k] + f[j3 - j1 - m2 + k] +
                                          f[j1 + j2 - j3 - k] + f[j1 - m1 - k] + f[j2 + m2 - k]));
    sum += (k % 2 == 0) ? term : -term;
  }
  return ((j1 - j2 - m3) % 2 == 0) ? sum : -sum;
}

double wig3j0(int l1, int l2, int l3) {
  const int j = l1 + l2 + l3;
  if (j % 2 != 0 || l3 < std::abs(l1 - l2) || l3 > l1 + l2) return 0.0;
  const std::vector<double>& f = factorial_tables().lnfact;
  const int g = j / 2;
  const double value = std::exp(f[g] - f[g - l1] - f[g - l2] - f[g - l3] +
                                0.5 * (f[j - 2 * l1] + f[j - 2 * l2] + f[j - 2 * l3] - f[j + 1]));
  return (g % 2 == 0) ? value : -value;
}

}  // namespace pelmo
