// The real-space grid, the unsmeared design matrix, the back transform and the fitted curve.
#include "design_matrix.hpp"

#include <cassert>
#include <cmath>

#include "num/interpolation.hpp"  // for trap
#include "sys/format.hpp"         // for write_formatted
#include "sys/units.hpp"          // for console_output_unit

namespace pelmo::pdis {

// Turns the integral over the real-space knots into a matrix whose column j belongs to knot fmin +
// j, so a fixed end has no column. pticrk fills the rows of one run at a time, and pticr3
// multiplies the column-major matrix by the unknowns to give the fitted curve. desmi reaches
// intensities without a matrix, integrating a distribution given on the knots point by point.
std::vector<double> RealSpaceGrid::unknown_knots() const {
  std::vector<double> r(unknowns());
  for (int j = 0; j < unknowns(); ++j) r[j] = knot(fmin + j);
  return r;
}

std::vector<double> RealSpaceGrid::on_all_knots(std::span<const double> values) const {
  std::vector<double> p(nreal, 0.0);
  // With 5 knots and both ends fixed there are 3 unknowns; they land in p[1] to p[3], and p[0] and
  // p[4] stay 0.
  for (int j = 0; j < unknowns(); ++j) p[fmin - 1 + j] = values[j];
  return p;
}

RealSpaceGrid make_grid(int nreal, double rmin, double rmax, int fmin, int fmax) {
  // One knot would make the spacing below a division by zero.
  assert(nreal >= 2);
  RealSpaceGrid grid;
  grid.nreal = nreal;
  grid.rmin = rmin;
  grid.rmax = rmax;
  grid.dr = (rmax - rmin) / (nreal - 1);
  grid.fmin = fmin;
  grid.fmax = fmax;
  return grid;
}

namespace detail {

std::vector<double> column_factors(std::span<const double> r, int nu, int power, double dr) {
  std::vector<double> factor(nu, dr);
  if (power != 0) {
    for (int j = 0; j < nu; ++j) factor[j] = dr * std::pow(r[j], power);
  }
  return factor;
}

void halve_free_end_columns(std::span<double> a, int ld, int row_begin, int row_end, int nu,
                            const RealSpaceGrid& grid) {
  // The trapezoidal rule gives end knots half weight. With a fixed end the outermost column is an
  // interior knot and keeps full weight. Staying within the given rows prevents the second run's
  // call from halving the first run's rows again.
  auto halve = [&](int column) {
    double* values = a.data() + static_cast<std::size_t>(column) * ld;
    for (int i = row_begin; i < row_end; ++i) values[i] *= 0.5;
  };
  if (grid.fmin == end_free) halve(0);
  if (grid.fmax == end_free) halve(nu - 1);
}

}  // namespace detail

void pticrk(std::span<double> a, std::span<const double> r, std::span<const double> s, int nu,
            int n, int power, int first, int run, const KernelTable& table,
            const RealSpaceGrid& grid) {
  write_formatted(console_output_unit, "(A)", {evaluating_matrix_text});
  // The two runs share one matrix, so each call leaves the other run's rows alone.
  const int row_begin = run == 1 ? 0 : first;
  const int row_end = run == 1 ? first : n;
  detail::fill_design_rows(a, n, row_begin, row_end, r, nu, power, grid,
                           [&](int i, int j) { return fp(table, s[i] * r[j]); });
  write_formatted(console_output_unit, "()");
}

void desmi(std::span<const double> r, int nr, std::span<const double> p, std::span<const double> s,
           int ns, std::span<double> intensity, int power, const KernelTable& table) {
  std::vector<double> integrand(nr);
  for (int k = 0; k < ns; ++k) {
    for (int i = 0; i < nr; ++i) {
      double value = fp(table, r[i] * s[k]) * p[i];
      if (power != 0) value *= std::pow(r[i], power);
      integrand[i] = value;
    }
    intensity[k] = trap(nr, r, integrand);
  }
}

void pticr3(std::span<const double> a, int m, int n, std::span<const double> x,
            std::span<double> y) {
  // y is cleared before x is read, so the two must not overlap.
  for (int i = 0; i < m; ++i) y[i] = 0;
  // Four columns at a pass, so that y is read and written a quarter as often.
  int j = 0;
  for (; j + 4 <= n; j += 4) {
    const double* c0 = a.data() + static_cast<std::size_t>(j) * m;
    const double *c1 = c0 + m, *c2 = c1 + m, *c3 = c2 + m;
    const double x0 = x[j], x1 = x[j + 1], x2 = x[j + 2], x3 = x[j + 3];
    for (int i = 0; i < m; ++i) y[i] += (c0[i] * x0 + c1[i] * x1) + (c2[i] * x2 + c3[i] * x3);
  }
  // Takes the columns left over: of 7, four go through the loop above and three through this one.
  for (; j < n; ++j) {
    const double* column = a.data() + static_cast<std::size_t>(j) * m;
    for (int i = 0; i < m; ++i) y[i] += column[i] * x[j];
  }
}

}  // namespace pelmo::pdis
