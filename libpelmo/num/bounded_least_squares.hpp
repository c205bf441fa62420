// Bounded-variable linear least squares, min ||A x - b|| with bl <= x <= bu: the active-set
// method of Stark and Parker (BVLS) and its Householder least-squares solver (after Lawson and
// Hanson). Arrays are column-major with a leading dimension; indices in the comments are 1-based.
#pragma once

namespace pelmo {

// Status codes of f04bvlls.
inline constexpr int bvls_solved = 0;
inline constexpr int bvls_bad_dimensions = -1;
inline constexpr int bvls_no_convergence = -2;
inline constexpr int bvls_inconsistent_bounds = -3;
inline constexpr int bvls_no_free_variables = -4;
inline constexpr int bvls_too_many_active_at_start = -5;
inline constexpr int bvls_too_many_free = -6;

// Solves min ||A x - b|| subject to bl <= x <= bu for the m x n matrix a (leading dimension
// mdim); key 0 starts with every variable at its lower bound, key != 0 from the caller's istate.
// On return w holds A^T (b - A x) except w(1) = the misfit ||A x - b||; istate(1..n+1) as
// described in the source; act is mdim x (min(m, n) + 2), zz has m entries, istate n + 1.
// ifail is one of the bvls_ codes above, each failure with its message line.
void f04bvlls(int key, int mdim, int m, int n, const double* a, const double* b, const double* bl,
              const double* bu, double* x, double* w, double* act, double* zz, int* istate,
              int& loopa, int& ifail);

// Least-squares solution x(1..k) of a(1:m, 1:k) x ~ b(1:m) by Householder reflections, a and b
// overwritten; resq = sum of squared residuals; ifail -2 (resq -2) when m < k, -1 (resq -1)
// for a zero column norm or a zero diagonal element, 0 on success.
void f04qr(int mdim, int m, int k, double* a, double* b, double* x, double& resq, int& ifail);

}  // namespace pelmo
