// Symmetric and lower-triangular matrices in packed storage (the lower triangle by rows:
// element (i, j), i >= j >= 1, at position i(i - 1)/2 + j) and the inverse of a symmetric
// positive definite matrix through its Cholesky factor.
#pragma once

#include <span>

namespace pelmo {

// The 1-based packed position i(i - 1)/2 + j of element (i, j); callers pass i >= j (the
// storage offset in a span is indxij(i, j) - 1).
constexpr int indxij(int i, int j) { return i * (i - 1) / 2 + j; }

// gi = g^-1 for a symmetric positive definite packed g (gi may be g); a zero diagonal element
// gives a zero row and column there and the inverse of the rest.
void trsinv(std::span<const double> g, std::span<double> gi, int n);
// Cholesky factor b = L with a = L L^T (b may be a); a zero diagonal makes its column zero.
void trchlu(std::span<const double> a, std::span<double> b, int n);
// ti = t^-1 for a lower-triangular packed t (ti may be t); a diagonal <= 0 gives a zero column.
void trinv(std::span<const double> t, std::span<double> ti, int n);
// p = t^T t for a lower-triangular packed t (p may be t).
void trsmul(std::span<const double> t, std::span<double> p, int n);

}  // namespace pelmo
