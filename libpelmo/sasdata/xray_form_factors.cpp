// X-ray form factors of the scattering types. Elements: the analytic fit at (s/4π)². Groups: the
// orientational average of the Debye intensity of the rigid group X + k H,
// f² = f_X² + k f_H² + 2k f_X f_H sinc(s d_XH) + k(k−1) f_H² sinc(s d_HH), with the suite's
// single-precision bond lengths; the histidine ring N with half a hydrogen takes k = 1/2 and no
// H–H term, and the peptide NH (type 21) is NH.
#include "sasdata/xray_form_factors.hpp"

#include <cmath>

#include "num/bessel.hpp"  // for sinxx

namespace pelmo {

namespace {

// A united group: heavy atom type, hydrogen count and distances (Å).
struct GroupGeometry {
  int type;
  int heavy;
  int hydrogens;
  float d_xh;
  float d_hh;
};

constexpr GroupGeometry groups[] = {
    {2, 1, 1, 1.07f, 0.0f},       // CH
    {3, 1, 2, 1.085f, 1.78f},     // CH2
    {4, 1, 3, 1.07f, 1.79f},      // CH3
    {6, 5, 1, 1.0f, 0.0f},        // NH
    {7, 5, 2, 1.009f, 1.758f},    // NH2
    {8, 5, 3, 1.02f, 1.65f},      // NH3
    {10, 9, 1, 0.96f, 0.0f},      // OH
    {12, 11, 1, 1.0f, 0.0f},      // SH
};

double group_form_factor(const GroupGeometry& g, double fx, double fh, double s) {
  const int k = g.hydrogens;
  double f2 = fx * fx + k * fh * fh + 2.0 * k * fx * fh * sinxx(s * static_cast<double>(g.d_xh));
  if (k > 1) f2 += k * (k - 1) * fh * fh * sinxx(s * static_cast<double>(g.d_hh));
  return std::sqrt(f2);
}

}  // namespace

double element_form_factor(const FormFactorCoefficients& row, double s) {
  const double q = (s / (4.0 * 3.141592653589793)) * (s / (4.0 * 3.141592653589793));
  const std::array<float, 9>& c = row.c;
  double f = c[8];
  for (int i = 0; i < 4; ++i) f += c[2 * i] * std::exp(-static_cast<double>(c[2 * i + 1]) * q);
  return f;
}

void ffactxr(std::span<const double> s, int n, TypeFormFactors& table) {
  for (int j = 1; j <= n; ++j) {
    const double sj = s[j - 1];
    for (const FormFactorCoefficients& row : xray_form_factor_coefficients()) {
      table(j, row.type) = element_form_factor(row, sj);
    }
    const double fh = table(j, type_hydrogen);
    for (const GroupGeometry& g : groups) {
      table(j, g.type) = group_form_factor(g, table(j, g.heavy), fh, sj);
    }
    const double fn = table(j, 5);
    table(j, type_half_hydrogen_nh) = std::sqrt(fn * fn + 0.25 * fh * fh + fn * fh * sinxx(sj));
    table(j, type_peptide_nh) = table(j, type_nh);
  }
}

}  // namespace pelmo
