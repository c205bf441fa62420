// Machine constants found at run time by probing the arithmetic (the LAPACK machine-parameter
// scheme, the Gamma-range search of SLATEC's DGAMLM, the PORT routines D1MACH and I1MACH) and
// cached for the process; also the forced-store arithmetic the probes run on and a robust
// integer part.
#pragma once

namespace pelmo {

// Double-precision constant by code 1 to 9 (1 rounding precision, 2 eps, 3 smallest normalized,
// 4 largest, 5 safe large value, 6 and 7 the Gamma argument range, 8 and 9 ln and log10 of code
// 5); another code prints "X02RMDC --E- Wrong action code." and returns code 2.
double x02rmdc(int code);
// The same codes in single precision.
float x02rmdcs(int code);
// Integer constant by code 1 to 10, 12 to 18 of double precision; another code prints its
// message and returns 0.
int x02imdc(int code);
// The same codes for single precision.
int x02imdcs(int code);

// Integer part of x robust against representation error; ifail -1 when x is too large for its
// integer part to matter.
double a01dint(double x, int& ifail);

// The PORT constants D1MACH(1..8) and I1MACH(1..16); a code out of range stops the program.
double d1mach(int code);
int i1mach(int code);

}  // namespace pelmo
