// Associated Legendre functions P_l^m(x) of every order l ≤ lmax and 0 ≤ m ≤ l at one
// argument, with the Condon–Shortley phase (−1)^m of Numerical Recipes' plgndr and the same
// recurrences, packed by indxlm: the whole triangle in one pass for the per-atom rows of the
// amplitude routines, where plgndr would repeat the m recurrence for every order.
#pragma once

#include <vector>

namespace pelmo::detail {

// P_l^m(x) for 0 ≤ m ≤ l ≤ lmax into p[indxlm(l, m) − 1]; |x| ≤ 1.
void legendre_all_orders(int lmax, double x, double* p);

}  // namespace pelmo::detail
