// Geometry of the current envelope: volume, centre and radius of gyration from the power
// coefficients (with and without the interface layer), the same from the radii on the grid
// directions with the surface of squares, negativity and entropy, the area of the
// triangulated surface and a curvature estimate from the neighbour differences.
#pragma once

#include <span>

#include "envelope_scattering.hpp"  // for PowerCoefficients

namespace pelmo::duoshape {

// Integral parameters of a body: volume (Å³), radius of gyration (Å) and centre (Å).
struct BodyParameters {
  double volume = 0.0, rg = 0.0, xc = 0.0, yc = 0.0, zc = 0.0;
};

// The sharp body and the body with the interface layer of width b (units of r).
struct EnvelopeParameters {
  BodyParameters sharp, layer;
};

// Parameters from FP(3)_00, FP(4)_10, FP(4)_11 and FP(5)_00 (layer moments for b ≠ 0).
EnvelopeParameters envpar(const PowerCoefficients& fp, double r, double b);

// Parameters from the grid radii (weights 4π/N).
struct GridParameters {
  double volume = 0.0;
  double sort = 0.0;      // 4π/N · Σ r²
  double negativity = 0.0;
  double entropy = 0.0;   // −Σ ln(max(1e-7, |r|)²)
  double rmax = 0.0;      // largest radius, at least 0
  double rg = 0.0, xc = 0.0, yc = 0.0, zc = 0.0;
};

// The grid parameters of the radii on the agrid directions.
GridParameters gridpar(std::span<const double> radius);

// Area of the triangulated envelope over the 611 directions of the order-14 grid (Heron).
double surftri(std::span<const double> radius);

// Curvature estimate sqrt(|Σ_i Q_i/S_i| / 2) from the neighbour differences of the 611 radii.
double surfcurv(std::span<const double> radius);

}  // namespace pelmo::duoshape
