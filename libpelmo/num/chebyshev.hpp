// Chebyshev series: the Clenshaw sums of SLATEC (DCSEVL, with the term count of INITDS) and of
// Numerical Recipes (CHEBEV on an interval [a, b]), and the Chebyshev expansions of
// 1/Gamma(1 +- x) used for Bessel functions of fractional order (Numerical Recipes BESCHB).
#pragma once

#include <span>

namespace pelmo {

// Value at x in [-1, 1] of sum cs[k] T_k(x) over the first n terms, cs[0] at half weight.
// n < 1 or |x| > 1 + eps prints its message and stops (" C06CHEB FATAL ERROR"); n > 1000 warns.
double c06cheb(double x, std::span<const double> cs, int n);
// Number of the first nos terms of a series needed for an accuracy eta (0 when even all of
// them sum to no more than eta; nos itself warns "Series too short"); nos < 1 stops.
int c06ntos(std::span<const double> cs, int nos, double eta);
// Value at x of the series c[0..m-1] on [a, b], f = sum c_k T_k(y) - c_0/2 with
// y = (2x - a - b)/(b - a); x outside [a, b] pauses with "x not in range in chebev".
double chebev(double a, double b, std::span<const double> c, int m, double x);
// For |x| <= 1/2: gam1 = (1/Gamma(1 - x) - 1/Gamma(1 + x))/(2x), gam2 = (1/Gamma(1 - x) +
// 1/Gamma(1 + x))/2, gampl = 1/Gamma(1 + x) and gammi = 1/Gamma(1 - x).
void gamcheb(double x, double& gam1, double& gam2, double& gampl, double& gammi);

}  // namespace pelmo
