// Small dense kit: weighted linear least squares by normal equations, a Euclidean norm that
// avoids overflow, and square matrix-matrix and matrix-vector products (column-major).
#pragma once

#include <span>

namespace pelmo {

// Statuses of linlsq.
inline constexpr int linlsq_done = 0;
inline constexpr int linlsq_zero_sigma = -1;

// Fits y ~ sum_i a[i] f(., i) with weights 1/sig^2 (f: npts x nvar, leading dimension ld);
// a the coefficients, da their standard errors sqrt|C(i, i)|. More than 100 unknowns writes
// " LINLSQ: Fatal error -- NVAR = ..." and stops; a zero sig refuses with status -1.
int linlsq(int nvar, int npts, int ld, std::span<const double> f, std::span<const double> y,
           std::span<const double> sig, std::span<double> a, std::span<double> da);
// Euclidean norm of x[0..n-1], scaled by its largest element (0 for n < 1).
double f01norm2(std::span<const double> x, int n);
// c = a b for n x n matrices of leading dimension ld; c must not share storage with a or b.
void matmat(int n, int ld, std::span<const double> a, std::span<const double> b,
            std::span<double> c);
// y = a x over m rows and n columns (leading dimension lda; ncol is not used); y must not
// share storage with the inputs.
void matvec(std::span<const double> a, int m, int n, int lda, int ncol, std::span<const double> x,
            std::span<double> y);

}  // namespace pelmo
