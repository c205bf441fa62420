// Singular value decomposition of a rectangular matrix by the Golub-Reinsch method
// (Householder bidiagonalisation, then implicitly shifted QR sweeps), with the singular
// values sorted into decreasing order. Matrices are stored column by column.
#pragma once

#include <span>

namespace pelmo {

// A (lda x n, m rows used) = U W V^T: with wantu A is overwritten by U, w gets the singular
// values in decreasing order, with wantv v (ldv x n) the right singular vectors; rv1 is work of
// n. ifail 0, -1 for wrong dimensions, k + 1 when the k-th value did not converge (partial
// results kept). M < N is allowed: w[m..n-1] come out 0 (to rounding).
void f05svd(std::span<double> a, std::span<double> w, std::span<double> v, std::span<double> rv1,
            int lda, int ldv, int m, int n, int wantu, int wantv, int& ifail);

}  // namespace pelmo
