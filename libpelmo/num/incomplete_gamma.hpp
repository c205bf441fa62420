// The incomplete Gamma function of Numerical Recipes in double precision: Q(a, x) = 1 - P(a, x)
// from the series of P for x < a + 1 and from the continued fraction of Q beyond.
#pragma once

namespace pelmo {

// Q(a, x) = 1 - P(a, x); x < 0 or a <= 0 writes " GAMMQ ---E- Bad arguments." and gives NaN.
double gammq(double a, double x);
// P(a, x) by its series (at most 100 terms) into gamser, ln Gamma(a) into gln; x < 0 writes
// " GSER ----E- Negative argument." and gives 0.
void gser(double& gamser, double a, double x, double& gln);
// Q(a, x) by the modified Lentz continued fraction (at most 200 rounds) into gammcf, ln Gamma(a)
// into gln.
void gcf(double& gammcf, double a, double x, double& gln);

}  // namespace pelmo
