// Non-negative linear least squares, min ||A x - b|| with x >= 0: the active-set algorithm NNLS
// of Lawson and Hanson (Solving Least Squares Problems, 1974, chapter 23) with its Householder
// (H12) and Givens (G1) steps. Arrays are column-major with a leading dimension; indices in the
// comments are 1-based.
#pragma once

namespace pelmo {

// Status codes of f04nnls1.
inline constexpr int nnls_solved = 0;
inline constexpr int nnls_bad_dimensions = -1;
inline constexpr int nnls_iteration_limit = -2;

// Solves min ||A x - b|| subject to x >= 0 for the m x n matrix a (leading dimension mda); a and
// b are overwritten by Q A and Q b. index(1..p) holds the positive set, index(p+1..n) the zero
// set (variable numbers from 1); w is the dual vector A^T (b - A x) (0 when p reaches m); zz is
// work of m. code nnls_solved, nnls_bad_dimensions (M < 1, N < 1 or MDA < M; nothing changed)
// or nnls_iteration_limit (after 3N inner iterations; x the last feasible point), each failure
// with its message.
void f04nnls1(double* a, int mda, int m, int n, double* b, double* x, double& rnorm, int* index,
              int& p, double* w, double* zz, int& code);

namespace detail {

// Householder step H12: mode 1 constructs the reflection that zeroes u(l1..m) against
// u(pivot) (the saved pivot value in up) and applies it, mode 2 applies it; the transformed
// vectors are c, c + vector_stride, ... (ncv of them, element stride element_stride).
void householder_h12(int mode, int pivot, int l1, int m, double* u, int u_stride, double& up,
                     double* c, int element_stride, int vector_stride, int ncv);
// Givens step G1: c, s and sigma = sqrt(a^2 + b^2) scaled by the larger magnitude (c and s take
// its sign); a = b = 0 gives c = 0, s = 1, sigma = 0.
void givens_g1(double a, double b, double& c, double& s, double& sigma);

}  // namespace detail

}  // namespace pelmo
