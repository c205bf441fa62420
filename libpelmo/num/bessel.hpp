// Bessel functions of the first and second kind of order 0 and 1, and sin(x)/x: J1 or Y1 with
// the limits and statuses of the SPECFUN routine CALJY1, the short rational approximations of
// Numerical Recipes for J0 and J1, the short forms of Abramowitz and Stegun for J1, and sin(x)/x
// with a series near zero.
#pragma once

namespace pelmo {

// Bessel types of s17j1y1.
inline constexpr int bessel_j1 = 0;
inline constexpr int bessel_y1 = 1;

// J1(x) (type 0) or Y1(x) (type 1); status -2 wrong type (0), -1 Y1 at x <= 0 or too near 0
// (minus the safe large value), 1 accuracy lost for |x| > 1/sqrt(eps) (0).
double s17j1y1(double x, int type, int& status);
// J0(x) by the rational and asymptotic forms of Numerical Recipes (absolute error about 1e-8).
double bessj0(double x);
// J1(x) by the rational and asymptotic forms of Numerical Recipes (absolute error about 1e-8).
double bessj1(double x);
// J1(x) by the polynomial and modulus-phase forms of Abramowitz and Stegun 9.4.4 (|x| <= 3)
// and 9.4.6 (|x| > 3): absolute error below 1e-7, several times faster than s17j1y1.
double j1_abramowitz_stegun(double x);
// sin(x)/x, by 1 - x^2/6 + x^4/120 for |x| <= 0.01.
double sinxx(double x);

}  // namespace pelmo
