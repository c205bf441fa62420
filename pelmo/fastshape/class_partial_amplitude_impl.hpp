// partial_amplitude: the multipole factors of one dummy atom, computed once when the atom is
// expanded: conj(Y_lm) at its direction and j_l(s r) on the run's s grid, with its volume.
// Also the spherical coordinates and the spherical harmonics they need.
#pragma once

#include <complex>
#include <span>
#include <vector>

#include "class_vector3_impl.hpp"  // for vector3

namespace pelmo::fastshape {

// The packed position of (l, m), 0 <= m <= l: l(l+1)/2 + m, from 0.
constexpr int packed_index(int l, int m) { return l * (l + 1) / 2 + m; }
// The number of packed positions up to order L: (L+1)(L+2)/2.
constexpr int packed_count(int order) { return (order + 1) * (order + 2) / 2; }

// (r, theta, phi) of a position: r its length, theta = atan2(sqrt(x^2 + y^2), z) in [0, pi],
// phi = atan2(y, x) in (-pi, pi]; held in x, y, z of the result. The origin gives (0, 0, 0).
vector3 spherical_coordinates(const vector3& position);
// Y_l^m(theta, phi) = N_lm P_l^m(cos theta) e^{i m phi}, N_lm = sqrt((2l+1)/4pi (l-m)!/(l+m)!),
// P_l^m with the factor (-1)^m.
std::complex<double> spherical_harmonic(int l, int m, double theta, double phi);

struct partial_amplitude {
  std::vector<std::complex<double>> harmonics;  // conj(Y_lm) by packed index
  std::vector<double> radial;                   // j_l(s_k r) at [l * points + k]
  int order = 0;
  int points = 0;  // number of s grid points
  double volume = 0;
};

// Arrays absent, order 0, volume 0.
void partial_amplitude_init(partial_amplitude& pa);
// Fills the factors of an atom at the spherical position (r, theta, phi) with that volume on
// the s grid (1/Å) up to order L.
void partial_amplitude_create(partial_amplitude& pa, const vector3& spherical,
                              std::span<const double> s_grid, double volume, int order);
// Releases both arrays.
void partial_amplitude_free(partial_amplitude& pa);
inline int partial_amplitude_order(const partial_amplitude& pa) { return pa.order; }
inline double partial_amplitude_volume(const partial_amplitude& pa) { return pa.volume; }

}  // namespace pelmo::fastshape
