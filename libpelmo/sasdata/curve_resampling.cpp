// Linear and cubic-spline resampling of a curve: the bracketing interval from the suite's
// hunt, the spline from its clamped Numerical Recipes spline with end slopes taken from the
// interpolating quadratics (polcoe) through the three points at each end.
#include "sasdata/curve_resampling.hpp"

#include <algorithm>
#include <array>
#include <cassert>
#include <vector>

#include "num/interpolation.hpp"   // for spline, splint, max_spline_knots
#include "num/polynomial_fit.hpp"  // for polcoe
#include "num/sorting.hpp"         // for hunt
#include "sys/failure.hpp"         // for fail
#include "sys/units.hpp"           // for write_line, console_output_unit

namespace pelmo {

namespace {

// The accepted abscissa range: the table's span widened by 1 % on both sides.
struct Range {
  double low = 0, high = 0;
  bool contains(double v) const { return v >= low && v <= high; }
};

Range accepted_range(std::span<const double> x, int n) {
  const double margin = 0.01 * (x[n - 1] - x[0]);
  return {x[0] - margin, x[n - 1] + margin};
}

// Slope at x0 of the quadratic through three points.
double end_slope(std::span<const double> x3, std::span<const double> y3, double x0) {
  std::array<double, 3> cof{};
  polcoe(x3, y3, 3, cof);
  return cof[1] + 2 * cof[2] * x0;
}

}  // namespace

void regrid(int n, std::span<const double> x, std::span<const double> y, int m,
            std::span<const double> xn, std::span<double> yn) {
  assert(n >= 1);
  const Range range = accepted_range(x, n);
  const std::span<const double> table = x.first(static_cast<std::size_t>(n));
  bool warned = false;
  int j = 1;  // 1-based interval start, kept from point to point within the call
  for (int i = 0; i < m; ++i) {
    if (!range.contains(xn[i])) {
      yn[i] = 0;
      if (!warned) write_line(console_output_unit, " REGRID ---W- Out of abscissa range.");
      warned = true;
      continue;
    }
    if (n == 1) {  // a single point: its value (the range is that point alone)
      yn[i] = y[0];
      continue;
    }
    hunt(table, xn[i], j);
    j = std::clamp(j, 1, n - 1);
    const int a = j - 1;  // 0-based
    yn[i] = y[a] + (xn[i] - x[a]) * (y[a + 1] - y[a]) / (x[a + 1] - x[a]);
  }
}

void respline(int n, std::span<const double> x, std::span<const double> y, int m,
              std::span<const double> xn, std::span<double> yn) {
  if (n > max_spline_knots) fail(" Respline -E- # knots exceeds 500");
  assert(n >= 3);
  const double yp1 = end_slope(x.first(3), y.first(3), x[0]);
  const double ypn = end_slope(x.subspan(static_cast<std::size_t>(n - 3), 3),
                               y.subspan(static_cast<std::size_t>(n - 3), 3), x[n - 1]);
  std::vector<double> y2(static_cast<std::size_t>(n));
  spline(x, y, n, yp1, ypn, y2);
  const Range range = accepted_range(x, n);
  bool warned = false;
  for (int i = 0; i < m; ++i) {
    if (!range.contains(xn[i])) {
      yn[i] = 0;
      if (!warned) write_line(console_output_unit, " RESPLINE --W- Out of abscissa range.");
      warned = true;
      continue;
    }
    splint(x, y, y2, n, xn[i], yn[i]);
  }
}

}  // namespace pelmo
