// Scattering of a homogeneous triaxial ellipsoid: the orientational average of the squared
// sphere amplitude at the direction's equivalent radius, by a 10 × 10 Gauss–Legendre product
// rule over cos θ and φ in the first octant, with Φ² read from a piecewise-linear table.
#pragma once

#include <span>
#include <vector>

namespace pelmo::duoshape {

// The Φ² table of ellint, kept for the whole run: 2000 nodes up to x_max as (slope, intercept)
// segments; it is rebuilt only when a call needs a larger extent.
struct EllipsoidTable {
  std::vector<double> segments;  // 2 × 2000 values after anglin
  double x_max = 0.0;            // the table extent XM
  double x_max_squared = 0.0;    // XM²
};

// Sphere form amplitude 3(sin x − x cos x)/x³; the series 1 − x²/10 + x⁴/280 below x = 0.1.
double sphform(double x);

// Intensities of the ellipsoid with half-axes a1, a2, a3 (Å, along X, Y, Z) at the n points s
// (Å⁻¹, ascending): V²·Σ w_k w_j Φ²(s·R_kj). x_max > 0 rebuilds the table with that extent;
// x_max < 0 extends it when (a1² + a2² + a3²)·s_n² needs more; 0 keeps it.
void ellint(EllipsoidTable& table, double a1, double a2, double a3, int n,
            std::span<const double> s, double x_max, std::span<double> intensity);

}  // namespace pelmo::duoshape
