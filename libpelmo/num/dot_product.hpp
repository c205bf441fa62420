// The dot product of two double-precision vectors, unrolled by five as the atomic-model
// scattering programs and the bounded least-squares solver use it.
#pragma once

namespace pelmo {

// Sum of x(i)*y(i) for i = 1..n; 0 when n < 1. The first n mod 5 products are added one by one,
// the rest five at a time (the order fixes the rounding).
double f01dot1(const double* x, const double* y, int n);

}  // namespace pelmo
