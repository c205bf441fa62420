// Piecewise-linear table look-ups: slope and intercept tables built in place, and the two
// interpolating readers with their out-of-range warnings.
#include "sasdata/table_lookup.hpp"

#include <cassert>
#include <cmath>

#include "sys/failure.hpp"  // for fail
#include "sys/units.hpp"    // for write_line

namespace pelmo {

void anglin(std::span<double> pairs, int n) {
  assert(static_cast<int>(pairs.size()) >= 2 * n);
  for (int i = 0; i + 1 < n; ++i) {
    const double x0 = pairs[2 * i], y0 = pairs[2 * i + 1];
    const double x1 = pairs[2 * i + 2], y1 = pairs[2 * i + 3];
    if (x1 == x0) fail(anglin_equal_abscissae);
    const double slope = (y1 - y0) / (x1 - x0);
    pairs[2 * i] = slope;
    pairs[2 * i + 1] = y1 - slope * x1;
  }
  if (n >= 2) {
    pairs[2 * (n - 1)] = pairs[2 * (n - 2)];
    pairs[2 * (n - 1) + 1] = pairs[2 * (n - 2) + 1];
  }
}

double arbff(std::span<const double> y, int n, double h, double x) {
  const double t = std::fabs(x);
  const double c = std::floor(t / h);
  if (c + 1 < n) {
    const int i = static_cast<int>(c);
    return y[i] + (t - c * h) * (y[i + 1] - y[i]) / h;
  }
  write_line(console_output_unit, arbff_range_warning);
  return 0.0;
}

double detail::arbff2_out_of_range() {
  write_line(console_output_unit, arbff2_range_warning);
  return 0.0;
}

}  // namespace pelmo
