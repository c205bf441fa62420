// The Gamma function and its relatives: Gamma by two methods, ln |Gamma|, the Stirling
// correction, ln Beta, ln(1 + x) and the Lanczos ln Gamma of Numerical Recipes. Every routine
// takes its machine limits from the machine constants on its first call and reports failures
// through a status (0 success, negative an error, positive a warning) and a message line.
#pragma once

namespace pelmo {

// Gamma(x) with the limits of the SPECFUN routine GAMMA; status -2 zero or a negative integer,
// -3 too close to zero, -4 too large (each returns the safe large value with its message).
double s14gam2(double x, int& status);
// Gamma(x) by the SLATEC Chebyshev series; status -1 negative integer, -2 zero, -3 near zero,
// -4 overflow (safe large value) or underflow (0), 1 precision lost near a negative integer.
double s14gam(double x, int& status);
// ln |Gamma(x)|; status -1 negative integer, -2 zero (both ln of the safe large value), -3
// overflow (safe large value), 1 precision lost near a negative integer below -10.
double s14lgam(double x, int& status);
// Stirling correction ln Gamma(x) - ((x - 1/2) ln x - x + ln sqrt(2 pi)) for x >= 10; status
// written only on failure: -2 below 10 (result 0), -1 underflow (smallest normalized number).
double s14lgcf(double x, int& status);
// ln Beta(a, b); status written only on failure: -1 when min(a, b) <= 0 (result 0).
double s14lbeta(double a, double b, int& status);
// ln(1 + x); status -1 for x <= -1 (no finite value), 2 for x within sqrt(eps) of -1.
double s05ln1px(double x, int& status);
// ln Gamma(x) for x > 0 by the six-term Lanczos sum of Numerical Recipes (error below 2e-10).
double gammln(double x);

}  // namespace pelmo
