// Eigenvalues and eigenvectors of a real symmetric matrix: Householder reduction to
// tridiagonal form (tred2) and the implicit QL iteration (imtql2) of the Handbook for
// Automatic Computation, with the eigenvalues sorted by decreasing absolute value.
#pragma once

#include <span>

namespace pelmo {

// Eigenvalues d (by decreasing absolute value) and eigenvectors (columns of a, lda x n) of the
// symmetric matrix in the lower triangle of a; e is work of n. ifail 0, -1 (dimensions) or -2
// (no convergence), with the failing step's message and "F02RSM1 --E- Eigenproblem failed to
// solve.".
void f02rsm1(std::span<double> a, std::span<double> d, std::span<double> e, int lda, int n,
             int& ifail);
// Reduces the symmetric matrix in the lower triangle of a to tridiagonal form: d the diagonal,
// e[1..n-1] the subdiagonal (e[0] = 0), a the orthogonal transformation; ifail 0 or -1.
void f01tdr1(std::span<double> a, std::span<double> d, std::span<double> e, int lda, int n,
             int& ifail);
// Eigenvalues of the tridiagonal matrix (d, e as f01tdr1 leaves them) into d, by decreasing
// absolute value; z (ldz x n) is multiplied by its eigenvectors. ifail 0, -1 or -2.
void f02tdm1(std::span<double> d, std::span<double> e, std::span<double> z, int ldz, int n,
             int& ifail);

}  // namespace pelmo
