// The envelope tables and radii of hullgen. The Legendre rows come from plgndr (with the
// (−1)^m phase), the normalisation N_l = √((2l+1)/4π) and √((l−m)!/(l+m)!) from the factorial
// table of cfact, so the radius is Σ f_lm Y_lm of a real function from its m >= 0 half.
#include <algorithm>
#include <cmath>

#include "hullgen.hpp"
#include "num/special_functions.hpp"    // for plgndr
#include "sasdata/geometry.hpp"          // for fibgrd
#include "sasdata/multipole_tables.hpp"  // for indxlm, factorial_tables

namespace pelmo::hullgen {

namespace {

constexpr double four_pi = 12.566370614359172;
// The truncation offset of the node index: a position within 1e-4 of the next node counts as
// that node, as the table reader always had it.
constexpr double node_offset = 1.000100016593933;

}  // namespace

HullTables hulltab(int order_l, int grid) {
  HullTables t;
  t.order = order_l;
  int count = 0;
  std::vector<double> theta(grid_capacity), phi(grid_capacity);
  fibgrd(grid, count, theta, phi, grid_capacity);
  for (int j = 0; j < count; ++j) {
    t.cos_theta.push_back(std::cos(theta[j]));
    t.phi.push_back(phi[j]);
  }
  const int rows = (order_l + 1) * (order_l + 2) / 2;
  t.legendre.assign(static_cast<std::size_t>(rows) * legendre_nodes, 0.0);
  for (int l = 0; l <= order_l; ++l) {
    for (int m = 0; m <= l; ++m) {
      const int row = indxlm(l, m) - 1;
      for (int i = 0; i < legendre_nodes; ++i) {
        t.legendre[static_cast<std::size_t>(row) * legendre_nodes + i] =
            plgndr(l, m, i * legendre_step - 1);
      }
    }
  }
  t.m_count = std::max(order_l, 1) + 1;
  t.cos_m.resize(static_cast<std::size_t>(azimuth_rows) * t.m_count);
  t.sin_m.resize(t.cos_m.size());
  for (int k = 0; k < azimuth_rows; ++k) {
    for (int m = 0; m < t.m_count; ++m) {
      const double angle = m * k * azimuth_step;
      t.cos_m[static_cast<std::size_t>(k) * t.m_count + m] = std::cos(angle);
      t.sin_m[static_cast<std::size_t>(k) * t.m_count + m] = std::sin(angle);
    }
  }
  return t;
}

int azimuth_row(double phi) { return static_cast<int>(phi / azimuth_step + 1.5); }

std::vector<double> hullrad(const HullTables& t, std::span<const std::complex<double>> f,
                            double scale, std::span<const int> active) {
  const std::vector<double>& fact = factorial_tables().fact;
  std::vector<double> norm, root_ratio(static_cast<std::size_t>(indxlm(t.order, t.order)));
  for (int l = 0; l <= t.order; ++l) {
    norm.push_back(std::sqrt((2 * l + 1) / four_pi));
    for (int m = 0; m <= l; ++m) {
      root_ratio[indxlm(l, m) - 1] = std::sqrt(fact[l - m] / fact[l + m]);
    }
  }
  std::vector<double> radii;
  for (std::size_t j = 0; j < t.cos_theta.size(); ++j) {
    const double u = (t.cos_theta[j] + 1) / legendre_step;
    const int top = std::min(static_cast<int>(u + node_offset), legendre_nodes - 1);
    const int i = top - 1;
    const double fraction = u - i;
    const int k = std::min(azimuth_row(t.phi[j]), azimuth_rows) - 1;
    const double* cos_m = &t.cos_m[static_cast<std::size_t>(k) * t.m_count];
    const double* sin_m = &t.sin_m[static_cast<std::size_t>(k) * t.m_count];
    double r = 0;
    for (int l = 0; l <= t.order; ++l) {
      double sum = 0;
      for (int m = 0; m <= l; ++m) {
        const int row = indxlm(l, m) - 1;
        if (active[row] != 1) continue;
        const double p = t.p(row, i) + fraction * (t.p(row, i + 1) - t.p(row, i));
        if (m == 0) {
          sum += p * f[row].real();
        } else {
          sum += 2 * root_ratio[row] * p * (f[row].real() * cos_m[m] - f[row].imag() * sin_m[m]);
        }
      }
      r += norm[l] * sum;
    }
    radii.push_back(scale * r);
  }
  return radii;
}

std::vector<std::array<double, 3>> hullxyz(const HullTables& t, std::span<const double> radii) {
  std::vector<std::array<double, 3>> points;
  for (std::size_t j = 0; j < radii.size(); ++j) {
    const double c = t.cos_theta[j];
    const double sine = std::sqrt(1 - c * c);
    const double phi = (std::min(azimuth_row(t.phi[j]), azimuth_rows) - 1) * azimuth_step;
    points.push_back({radii[j] * sine * std::cos(phi), radii[j] * sine * std::sin(phi),
                      radii[j] * c});
  }
  return points;
}

}  // namespace pelmo::hullgen
