// Cholesky factorisation, triangular inverse and the product T^T T on packed storage, each in
// an order of operations that allows the output to overwrite the input.
#include "num/packed.hpp"

#include <cmath>

namespace pelmo {

namespace {

// Reads and writes element (i, j), i >= j, of a packed matrix.
inline double& packed(std::span<double> m, int i, int j) { return m[indxij(i, j) - 1]; }
inline double packed(std::span<const double> m, int i, int j) { return m[indxij(i, j) - 1]; }

}  // namespace

void trsinv(std::span<const double> g, std::span<double> gi, int n) {
  trchlu(g, gi, n);
  trinv(gi, gi, n);
  trsmul(gi, gi, n);
}

void trchlu(std::span<const double> a, std::span<double> b, int n) {
  for (int i = 1; i <= n; ++i) {
    double r = packed(a, i, i);
    if (r == 0.0) {
      for (int j = i; j <= n; ++j) packed(b, j, i) = 0.0;
      continue;
    }
    for (int j = i; j <= n; ++j) {
      double s = packed(a, j, i);
      for (int k = 1; k < i; ++k) s -= packed(b, i, k) * packed(b, j, k);
      if (j == i) {
        packed(b, i, i) = std::sqrt(s);
        if (r > 0.0) r = 1.0 / packed(b, i, i);
      } else {
        packed(b, j, i) = s * r;
      }
    }
  }
}

void trinv(std::span<const double> t, std::span<double> ti, int n) {
  for (int i = n; i >= 1; --i) {
    const double diagonal = packed(t, i, i);
    const double inverse = diagonal > 0.0 ? 1.0 / diagonal : 0.0;
    packed(ti, i, i) = inverse;
    for (int f = n; f > i; --f) {
      if (inverse == 0.0) {
        packed(ti, f, i) = 0.0;
        continue;
      }
      double sum = 0.0;
      for (int k = i + 1; k <= f; ++k) sum += packed(t, k, i) * packed(ti, f, k);
      packed(ti, f, i) = -inverse * sum;
    }
  }
}

void trsmul(std::span<const double> t, std::span<double> p, int n) {
  for (int r = 1; r <= n; ++r) {
    for (int c = 1; c <= r; ++c) {
      double sum = 0.0;
      for (int k = r; k <= n; ++k) sum += packed(t, k, c) * packed(t, k, r);
      packed(p, r, c) = sum;
    }
  }
}

}  // namespace pelmo
