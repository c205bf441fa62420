// LU decomposition with partial pivoting and implicit row scaling, its back substitution and
// one step of iterative improvement (Numerical Recipes LUDCMP, LUBKSB, MPROVE), and the
// diagonal Pade approximant of a power series built on them (PADE). Matrices are stored column
// by column with a leading dimension; row permutations are 0-based row numbers.
#pragma once

#include <span>

namespace pelmo {

// Factorises the n x n matrix a (leading dimension np) in place; indx[j] is the row exchanged
// with row j, d = +-1 the parity. A zero row writes " LUDCMP ---E- Singular matrix." on unit 6
// and the factorisation goes on; a zero pivot becomes 1e-40.
void ludcmp(std::span<double> a, int n, int np, std::span<int> indx, double& d);
// Solves A x = b with the factors of ludcmp; b is overwritten by x.
void lubksb(std::span<const double> a, int n, int np, std::span<const int> indx,
            std::span<double> b);
// One step of iterative improvement of x for A x = b: r = A x - b, solve alud d = r, x -= d.
void mprove(std::span<const double> a, std::span<const double> alud, int n, int np,
            std::span<const int> indx, std::span<const double> b, std::span<double> x);
// [n/n] Pade approximant of the series cof[0..2n]: cof[0..n] become the numerator a_0..a_n,
// cof[n+1..2n] the denominator b_1..b_n (b_0 = 1); resid is the size of the last correction.
void pade(std::span<double> cof, int n, double& resid);

}  // namespace pelmo
