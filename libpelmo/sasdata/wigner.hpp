// Wigner rotation functions d^l and the 3j symbols, from Wigner's sum and Racah's formula with
// the factorial tables of cfact (which must have been filled).
#pragma once

namespace pelmo {

// Wigner's formula: d^l_(b a)(β) = ⟨l b| exp(−iβJ_y) |l a⟩; a zero cos(β/2) or sin(β/2) is
// replaced by 1e-50, so off-diagonal values at β = 0 are tiny, not zero.
double wignerd(int l, int a, int b, double beta);
// The 3j symbol (j1 j2 j3; m1 m2 −m1−m2) by Racah's formula; 0 outside the triangle rule.
double wig3j(int j1, int j2, int j3, int m1, int m2);
// The 3j symbol (l1 l2 l3; 0 0 0); 0 for an odd sum or outside the triangle rule.
double wig3j0(int l1, int l2, int l3);

}  // namespace pelmo
