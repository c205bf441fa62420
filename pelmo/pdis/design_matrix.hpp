// The real-space grid of pdis with its zero conditions, the unsmeared design matrix of one run
// (every element one kernel-table interpolation), the back transform of a distribution to
// intensities, and the matrix-vector product that gives the fitted curve.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "kernel_table.hpp"  // for KernelTable

namespace pelmo::pdis {

// Zero-condition flag of one end of the grid.
inline constexpr int end_free = 1;
inline constexpr int end_fixed = 2;  // p is zero at that end

// Most knots and unknowns on the real-space grid.
inline constexpr int max_real_points = 101;

struct RealSpaceGrid {
  int nreal = 0;
  double rmin = 0, rmax = 0;  // Å
  double dr = 0;              // (rmax - rmin)/(nreal - 1)
  int fmin = end_free, fmax = end_free;

  // Knot k = 1..nreal.
  double knot(int k) const { return rmin + (k - 1) * dr; }
  // NU = NREAL - fmin - fmax + 2 unknowns, at knots fmin .. NREAL - fmax + 1.
  int unknowns() const { return nreal - fmin - fmax + 2; }
  // The knots of the unknowns.
  std::vector<double> unknown_knots() const;
  // The solution on all knots, with the zero values at fixed ends.
  std::vector<double> on_all_knots(std::span<const double> unknowns) const;
};

// A grid of nreal knots on [rmin, rmax].
RealSpaceGrid make_grid(int nreal, double rmin, double rmax, int fmin, int fmax);

inline constexpr std::string_view evaluating_matrix_text =
    " Evaluating design matrix. Please wait...";

// Rows of the unsmeared design matrix A (column-major, leading dimension N) for one run: run 1
// fills rows 1..first, run 2 rows first+1..N. A(i, j) = fp(s_i r_j)·dr·r_j^n, and the columns of
// free ends carry half weight in the rows of the run. `r` holds the unknowns' knots.
void pticrk(std::span<double> a, std::span<const double> r, std::span<const double> s, int nu,
            int n, int power, int first, int run, const KernelTable& table,
            const RealSpaceGrid& grid);

// Intensities I_k = trap over the nr knots of fp(r_i s_k)·p(r_i)·r_i^n at each of the ns points.
void desmi(std::span<const double> r, int nr, std::span<const double> p, std::span<const double> s,
           int ns, std::span<double> intensity, int power, const KernelTable& table);

// y = A x for the m × n column-major matrix A (leading dimension m).
void pticr3(std::span<const double> a, int m, int n, std::span<const double> x,
            std::span<double> y);

namespace detail {
// Fills rows [row_begin, row_end) of A (leading dimension ld) with element(i, j)·dr·r_j^n and
// halves the free-end columns there: the part every design-matrix builder shares.
template <class Element>
void fill_design_rows(std::span<double> a, int ld, int row_begin, int row_end,
                      std::span<const double> r, int nu, int power, const RealSpaceGrid& grid,
                      Element element);
// Power factors dr·r_j^n of the columns (dr alone for n = 0).
std::vector<double> column_factors(std::span<const double> r, int nu, int power, double dr);
// Halves column 1 (free start) and column NU (free end) in rows [row_begin, row_end).
void halve_free_end_columns(std::span<double> a, int ld, int row_begin, int row_end, int nu,
                            const RealSpaceGrid& grid);
}  // namespace detail

template <class Element>
void detail::fill_design_rows(std::span<double> a, int ld, int row_begin, int row_end,
                              std::span<const double> r, int nu, int power,
                              const RealSpaceGrid& grid, Element element) {
  const std::vector<double> factor = column_factors(r, nu, power, grid.dr);
  for (int j = 0; j < nu; ++j) {
    double* column = a.data() + static_cast<std::size_t>(j) * ld;
    for (int i = row_begin; i < row_end; ++i) column[i] = element(i, j) * factor[j];
  }
  halve_free_end_columns(a, ld, row_begin, row_end, nu, grid);
}

}  // namespace pelmo::pdis
