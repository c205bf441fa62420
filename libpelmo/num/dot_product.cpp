// The unrolled dot product: the remainder n mod 5 first, then blocks of five products summed
// into the running total, which fixes the order of the additions.
#include "num/dot_product.hpp"

namespace pelmo {

double f01dot1(const double* x, const double* y, int n) {
  if (n < 1) return 0.0;
  double sum = 0.0;
  const int head = n % 5;
  for (int i = 0; i < head; ++i) sum += x[i] * y[i];
  for (int i = head; i < n; i += 5) {
    sum = sum + x[i] * y[i] + x[i + 1] * y[i + 1] + x[i + 2] * y[i + 2] + x[i + 3] * y[i + 3] +
          x[i + 4] * y[i + 4];
  }
  return sum;
}

}  // namespace pelmo
