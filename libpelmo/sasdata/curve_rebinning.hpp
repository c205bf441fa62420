// Curves prepared for the comparison of a model with an experiment: the angular unit of an
// input file asked and turned into s = 4π sin θ/λ in Å⁻¹ (angscal, and the factors of the
// unit codes), a dense curve rebinned onto a coarser regular grid with its errors (rebin), and
// a model curve smeared with the instrument resolution (aigrid, smear).
#pragma once

#include <span>

namespace pelmo {

// The factor that brings s of angular-unit code 1..4 to 4π sin θ/λ in Å⁻¹: 1, 0.1 (single
// precision), 2π, 0.2π; any other code gives 1.
double angular_unit_factor(int code);

// Asks the angular unit of the n abscissae and multiplies them by its factor; factor in: that
// of the previous call (0.1 makes unit 2 the default), out: the factor applied.
void angscal(int n, std::span<double> s, double& factor);

namespace detail {
// Cumulative area up to x of the unit-area triangle with corners a < b < c.
inline double triangle_area_below(double a, double b, double c, double x) {
  if (x <= a) return 0;
  if (x >= c) return 1;
  const double h = 2 / (c - a);
  if (x <= b) return (x - a) * (x - a) * h / (2 * (b - a));
  return 1 - (c - x) * (c - x) * h / (2 * (c - b));
}
}  // namespace detail

// The part of the unit-area triangle with corners a < b < c (its peak at b) that lies between
// lo and hi (lo <= hi): the difference of its cumulative areas at hi and at lo. Inline, since
// both regriddings call it for every cell a point's triangle reaches.
inline double triangle_share(double a, double b, double c, double lo, double hi) {
  return detail::triangle_area_below(a, b, c, hi) - detail::triangle_area_below(a, b, c, lo);
}

// How rebin treats the input points at the lower end of the grid.
enum class RebinRule {
  // A point whose triangle begins below the first bin edge gives its share inside (atomscat).
  inner_share,
  // Such a point is not used at all, and the grid with its extension by the last spacing up to
  // the extrapolated end of the data holds at most master_grid_bins bins (formgen).
  master_grid,
};

// The bins of the master-grid rule: the output points and the extension beyond them.
inline constexpr int master_grid_bins = 2048;

// Rebins (s, I, σ) of n_in points onto the ascending grid t of n_out points: each input point
// owns a triangle of unit area over its neighbours, and each output bin averages the points by
// the shares of their triangles inside it; a bin no triangle reaches gets 0 and 0 (every bin
// when there are fewer than 2 input points). Returns false, the outputs untouched, when the
// master-grid rule's bins do not fit in master_grid_bins. Unlike the curve desk's rebin, the
// grid is not extended below its first edge: a triangle reaching below it gives the share that
// lies inside (or, by the master-grid rule, nothing), and its bins are found from the grid alone.
bool rebin(int n_in, std::span<const double> s, std::span<const double> intensity,
           std::span<const double> sigma, int n_out, std::span<const double> t,
           std::span<double> intensity_out, std::span<double> sigma_out,
           RebinRule rule = RebinRule::inner_share);

// Leading dimension of the quadrature tables of the resolution (abscissae per point).
inline constexpr int resolution_stride = 20;

// Evaluates the curve (n_c points) at the n_f quadrature abscissae of each of the n_e columns
// (stride 20), by linear interpolation; outside the curve's range (1 % margin) 0 and a warning
// per column.
void aigrid(int n_c, std::span<const double> s, std::span<const double> curve,
            std::span<const double> abscissae, int n_e, int n_f, std::span<double> values);
// out_i = Σ_j W_ij·I(s_ij), i = 1..n_e (0 when n_f < 1).
void smear(int n_e, int n_f, std::span<const double> values, std::span<const double> weights,
           std::span<double> out);

}  // namespace pelmo
