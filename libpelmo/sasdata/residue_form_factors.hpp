// The built-in residue scattering curves: on a grid of 101 points s = 0..1.5 Å⁻¹ (step 0.015),
// the effective form factors in solution of the twenty amino acids and of an average residue,
// and two correction curves; the scattering engines give dummy residues the average curve.
#pragma once

#include <span>
#include <vector>

#include "sasdata/multipole_tables.hpp"  // for max_amplitude_points

namespace pelmo {

// Points of the residue grid and number of residue curves (twenty amino acids and the average).
inline constexpr int residue_grid_points = 101;
inline constexpr int residue_curve_count = 21;

// The caller's table of residue curves: 256 rows by 22 columns, entry (j, k) 1-based; ffstore
// fills rows 1..101 of columns 2..22 and leaves column 1 to the caller.
class ResidueCurveTable {
 public:
  ResidueCurveTable() : values_(static_cast<std::size_t>(max_amplitude_points) * 22, 0.0) {}
  double& operator()(int j, int k) { return values_[(k - 1) * max_amplitude_points + j - 1]; }
  double operator()(int j, int k) const { return values_[(k - 1) * max_amplitude_points + j - 1]; }
  // Rows 1..101 of column k.
  std::span<const double> column(int k) const {
    return std::span<const double>(values_).subspan((k - 1) * max_amplitude_points,
                                                    residue_grid_points);
  }

 private:
  std::vector<double> values_;
};

// The stored tables, in single precision (tables/residue_form_factors.cpp).
struct ResidueCurveData {
  const float* s;                    // 101 grid points
  const float (*curves)[101];        // 21 curves: ALA ARG ... VAL (residue code order), average
  const float* correction_i;         // the correction curve of kind "I"
  const float* correction_other;     // the correction curve of any other kind
};
const ResidueCurveData& residue_curve_data();

// Copies the built-in tables: the 101-point s grid, the 21 residue curves into columns 2..22,
// and the correction curve of kind "I" or, for any other letter, the other one; the kind
// letter is turned to upper case.
void ffstore(std::span<double> s, ResidueCurveTable& curves, std::span<double> correction,
             char& kind);
// The same tables through the entry of the distance-distribution chain program: grid, the 21
// residue curves into columns 2..22 and the correction curve chosen by the letter.
void fftable(std::span<double> s, ResidueCurveTable& curves, std::span<double> correction,
             char& letter);

}  // namespace pelmo
