// libseriescoef.so: the shared library that the Guinier panel loads at run time, exporting the
// numerical library's weighted cubic fit as the C entry SERIESCOEF with every argument by
// address. X is indexed like Y and SIG (the points M - K to M + K, counted from 1); the
// library routine takes the window's abscissae from its start.
#include <span>

#include "num/polynomial_fit.hpp"  // for seriescoef

extern "C" __attribute__((visibility("default"))) void SERIESCOEF(const int* k, const int* m,
                                                                   const double* x,
                                                                   const double* y,
                                                                   const double* sig,
                                                                   double* coef, double* work);

extern "C" void SERIESCOEF(const int* k, const int* m, const double* x, const double* y,
                           const double* sig, double* coef, double* work) {
  const std::size_t count = static_cast<std::size_t>(2 * *k + 1);
  const std::size_t first = static_cast<std::size_t>(*m - *k - 1);
  const std::size_t end = first + count;
  pelmo::seriescoef(*k, *m - 1, std::span<const double>(x + first, count),
                    std::span<const double>(y, end), std::span<const double>(sig, end),
                    std::span<double>(coef, 4), std::span<double>(work, 16));
}
