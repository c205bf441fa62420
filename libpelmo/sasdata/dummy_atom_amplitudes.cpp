// Dummy-atom amplitudes: one atom's contribution is an angular row Y*_lm (associated Legendre
// functions by recurrence, cos mφ and sin mφ by the angle-addition recurrence) times a radial
// row j_l(s r) from the Bessel segment table, added to the phase's amplitude set.
#include "sasdata/dummy_atom_amplitudes.hpp"

#include <algorithm>
#include <cmath>

#include "sasdata/legendre_rows.hpp"        // for legendre_all_orders
#include "sasdata/multipole_intensity.hpp"  // for intsum, cross
#include "sasdata/multipole_tables.hpp"     // for factorial_tables
#include "sasdata/symmetry.hpp"             // for symind, decode_symmetry

namespace pelmo {

namespace {

constexpr double inverse_four_pi = 0.07957747154594767;
constexpr double root_two_over_pi = 0.7978845608028653;

// Adds weight times the contribution of one atom at (r, cos θ, φ) to the amplitude set.
void add_atom(AmplitudeSet& a, double weight, const double* polar, int order,
              std::span<const double> s, int npts, const BesselTable& bessel,
              const SymmetryOrders& symmetry) {
  const FactorialTables& t = factorial_tables();
  const int count = packed_count(order);
  // Angular row: Y*_lm·i^l·√(2/π)·weight for the allowed m, zero elsewhere.
  Complex angular[packed_count(50)];
  double legendre[packed_count(50)];
  detail::legendre_all_orders(order, polar[1], legendre);
  double cos_m[51], sin_m[51];
  const double c1 = std::cos(polar[2]), s1 = std::sin(polar[2]);
  cos_m[0] = 1.0, sin_m[0] = 0.0;
  for (int m = 1; m <= order; ++m) {
    cos_m[m] = cos_m[m - 1] * c1 - sin_m[m - 1] * s1;
    sin_m[m] = sin_m[m - 1] * c1 + cos_m[m - 1] * s1;
  }
  const bool dihedral = symmetry.dihedral == 2;
  for (int l = 0; l <= order; ++l) {
    const Complex phase = t.ph[l % 4] * (root_two_over_pi * weight);
    for (int m = 0; m <= l; ++m) {
      const int j = indxlm(l, m) - 1;
      angular[j] = Complex(0.0, 0.0);
      if (m % symmetry.main_order != 0) continue;
      const double f = legendre[j] * std::sqrt((2 * l + 1) * inverse_four_pi);
      Complex y;
      if (m == 0) {
        y = Complex(f, 0.0);
      } else {
        const double norm = std::sqrt(t.fact[l - m] / t.fact[l + m]);
        y = Complex(norm * f * cos_m[m], -norm * f * sin_m[m]);
      }
      if (dihedral) {
        if (l % 2 == 1) {
          y = Complex(0.0, m == 0 ? 0.0 : y.imag());
        } else {
          y = Complex(y.real(), 0.0);
        }
      }
      angular[j] = y * phase;
    }
  }
  const double r = polar[0];
  for (int k = 1; k <= npts; ++k) {
    Complex* p = a.point(k);
    const double x = s[k - 1] * r;
    for (int l = 0; l <= order; ++l) {
      const double jl = bessel.value(l, x);
      const int first = indxlm(l, 0) - 1, last = indxlm(l, l);
      for (int j = first; j < last; ++j) p[j] += jl * angular[j];
    }
  }
  (void)count;
}

void pair_intensities(PhaseAmplitudes& result, int phases, int order, int npts,
                      const std::vector<bool>& changed) {
  for (int p = 1; p <= phases; ++p) {
    for (int q = 1; q <= p; ++q) {
      if (!changed[p] && !changed[q]) continue;
      std::vector<double>& column = result.intensity[indxij(p, q) - 1];
      if (p == q) {
        intsum(result.amplitude[p - 1], 0, order, npts, column);
      } else {
        cross(result.amplitude[p - 1], result.amplitude[q - 1], 0, order, npts, column);
      }
    }
  }
}

}  // namespace

int damalm(int n, int phases, std::span<const double> polar, std::span<const PhaseList> d,
           std::span<const int> b, double scale, int order, std::span<const double> s, int npts,
           const BesselTable& bessel, PhaseAmplitudes& result, std::string& symbol) {
  SymmetryOrders symmetry;
  symind(symbol, symmetry.main_order, symmetry.dihedral, symmetry.group_order);
  result.amplitude.assign(phases, AmplitudeSet(order, npts));
  result.intensity.assign(indxij(phases, phases), std::vector<double>(npts, 0.0));
  for (int i = 0; i < n; ++i) {
    const int code = d[i][b[i] - 1];
    if (code == 0) continue;
    add_atom(result.amplitude[code - 1], scale, &polar[3 * i], order, s, npts, bessel, symmetry);
  }
  pair_intensities(result, phases, order, npts, std::vector<bool>(phases + 1, true));
  return symmetry.main_order;
}

void damupd(int phases, std::span<const double> polar, std::span<const PhaseList> d, int moved,
            std::span<const int> atoms, std::span<const int> old_b, std::span<const int> new_b,
            double scale, int order, std::span<const double> s, int npts, const BesselTable& bessel,
            PhaseAmplitudes& result, std::string_view symbol, int main_order,
            std::span<const int> w) {
  SymmetryOrders symmetry;
  if (!decode_symmetry(symbol, symmetry)) symmetry = SymmetryOrders{};
  symmetry.main_order = main_order;
  std::vector<bool> changed(phases + 1, false);
  // An empty list (no move was possible) changes nothing.
  const int picked = std::min(moved, static_cast<int>(atoms.size()));
  for (int i = 0; i < picked; ++i) {
    const int atom = atoms[i] - 1;
    const int from = d[atom][old_b[i] - 1], to = d[atom][new_b[i] - 1];
    if (from == to) continue;
    changed[from] = changed[to] = true;
    const double weight = scale * w[atom];
    if (from != 0) {
      add_atom(result.amplitude[from - 1], -weight, &polar[3 * atom], order, s, npts, bessel,
               symmetry);
    }
    if (to != 0) {
      add_atom(result.amplitude[to - 1], weight, &polar[3 * atom], order, s, npts, bessel,
               symmetry);
    }
  }
  changed[0] = false;
  pair_intensities(result, phases, order, npts, changed);
}

}  // namespace pelmo
