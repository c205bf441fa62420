// Dummy-atom amplitudes: one atom's contribution is an angular row Y*_lm (associated Legendre
// functions by recurrence, cos mφ and sin mφ by the angle-addition recurrence) times a radial
// row j_l(s r) from the Bessel segment table, added to the phase's amplitude set.
#include "sasdata/dummy_atom_amplitudes.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "sasdata/legendre_rows.hpp"        // for legendre_all_orders
#include "sasdata/multipole_intensity.hpp"  // for intsum, cross
#include "sasdata/multipole_tables.hpp"     // for factorial_tables
#include "sasdata/symmetry.hpp"             // for symind, decode_symmetry

namespace pelmo {

namespace {

constexpr double inverse_four_pi = 0.07957747154594767;
constexpr double root_two_over_pi = 0.7978845608028653;

// The angular row of one atom at (r, cos θ, φ): Y*_lm·i^l·√(2/π)·weight for the allowed m,
// zero elsewhere.
void angular_row(double weight, const double* polar, int order, const SymmetryOrders& symmetry,
                 Complex* angular) {
  const FactorialTables& t = factorial_tables();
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
}

// One set an atom's rows go to: target = source + j_l(s r)·angular at every point (source may
// be the target itself).
struct RowTarget {
  AmplitudeSet* target = nullptr;
  const AmplitudeSet* source = nullptr;
  const Complex* angular = nullptr;
};

// Adds the rows of one atom at radius r to one or two sets at point k, the radial values
// j_l(s r) taken from the Bessel table once for both. The products j_l·angular are taken as
// real and imaginary parts side by side (the same products as the complex ones), so that one
// plain loop runs over every packed index.
void add_rows_at(std::span<const RowTarget> targets, double r, int order, double s, int k,
                 const BesselTable& bessel) {
  const int values = 2 * packed_count(order);
  double radial[2 * packed_count(50)];
  const double x = s * r;
  for (int l = 0; l <= order; ++l) {
    const double jl = bessel.value(l, x);
    std::fill(radial + 2 * (indxlm(l, 0) - 1), radial + 2 * indxlm(l, l), jl);
  }
  for (const RowTarget& row : targets) {
    double* p = reinterpret_cast<double*>(row.target->point(k));
    const double* from = reinterpret_cast<const double*>(row.source->point(k));
    const double* angular = reinterpret_cast<const double*>(row.angular);
    for (int j = 0; j < values; ++j) p[j] = from[j] + radial[j] * angular[j];
  }
}

// Adds weight times the contribution of one atom at (r, cos θ, φ) to the amplitude set.
void add_atom(AmplitudeSet& a, double weight, const double* polar, int order,
              std::span<const double> s, int npts, const BesselTable& bessel,
              const SymmetryOrders& symmetry) {
  Complex angular[packed_count(50)];
  angular_row(weight, polar, order, symmetry, angular);
  const RowTarget row{&a, &a, angular};
  for (int k = 1; k <= npts; ++k) {
    add_rows_at(std::span<const RowTarget>(&row, 1), polar[0], order, s[k - 1], k, bessel);
  }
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

namespace {

// damupd with the sets of the changed phases started from source's (source may be result).
// The work runs point by point: at each s point every moved atom's rows are added and the
// columns of the changed phases summed while that point's amplitudes are at hand; each set
// and column gets the same terms in the same order as atom by atom over all points.
void update_phases(int phases, std::span<const double> polar, std::span<const PhaseList> d,
                   int moved, std::span<const int> atoms, std::span<const int> old_b,
                   std::span<const int> new_b, double scale, int order, std::span<const double> s,
                   int npts, const BesselTable& bessel, const PhaseAmplitudes& source,
                   PhaseAmplitudes& result, std::string_view symbol, int main_order,
                   std::span<const int> w) {
  SymmetryOrders symmetry;
  if (!decode_symmetry(symbol, symmetry)) symmetry = SymmetryOrders{};
  symmetry.main_order = main_order;
  std::vector<bool> changed(phases + 1, false);
  // An empty list (no move was possible) changes nothing.
  const int picked = std::min(moved, static_cast<int>(atoms.size()));
  const std::size_t row_length = packed_count(order);
  std::vector<Complex> angular;
  angular.reserve(2 * row_length * std::max(picked, 0));
  struct AtomRows {
    double r = 0.0;
    int count = 0;
    std::array<RowTarget, 2> rows;
  };
  std::vector<AtomRows> moves;
  for (int i = 0; i < picked; ++i) {
    const int atom = atoms[i] - 1;
    const int from = d[atom][old_b[i] - 1], to = d[atom][new_b[i] - 1];
    if (from == to) continue;
    const double weight = scale * w[atom];
    AtomRows m;
    m.r = polar[3 * atom];
    // A set is read from the source until a first atom has been added to it.
    auto add_target = [&](int phase, double signed_weight) {
      const std::size_t at = angular.size();
      angular.resize(at + row_length);
      angular_row(signed_weight, &polar[3 * atom], order, symmetry, angular.data() + at);
      const AmplitudeSet* start =
          changed[phase] ? &result.amplitude[phase - 1] : &source.amplitude[phase - 1];
      m.rows[m.count++] = {&result.amplitude[phase - 1], start, nullptr};
    };
    if (from != 0) add_target(from, -weight);
    if (to != 0) add_target(to, weight);
    changed[from] = changed[to] = true;
    moves.push_back(m);
  }
  // The angular rows in order of the targets (the vector no longer grows).
  std::size_t next = 0;
  for (AtomRows& m : moves) {
    for (int t = 0; t < m.count; ++t) m.rows[t].angular = angular.data() + row_length * next++;
  }
  changed[0] = false;
  struct Column {
    std::vector<double>* values;
    const AmplitudeSet *a, *b;
    double factor;
  };
  std::vector<Column> columns;
  for (int p = 1; p <= phases; ++p) {
    for (int q = 1; q <= p; ++q) {
      if (!changed[p] && !changed[q]) continue;
      columns.push_back({&result.intensity[indxij(p, q) - 1], &result.amplitude[p - 1],
                         &result.amplitude[q - 1], p == q ? intsum_factor : cross_factor});
    }
  }
  for (int k = 1; k <= npts; ++k) {
    for (const AtomRows& m : moves) {
      add_rows_at(std::span<const RowTarget>(m.rows.data(), m.count), m.r, order, s[k - 1], k,
                  bessel);
    }
    for (const Column& c : columns) {
      (*c.values)[k - 1] = c.factor * order_sum(c.a->point(k), c.b->point(k), 0, order);
    }
  }
}

}  // namespace

void damupd(int phases, std::span<const double> polar, std::span<const PhaseList> d, int moved,
            std::span<const int> atoms, std::span<const int> old_b, std::span<const int> new_b,
            double scale, int order, std::span<const double> s, int npts, const BesselTable& bessel,
            PhaseAmplitudes& result, std::string_view symbol, int main_order,
            std::span<const int> w) {
  update_phases(phases, polar, d, moved, atoms, old_b, new_b, scale, order, s, npts, bessel,
                result, result, symbol, main_order, w);
}

void damupd_from(const PhaseAmplitudes& current, int phases, std::span<const double> polar,
                 std::span<const PhaseList> d, int moved, std::span<const int> atoms,
                 std::span<const int> old_b, std::span<const int> new_b, double scale, int order,
                 std::span<const double> s, int npts, const BesselTable& bessel,
                 PhaseAmplitudes& result, std::string_view symbol, int main_order,
                 std::span<const int> w) {
  update_phases(phases, polar, d, moved, atoms, old_b, new_b, scale, order, s, npts, bessel,
                current, result, symbol, main_order, w);
}

}  // namespace pelmo
