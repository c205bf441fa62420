// Three scalar functions of the statistics and structure routines: the normal quantile, the
// binomial coefficient as a double, and the associated Legendre function P_l^m with the
// Condon-Shortley phase (-1)^m, as Numerical Recipes plgndr has it.
#pragma once

namespace pelmo {

// The z with Phi(z) = p; status -1 for p <= 0 (-sqrt of the safe large value) or p >= 1 (+).
double s15ind(double p, int& status);
// C(m, n) as a double; status -1 for m < n or a negative argument (0), -3 overflow (largest
// number), -2 when the value exceeds the largest integer (the value is still returned).
double s03noc(int m, int n, int& status);
// P_l^m(x) for 0 <= m <= l, |x| <= 1, including (-1)^m; other arguments stop the program with
// " PLGNDR --E-: bad arguments ".
double plgndr(int l, int m, double x);

}  // namespace pelmo
