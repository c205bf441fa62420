// Copies of the built-in residue scattering tables, widened from single precision.
#include "sasdata/residue_form_factors.hpp"

#include <cctype>

namespace pelmo {

void ffstore(std::span<double> s, ResidueCurveTable& curves, std::span<double> correction,
             char& kind) {
  // The cast matters because toupper is undefined for negative char values; the result also
  // replaces the caller's letter.
  kind = static_cast<char>(std::toupper(static_cast<unsigned char>(kind)));
  const ResidueCurveData& data = residue_curve_data();
  const float* chosen = kind == 'I' ? data.correction_i : data.correction_other;
  for (int j = 0; j < residue_grid_points; ++j) {
    // Both spans must already hold at least residue_grid_points elements, as they are indexed
    // without being resized.
    s[j] = data.s[j];
    correction[j] = chosen[j];
    // The stored table is curve-first and 0-based, the target row-first and 1-based: the average,
    // k = 20, at j = 0 lands in (1, 22).
    for (int k = 0; k < residue_curve_count; ++k) curves(j + 1, k + 2) = data.curves[k][j];
  }
}

void fftable(std::span<double> s, ResidueCurveTable& curves, std::span<double> correction,
             char& letter) {
  ffstore(s, curves, correction, letter);
}

}  // namespace pelmo
