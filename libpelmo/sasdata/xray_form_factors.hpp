// X-ray form factors f_t(s) of the 51 scattering types: the nine-coefficient analytic fit of
// the International Tables for the elements, and for the united groups (a heavy atom with its
// hydrogens) the spherically averaged form factor of the rigid group.
#pragma once

#include <array>
#include <span>
#include <vector>

#include "sasdata/multipole_tables.hpp"   // for max_amplitude_points
#include "sasdata/scattering_types.hpp"  // for xray_type_count

namespace pelmo {

// Form factors per scattering type at up to 256 s points; entry (j, t), j the 1-based s point
// and t the 1-based type.
class TypeFormFactors {
 public:
  explicit TypeFormFactors(int types = xray_type_count)
      : types_(types), values_(static_cast<std::size_t>(types) * max_amplitude_points, 0.0) {}
  double& operator()(int j, int t) { return values_[(t - 1) * max_amplitude_points + j - 1]; }
  double operator()(int j, int t) const {
    return values_[(t - 1) * max_amplitude_points + j - 1];
  }
  // The values of type t at the points j = 1, 2, … in a row.
  const double* points_of(int t) const { return &values_[(t - 1) * max_amplitude_points]; }
  int types() const { return types_; }

 private:
  int types_;
  std::vector<double> values_;
};

// The coefficients a1, b1, a2, b2, a3, b3, a4, b4, c (b in Å²) of one element row.
struct FormFactorCoefficients {
  int type;
  std::array<float, 9> c;
};

// The 41 element rows (tables/xray_form_factor_coefficients.cpp).
std::span<const FormFactorCoefficients> xray_form_factor_coefficients();

// The analytic fit of one element row at s (Å⁻¹, 4π sin θ/λ), in electrons.
double element_form_factor(const FormFactorCoefficients& row, double s);

// Fills rows 1..n of the table with f_t(s_j) of the 51 types (s in Å⁻¹); rows past n are kept.
void ffactxr(std::span<const double> s, int n, TypeFormFactors& table);

}  // namespace pelmo
