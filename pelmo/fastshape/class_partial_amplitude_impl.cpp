// Partial amplitudes of single atoms: harmonics through the library's associated Legendre
// function and the factorial table, radial factors through the spherical Bessel functions.
#include "class_partial_amplitude_impl.hpp"

#include <cmath>

#include "num/special_functions.hpp"  // for plgndr
#include "util_numerics.hpp"          // for factorial, spherical_bessel

namespace pelmo::fastshape {
namespace {

constexpr double one_over_four_pi = 0.07957747154594767;

}  // namespace

vector3 spherical_coordinates(const vector3& p) {
  const double r = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
  // The early return fixes the direction at the origin; atan2 alone would give theta = pi for a z
  // of negative zero.
  if (r == 0.0) return {};
  return {r, std::atan2(std::sqrt(p.x * p.x + p.y * p.y), p.z), std::atan2(p.y, p.x)};
}

// Requires 0 <= m <= l, so that both factorials have arguments that are not negative. For l = m =
// 1 the norm is sqrt(3 * 0.0796 * 1/2), about 0.345.
std::complex<double> spherical_harmonic(int l, int m, double theta, double phi) {
  const double norm =
      std::sqrt((2 * l + 1) * one_over_four_pi * factorial(l - m) / factorial(l + m));
  const double legendre = norm * plgndr(l, m, std::cos(theta));
  return {legendre * std::cos(m * phi), legendre * std::sin(m * phi)};
}

void partial_amplitude_init(partial_amplitude& pa) { pa = {}; }

void partial_amplitude_create(partial_amplitude& pa, const vector3& spherical,
                              std::span<const double> s_grid, double volume, int order) {
  pa.order = order;
  pa.volume = volume;
  pa.points = static_cast<int>(s_grid.size());
  // Only m >= 0 is stored, since Y_l,-m = (-1)^m conj(Y_lm) gives the rest. Order 2 takes 6
  // entries, with (2, 1) at position 4.
  pa.harmonics.assign(packed_count(order), {});
  for (int l = 0; l <= order; ++l) {
    for (int m = 0; m <= l; ++m) {
      pa.harmonics[packed_index(l, m)] = std::conj(spherical_harmonic(l, m, spherical.y, spherical.z));
    }
  }
  // One row of grid points per l: order 2 on 10 points gives 30 values, and l = 1, k = 3 is at 13.
  pa.radial.assign(static_cast<std::size_t>(order + 1) * s_grid.size(), 0.0);
  for (int l = 0; l <= order; ++l) {
    for (std::size_t k = 0; k < s_grid.size(); ++k) {
      // The argument is 0 at the first grid point, and along the whole grid for an atom at the
      // origin.
      pa.radial[l * s_grid.size() + k] = spherical_bessel(l, s_grid[k] * spherical.x);
    }
  }
}

// The order, number of points and volume keep their values, so they no longer describe the arrays.
void partial_amplitude_free(partial_amplitude& pa) {
  pa.harmonics = {};
  pa.radial = {};
}

}  // namespace pelmo::fastshape
