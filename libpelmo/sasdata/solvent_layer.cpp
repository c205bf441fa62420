// Border-layer amplitudes: per direction, the radial integral ∫ r² j_l(s r) dr between the
// inner and outer radius of the layer, from a power series for small arguments or from the
// tabulated primitive of x² j_l(x) (midpoint sums, 2001 points), times Y*_lm of the direction;
// the quadrature over the grid weights each direction by 4π/N.
#include "sasdata/solvent_layer.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "sasdata/geometry.hpp"          // for angular_tables
#include "sasdata/multipole_tables.hpp"  // for factorial_tables
#include "sasdata/spherical_bessel.hpp"  // for bessph, bessel_table_points
#include "sasdata/table_lookup.hpp"      // for anglin
#include "sys/format.hpp"                // for write_list_directed
#include "sys/units.hpp"                 // for write_line, flush_unit

namespace pelmo {

namespace {

// The primitive tables F_l(x) = ∫_0^x t² j_l(t) dt as (slope, intercept) segments.
struct PrimitiveTable {
  double h = 0, inverse_h = 0;
  std::vector<double> pairs;  // 2·2001 per order

  // The segment of x (1-based, as reported) and the value on it; a segment past the table is
  // reported and the last segment continued instead of reading beyond the table.
  double value(int l, double x, int& segment) const {
    segment = static_cast<int>(x * inverse_h + 1);
    const int used = std::min(segment, bessel_table_points);
    const double* p = pairs.data() + 2 * (l * bessel_table_points + used - 1);
    return x * p[0] + p[1];
  }
};

PrimitiveTable primitive_table(int order, double h) {
  PrimitiveTable t;
  t.h = h;
  t.inverse_h = 1.0 / h;
  t.pairs.assign(2 * bessel_table_points * (order + 1), 0.0);
  for (int l = 0; l <= order; ++l) {
    double* row = t.pairs.data() + 2 * bessel_table_points * l;
    double sum = 0.0;
    row[0] = 0.0;
    row[1] = 0.0;
    for (int k = 2; k <= bessel_table_points; ++k) {
      const double x = (k - 1.5) * h;
      sum += bessph(l, x) * x * x * h;
      row[2 * (k - 1)] = (k - 1) * h;
      row[2 * (k - 1) + 1] = sum;
    }
    anglin(std::span<double>(row, 2 * bessel_table_points), bessel_table_points);
  }
  return t;
}

// ∫ r² j_l(s r) dr from R_in to R_out by the first three terms of the power series.
double series_shell(int l, double r_out, double r_in, double x, double z) {
  const std::vector<double>& dfact = factorial_tables().dfact;
  const double ro3 = r_out * r_out * r_out, ri3 = r_in * r_in * r_in;
  auto term = [&](int p) { return ro3 * std::pow(x, p) - ri3 * std::pow(z, p); };
  return term(l) / ((l + 3) * dfact[l]) - 0.5 * term(l + 2) / ((l + 5) * dfact[l + 1]) +
         0.125 * term(l + 4) / ((l + 7) * dfact[l + 2]);
}

}  // namespace

void solbor(std::span<const double> envelope, double e_max, int order, std::span<const double> s,
            int ns, AmplitudeSet& amplitudes, double delta, bool show_progress) {
  const AngularTables& grid = angular_tables();
  const FactorialTables& f = factorial_tables();
  const int n = grid.count;
  if (show_progress) write_line(console_output_unit, " Processing envelope: ", false);
  for (int k = 1; k <= ns; ++k) {
    for (int j = 1; j <= packed_count(order); ++j) amplitudes(j, k) = Complex(0.0, 0.0);
  }
  // The table reaches the farthest radius of the envelope: directions that held no atom get a
  // radius of their own, which can lie beyond the largest one the caller found.
  if (!envelope.empty()) e_max = std::max(e_max, *std::max_element(envelope.begin(), envelope.end()));
  const PrimitiveTable table = primitive_table(order, (2 + e_max + delta) * 0.00050005 * s[ns - 1]);
  // 1/s³ turns the tabulated ∫ x² j_l(x) dx into ∫ r² j_l(s r) dr; a zero s never needs it,
  // since its arguments all take the series (the first point is set too, unlike before).
  std::vector<double> weight(ns, 0.0);
  for (int k = 0; k < ns; ++k) weight[k] = s[k] > 0 ? 1.0 / (s[k] * s[k] * s[k]) : 0.0;
  // One ">" after each fortieth of the directions (40 marks when 40 divides the count); at
  // least one direction per mark for small grids.
  const int progress_step = std::max(1, n / 40);
  std::vector<Complex> y(packed_count(order));
  for (int i = 0; i < n; ++i) {
    if (show_progress && (i + 1) % progress_step == 0) {
      write_line(console_output_unit, ">", false);
      flush_unit(console_output_unit);
    }
    const double c = (grid.cos_theta[i] + 1) * 500.0000025;
    const int r = std::min(static_cast<int>(c + 1.0001), 1000);
    const int q = static_cast<int>(grid.phi[i] * 318.30988618379064 + 1.5) - 1;
    for (int l = 0; l <= order; ++l) {
      const double norm = std::sqrt((2 * l + 1) / (4 * 3.141592653589793));
      for (int m = 0; m <= l; ++m) {
        const int j = indxlm(l, m);
        const double p0 = grid.legendre_at(j, r), p1 = grid.legendre_at(j, r + 1);
        double value = (p0 + (p1 - p0) * (c + 1 - r)) * norm;
        if (m == 0) {
          y[j - 1] = Complex(value, 0.0);
        } else {
          value *= std::sqrt(f.fact[l - m] / f.fact[l + m]);
          y[j - 1] = Complex(value * grid.cos_m(q, m), -value * grid.sin_m(q, m));
        }
      }
    }
    const double r_in = 1 + envelope[i], r_out = r_in + delta;
    for (int k = 0; k < ns; ++k) {
      const double x = r_out * s[k], z = std::max(x - delta * s[k], 0.0);
      for (int l = 0; l <= order; ++l) {
        if (x <= 0.75 * l - 2.7) continue;
        double g;
        if (x <= 0.4) {
          g = series_shell(l, r_out, r_in, x, z);
        } else {
          int sx = 0, sz = 0;
          const double fx = table.value(l, x, sx), fz = table.value(l, z, sz);
          if (sx > bessel_table_points - 1) {
            write_list_directed(console_output_unit, {sx, x, table.inverse_h, sz, z, n});
          }
          g = (fx - fz) * weight[k];
        }
        for (int m = 0; m <= l; ++m) amplitudes.lm(l, m, k + 1) += g * y[indxlm(l, m) - 1];
      }
    }
  }
  for (int l = 0; l <= order; ++l) {
    const Complex factor = f.ph[l % 4] * (10.026513098524001 / n);
    for (int k = 1; k <= ns; ++k) {
      for (int m = 0; m <= l; ++m) amplitudes.lm(l, m, k) *= factor;
    }
  }
  if (show_progress) write_line(console_output_unit, "");
}

}  // namespace pelmo
