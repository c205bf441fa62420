// The free-variable vector routines; the norm is the numerical library's masked norm with the
// free variables as its mask.
#include "quarn/free_vectors.hpp"
#include "quarn/routine_support.hpp"  // for at

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "num/bounded_minimiser.hpp"  // for e4evn1

namespace pelmo::quarn {

namespace {

bool is_free(std::span<const int> fixer, int i) { return fixer[at(i)] != 0; }

}  // namespace

// Turns iFixer into the mask that e4evn1 expects. The count is cut to max_variables, the size of
// the mask, and a negative n gives an empty one.
double e4norm(std::span<const double> v, int n, double& sq, std::span<const int> fixer) {
  std::array<bool, max_variables> mask{};
  const int count = std::min(n, max_variables);
  for (int i = 0; i < count; ++i) mask[at(i)] = is_free(fixer, i);
  return e4evn1(v, count, sq, std::span<const bool>(mask).first(at(std::max(count, 0))));
}

double e4dot(std::span<const double> u, std::span<const double> v, int n,
             std::span<const int> fixer) {
  double sum = 0;
  for (int i = 0; i < n; ++i)
    if (is_free(fixer, i)) sum += u[at(i)] * v[at(i)];
  return sum;
}

void e4vadd(std::span<double> w, std::span<const double> u, char op, std::span<const double> v,
            int n, std::span<const int> fixer) {
  for (int i = 0; i < n; ++i) {
    if (!is_free(fixer, i))
      w[at(i)] = 0;
    else
      w[at(i)] = op == '+' ? u[at(i)] + v[at(i)] : u[at(i)] - v[at(i)];
  }
}

void e4relchg(std::span<const double> u, std::span<const double> v, int n, double& r,
              std::span<const int> fixer) {
  constexpr double tiny = std::numeric_limits<double>::min();
  double largest = 0;
  for (int i = 0; i < n; ++i) {
    if (!is_free(fixer, i)) continue;
    // For u = (2, 0.5) and v = (1, 1) the ratios are 2 and 0.5, so r = 0.5. Replacing zeros avoids
    // 0/0; a zero in v against a sizeable u gives a huge ratio and r at or near 0.
    const double a = u[at(i)] == 0 ? tiny : std::abs(u[at(i)]);
    const double b = v[at(i)] == 0 ? tiny : std::abs(v[at(i)]);
    largest = std::max(largest, a / b);
  }
  r = largest == 0 ? 1.0 : 1.0 / largest;
}

void e4step(std::span<const double> x, std::span<double> y, std::span<const double> d, int n,
            double sign, double t, int& same, std::span<const int> fixer) {
  same = 1;
  for (int i = 0; i < n; ++i) {
    // Read before y is written, so x and y may share storage.
    const double before = x[at(i)];
    y[at(i)] = is_free(fixer, i) ? before + sign * d[at(i)] * t : before;
    // Compares stored values, so a step lost in rounding counts as no change: adding 1 to 1e20
    // leaves same at 1.
    if (y[at(i)] != before) same = 0;
  }
}

}  // namespace pelmo::quarn
