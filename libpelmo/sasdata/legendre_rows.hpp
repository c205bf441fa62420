// Associated Legendre functions P_l^m(x) of every order l ≤ lmax and 0 ≤ m ≤ l at one
// argument, with the Condon–Shortley phase (−1)^m of Numerical Recipes' plgndr and the same
// recurrences, packed by indxlm; the per-atom and per-node tables of the multipole routines.
#pragma once

#include <vector>

namespace pelmo::detail {

// P_l^m(x) for 0 ≤ m ≤ l ≤ lmax into p[indxlm(l, m) − 1]; |x| ≤ 1.
void legendre_all_orders(int lmax, double x, double* p);

// One value P_l^m(x) by the same recurrences (0 ≤ m ≤ l, |x| ≤ 1).
double legendre_value(int l, int m, double x);

}  // namespace pelmo::detail
