// Spherical Bessel functions: the power series below 1, Miller's downward recurrence started
// far above the order and normalised by the identity Σ (2k + 1) j_k² = 1 between 1 and l, the
// upward recurrence from sin t/t and cos t/t above l; and the linear segment table of j_l.
#include "sasdata/spherical_bessel.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "num/machine_constants.hpp"  // for x02rmdc, x02imdc
#include "sasdata/table_lookup.hpp"   // for anglin

namespace pelmo {

namespace {

struct BesselConstants {
  double eps;             // relative precision (code 1)
  int digits;             // reliable decimal digits (integer code 4)
  double start_value;     // B^(−1/4), B the safe large value (code 5)
  double rescale_limit;   // sqrt(B)
  double rescale_square;  // B^(−1/2)
};

const BesselConstants& bessel_constants() {
  static const BesselConstants constants = [] {
    const double big = x02rmdc(5);
    return BesselConstants{x02rmdc(1), x02imdc(4), std::pow(big, -0.25), std::sqrt(big),
                           1.0 / std::sqrt(big)};
  }();
  return constants;
}

// Power series for 0 < t < 1.
double series_bessel(int l, double t) {
  const BesselConstants& c = bessel_constants();
  double lead = 1.0;
  for (int k = 1; k <= l; ++k) lead *= t / (2 * k + 1);
  const double u = -0.5 * t * t;
  double term = 1.0, sum = 1.0;
  for (int k = 1; k <= 30; ++k) {
    term *= u / (k * (2.0 * l + 2 * k + 1));
    if (std::fabs(term) < c.eps * std::fabs(sum)) break;
    sum += term;
  }
  return lead * sum;
}

// Miller's downward recurrence for 1 ≤ t ≤ l, filling values[0..lmax] when values is given.
double downward_bessel(int l, double t, int lmax, double* values) {
  const BesselConstants& c = bessel_constants();
  const int top = static_cast<int>(l + c.digits * std::sqrt(static_cast<double>(l)));
  double upper = 0.0, current = c.start_value;
  double sum = (2.0 * (top - 1) + 1) * current * current;
  double wanted = top - 1 == l ? current : 0.0;
  std::vector<double> kept(values ? lmax + 1 : 0, 0.0);
  if (values && top - 1 <= lmax) kept[top - 1] = current;
  for (int k = top - 1; k >= 1; --k) {
    const double lower = (2 * k + 1) / t * current - upper;
    upper = current;
    current = lower;
    sum += (2.0 * (k - 1) + 1) * current * current;
    if (k - 1 == l) wanted = current;
    if (values && k - 1 <= lmax) kept[k - 1] = current;
    if (sum > c.rescale_limit) {
      current *= c.start_value;
      upper *= c.start_value;
      wanted *= c.start_value;
      for (double& v : kept) v *= c.start_value;
      sum *= c.rescale_square;
    }
  }
  const double norm = 1.0 / std::sqrt(sum);
  if (values) {
    for (int k = 0; k <= lmax; ++k) values[k] = kept[k] * norm;
  }
  return wanted * norm;
}

// Upward recurrence from j_0 and j_−1.
double upward_bessel(int l, double t) {
  double previous = std::cos(t) / t, current = std::sin(t) / t;
  for (int k = 0; k < l; ++k) {
    const double next = (2 * k + 1) / t * current - previous;
    previous = current;
    current = next;
  }
  return current;
}

}  // namespace

double bessph(int l, double x) {
  const double t = std::fabs(x);
  if (t == 0.0) return l == 0 ? 1.0 : 0.0;
  if (t < 1.0) return series_bessel(l, t);
  if (t <= l) return downward_bessel(l, t, -1, nullptr);
  return upward_bessel(l, t);
}

void spherical_bessel_orders(int lmax, double t, double* values) {
  if (t == 0.0) {
    for (int l = 0; l <= lmax; ++l) values[l] = l == 0 ? 1.0 : 0.0;
    return;
  }
  if (t < 1.0) {
    for (int l = 0; l <= lmax; ++l) values[l] = series_bessel(l, t);
    return;
  }
  // Upward recurrence is stable up to l ≈ t; the orders above come from one downward run.
  double previous = std::cos(t) / t, current = std::sin(t) / t;
  // t is compared before it is cut to an integer: an argument beyond the integers would wrap.
  const int upward_top = t < lmax ? static_cast<int>(t) : lmax;
  values[0] = current;
  for (int k = 0; k < upward_top; ++k) {
    const double next = (2 * k + 1) / t * current - previous;
    previous = current;
    current = next;
    values[k + 1] = next;
  }
  if (upward_top < lmax) {
    std::vector<double> down(lmax + 1);
    downward_bessel(lmax, t, lmax, down.data());
    for (int l = upward_top + 1; l <= lmax; ++l) values[l] = down[l];
  }
}

void numaux2(double p, const double* v, int q, int lmax, BesselTable& table) {
  // 0.0005000500082969666 is 1.0001 in single precision divided by 2000.
  const double h = 0.0005000500082969666 * p * v[q - 1];
  table.lmax = lmax;
  table.h = h;
  table.inverse_h = 1.0 / h;
  table.pairs.assign(2 * bessel_table_points * (lmax + 1), 0.0);
  for (int l = 0; l <= lmax; ++l) {
    double* row = table.pairs.data() + 2 * bessel_table_points * l;
    for (int d = 0; d < bessel_table_points; ++d) {
      row[2 * d] = d * h;
      row[2 * d + 1] = bessph(l, d * h);
    }
    anglin(std::span<double>(row, 2 * bessel_table_points), bessel_table_points);
  }
  table.order_by_segment();
}

void BesselTable::order_by_segment() {
  const int orders = lmax + 1;
  by_segment.assign(pairs.size(), 0.0);
  for (int l = 0; l < orders; ++l) {
    for (int d = 0; d < bessel_table_points; ++d) {
      for (int c = 0; c < 2; ++c) {
        by_segment[2 * (static_cast<std::size_t>(d) * orders + l) + c] =
            pairs[2 * (static_cast<std::size_t>(l) * bessel_table_points + d) + c];
      }
    }
  }
}

}  // namespace pelmo
