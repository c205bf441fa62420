// Spherical Bessel functions j_l of the first kind (power series, Miller's downward recurrence
// normalised by Σ (2k + 1) j_k² = 1, or upward recurrence, chosen by the argument) and the
// segment table of j_l that the dummy-atom and solvent-layer amplitude routines read.
#pragma once

#include <vector>

namespace pelmo {

// Spherical Bessel function j_l(|x|) for l ≥ 0.
double bessph(int l, double x);

// j_l for every l = 0..lmax at one argument t ≥ 0 into values[0..lmax] (the same branches as
// bessph, one recurrence for all orders).
void spherical_bessel_orders(int lmax, double t, double* values);

// Number of grid points of a Bessel segment table (2000 segments of step h).
inline constexpr int bessel_table_points = 2001;

// The Bessel segment table: per order l = 0..lmax, 2001 (slope, intercept) pairs of j_l on the
// grid x_d = (d − 1)·h, the last pair repeating the one before it.
struct BesselTable {
  int lmax = -1;
  double h = 0.0;             // grid step
  double inverse_h = 0.0;     // 1/h, the scale S of the look-up
  std::vector<double> pairs;  // T(2, 2001, 0:lmax), slope first

  // j_l(x) for x ≥ 0 from the segment int(x/h) + 1; arguments past the grid use the last
  // segment (a straight-line continuation) instead of reading past the table.
  double value(int l, double x) const {
    int segment = static_cast<int>(x * inverse_h);
    if (segment > bessel_table_points - 1) segment = bessel_table_points - 1;
    const double* p = pairs.data() + 2 * (l * bessel_table_points + segment);
    return x * p[0] + p[1];
  }

  // The same segments ordered by segment, orders 0..lmax of one segment side by side, so that
  // every order at one argument is read from a few cache lines; made by order_by_segment.
  std::vector<double> by_segment;
  void order_by_segment();
  // j_l(x) for l = 0..order (≤ lmax) into out, each value equal to value(l, x).
  void values(double x, int order, double* out) const {
    int segment = static_cast<int>(x * inverse_h);
    if (segment > bessel_table_points - 1) segment = bessel_table_points - 1;
    if (by_segment.size() != pairs.size()) {
      for (int l = 0; l <= order; ++l) out[l] = value(l, x);
      return;
    }
    const double* p = by_segment.data() + 2 * static_cast<std::size_t>(lmax + 1) * segment;
    for (int l = 0; l <= order; ++l) out[l] = x * p[2 * l] + p[2 * l + 1];
  }
};

// Fills the Bessel table for orders 0..lmax with step h = 0.0005000500082969666·p·v[q − 1]
// (2000 steps reach 1.0001·p·v(q), the largest argument the caller needs).
void numaux2(double p, const double* v, int q, int lmax, BesselTable& table);

}  // namespace pelmo
