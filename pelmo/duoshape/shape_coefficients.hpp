// The envelope's shape coefficients: r(ω) = R·Σ F_lm Y_lm(ω) with F_l,−m = (−1)^m conj(F_lm), so
// only 0 ≤ m ≤ l is kept (packed index indxlm). The start shape of a symmetry, the exchange of
// the free parts with the optimiser's vector, the radii on the agrid directions, and the
// projection of a radius function (such as an ellipsoid's) onto one coefficient.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sasdata/amplitude_files.hpp"  // for ShapeCoefficients, Complex

namespace pelmo::duoshape {

// √(4π): F_00 of a sphere of radius R.
inline constexpr double sqrt_four_pi = 3.544907701811032;
// Number of radius powers the start shapes use in the scattering series.
inline constexpr int start_power_count = 85;

// The stop text of genflm for a symmetry word it does not know.
inline constexpr const char* genflm_wrong_symmetry =
    " GENFLM ---E-: Called with wrong symmetry code.";

// A parameter's place in the coefficient array: its order, index and part.
struct ParameterSlot {
  int l = 0, m = 0;
};

// Number of free parts (switches equal to 1) of the present coefficients.
int free_part_count(const ShapeCoefficients& c);

// The start shape for the symmetry word (P1, P2, P222, Pmmm, P3; case ignored): a sphere of
// volume v (Å³) with the allowed coefficients up to `order` seeded at 0.001; `stamp` is the
// 24-character date-time stamp of the title. Another word stops with genflm_wrong_symmetry.
ShapeCoefficients genflm(std::string_view symmetry, double volume, int order,
                         std::string_view stamp);

// Copies the free parts of F into x ("PUT") and returns their number, with each part's (l, m)
// in slots; any other mode copies x back into the free parts ("GET") and returns the count.
int flmpack(ShapeCoefficients& c, std::span<double> x, std::string_view mode,
            std::vector<ParameterSlot>* slots = nullptr);

// Radii R·s_i of the envelope on the agrid directions (negative values kept) into radius; the
// return value is the negativity sqrt(Q−/(Q− + Q+)) of the unscaled sums of squares.
double envrad(const ShapeCoefficients& c, std::span<double> radius);

// A radius function of (cos θ, φ).
using RadiusFunction = std::function<double(double cos_theta, double phi)>;

// The coefficient F_lm of the radius function by the equal-weight quadrature (4π/N)·Σ f·Y*_lm
// over the agrid directions.
Complex flmproj(int l, int m, const RadiusFunction& radius);

// Radius of the ellipsoid with half-axes a, b, c along X, Y, Z in the direction (cos θ, φ).
double ellrad(double cos_theta, double phi, double a, double b, double c);

}  // namespace pelmo::duoshape
