// Summed amplitudes: the one-atom update and the intensity. The update runs over the s rows
// innermost on contiguous storage, so one atom costs (L+1)(L+2)/2 short vector loops.
#include "class_summed_amplitude_impl.hpp"

#include "num/vector_clones.hpp"  // for PELMO_VECTOR_CLONES
#include "util_die.hpp"           // for util_assert

namespace pelmo::fastshape {
namespace {

// Keeps a running sum of atom amplitudes and turns it into an intensity curve. An update reads the
// rows behind `source`, adds one atom's signed contribution, writes the result into the record's
// own values and then points `source` back at them. Assigning another record only redirects
// `source`, so the next update starts from that record's state. The intensity is taken either from
// the stored values or, for a trial change, straight from `source` with the changes replayed row
// by row and nothing stored.
constexpr double sqrt_two_over_pi = 0.7978845608028654;
constexpr double two_pi_squared = 19.739208802178716;

// Points `source` at the record's own zeros, so the first update starts from an empty sum. The
// cast makes the size product run in size_t rather than int.
void allocate_zeros(summed_amplitude& sa, int order, int points) {
  sa.order = order;
  sa.points = points;
  sa.values.assign(static_cast<std::size_t>(packed_count(order)) * points, {});
  sa.source = sa.values.data();
}

// sign V sqrt(2/pi) i^l, with i^l exactly 1, i, -1 or -i.
std::complex<double> order_factor(double f, int l) {
  // Looking the power up by l mod 4 avoids rounding: l = 3 gives (0, -f), that is -i f.
  static constexpr double re[4] = {1, 0, -1, 0};
  static constexpr double im[4] = {0, 1, 0, -1};
  return {re[l % 4] * f, im[l % 4] * f};
}

double atom_factor(const partial_amplitude& pa, double sign) {
  return sign * pa.volume * sqrt_two_over_pi;
}

// The number of points is the row stride and must match exactly. The atom may carry higher orders
// than the sum, because the loops stop at sa.order and never read them.
void check_shape(const summed_amplitude& sa, const partial_amplitude& pa) {
  util_assert(pa.points == sa.points && pa.order >= sa.order,
              "summed_amplitude: partial amplitude of another shape");
}

PELMO_VECTOR_CLONES void update(summed_amplitude& sa, const partial_amplitude& pa, double sign) {
  if (!sa.allocated()) allocate_zeros(sa, pa.order, pa.points);
  check_shape(sa, pa);
  const double f = atom_factor(pa, sign);
  const int n = sa.points;
  // std::complex guarantees this layout: the real part of element k lies at 2k and the imaginary
  // part at 2k + 1, so the inner loop works on plain doubles.
  const double* source = reinterpret_cast<const double*>(sa.source);
  double* values = reinterpret_cast<double*>(sa.values.data());
  for (int l = 0; l <= sa.order; ++l) {
    const std::complex<double> c = order_factor(f, l);
    const double* radial = pa.radial.data() + static_cast<std::size_t>(l) * n;
    for (int m = 0; m <= l; ++m) {
      const int p = packed_index(l, m);
      const std::complex<double> coefficient = c * pa.harmonics[p];
      const double cr = coefficient.real(), ci = coefficient.imag();
      const double* from = source + 2 * static_cast<std::size_t>(p) * n;
      double* to = values + 2 * static_cast<std::size_t>(p) * n;
      // `from` and `to` are the same row when the record reads its own values; this works because
      // each element is read before it is written and no other element is needed.
      for (int k = 0; k < n; ++k) {
        to[2 * k] = from[2 * k] + cr * radial[k];
        to[2 * k + 1] = from[2 * k + 1] + ci * radial[k];
      }
    }
  }
  // A second atom in the same move must build on this result; were `source` still borrowed, its
  // update would start from the other record again and lose this one.
  sa.source = sa.values.data();
}

}  // namespace

void summed_amplitude_init(summed_amplitude& sa) { sa = {}; }

// Only the pointer changes, so target.values keep their old contents until the next update
// overwrites them. Until then `other` must stay alive with its storage in place, and
// summed_amplitude_intensity on the target would still see the old values.
void summed_amplitude_assign(summed_amplitude& target, const summed_amplitude& other) {
  if (!target.allocated()) allocate_zeros(target, other.order, other.points);
  target.source = other.values.data();
  target.order = other.order;
}

void summed_amplitude_add_atom(summed_amplitude& sa, const partial_amplitude& pa) {
  update(sa, pa, 1.0);
}

// Removal is an addition with the opposite sign, so adding and then removing an atom can leave a
// rounding residue.
void summed_amplitude_remove_atom(summed_amplitude& sa, const partial_amplitude& pa) {
  update(sa, pa, -1.0);
}

void summed_amplitude_copy(summed_amplitude& target, const summed_amplitude& other) {
  target.values = other.values;
  target.order = other.order;
  target.points = other.points;
  // A record that reads itself must yield a copy that reads itself, not the original's storage; a
  // pointer borrowed from a third record is shared as it is.
  target.source = other.source == other.values.data() ? target.values.data() : other.source;
}

// Reads the stored values, not `source`. Only m >= 0 is stored, so rows with m > 0 count twice: at
// order 1 with squared norms 4 for (0,0), 1 for (1,0) and 2 for (1,1), the sum is 4 + 1 + 2*2 = 9
// before the final factor.
PELMO_VECTOR_CLONES void summed_amplitude_intensity(const summed_amplitude& sa,
                                                std::span<double> intensity) {
  const int n = sa.points;
  // One scratch row per thread, kept between calls (one call per annealing move).
  thread_local std::vector<double> scratch;
  scratch.assign(n, 0.0);
  for (int k = 0; k < n; ++k) intensity[k] = 0.0;
  for (int l = 0; l <= sa.order; ++l) {
    for (int k = 0; k < n; ++k) scratch[k] = 0.0;
    for (int m = 1; m <= l; ++m) {
      const std::complex<double>* a = sa.values.data() + static_cast<std::size_t>(packed_index(l, m)) * n;
      for (int k = 0; k < n; ++k) scratch[k] += 2.0 * std::norm(a[k]);
    }
    const std::complex<double>* a0 = sa.values.data() + static_cast<std::size_t>(packed_index(l, 0)) * n;
    for (int k = 0; k < n; ++k) intensity[k] += std::norm(a0[k]) + scratch[k];
  }
  for (int k = 0; k < n; ++k) intensity[k] *= two_pi_squared;
}

namespace {

// One row updated by an atom, c r_k added to the interleaved pairs a_k; then |a_k|^2 either
// stored (the row m = 0) or added twice into the sum (m > 0), as the intensity adds them.
template <bool zeroth_row>
inline void updated_row_norms(const double* __restrict from, double cr, double ci,
                              const double* __restrict radial, double* __restrict into, int n) {
  for (int k = 0; k < n; ++k) {
    const double re = from[2 * k] + cr * radial[k];
    const double im = from[2 * k + 1] + ci * radial[k];
    const double norm = re * re + im * im;
    if constexpr (zeroth_row) {
      into[k] = norm;
    } else {
      into[k] += 2.0 * norm;
    }
  }
}

// `from` and `to` carry no __restrict because from the second atom on both are the same scratch
// row.
inline void updated_row(const double* from, double cr, double ci, const double* __restrict radial,
                        double* to, int n) {
  for (int k = 0; k < n; ++k) {
    to[2 * k] = from[2 * k] + cr * radial[k];
    to[2 * k + 1] = from[2 * k + 1] + ci * radial[k];
  }
}

}  // namespace

PELMO_VECTOR_CLONES void summed_amplitude_intensity_after(const summed_amplitude& sa,
                                                          std::span<const amplitude_change> changes,
                                                          std::span<double> intensity) {
  // At least one change is required because the norms are formed only while the last change is
  // applied.
  util_assert(sa.allocated() && sa.source != nullptr && !changes.empty(),
              "summed_amplitude: no amplitudes or no change to read");
  for (const amplitude_change& change : changes) check_shape(sa, *change.amplitude);
  const int n = sa.points;
  const std::size_t atoms = changes.size();
  thread_local std::vector<double> factors, row, scratch, first;
  factors.resize(atoms);
  for (std::size_t a = 0; a < atoms; ++a) {
    factors[a] = atom_factor(*changes[a].amplitude, changes[a].sign);
  }
  row.resize(2 * static_cast<std::size_t>(n));
  scratch.resize(n);
  first.resize(n);
  const double* source = reinterpret_cast<const double*>(sa.source);
  double* t = row.data();
  double* sum = scratch.data();
  double* zeroth = first.data();
  double* out = intensity.data();
  for (int k = 0; k < n; ++k) out[k] = 0.0;
  for (int l = 0; l <= sa.order; ++l) {
    for (int k = 0; k < n; ++k) sum[k] = 0.0;
    for (int m = 0; m <= l; ++m) {
      const int p = packed_index(l, m);
      // The row as the updates leave it, one atom after the other; the last one's values go
      // straight into the norms.
      const double* updated = source + 2 * static_cast<std::size_t>(p) * n;
      for (std::size_t a = 0; a < atoms; ++a) {
        const partial_amplitude& pa = *changes[a].amplitude;
        const std::complex<double> coefficient = order_factor(factors[a], l) * pa.harmonics[p];
        const double* radial = pa.radial.data() + static_cast<std::size_t>(l) * n;
        // With a removal followed by an addition, the first pass writes source plus change into
        // `t` and the second reads `t` and forms the norms. A single change never touches `t`.
        if (a + 1 < atoms) {
          updated_row(updated, coefficient.real(), coefficient.imag(), radial, t, n);
          updated = t;
        } else if (m == 0) {
          updated_row_norms<true>(updated, coefficient.real(), coefficient.imag(), radial, zeroth,
                                  n);
        } else {
          updated_row_norms<false>(updated, coefficient.real(), coefficient.imag(), radial, sum, n);
        }
      }
    }
    // The m = 0 norm and the doubled sum are added together before they join the total, the same
    // grouping as in summed_amplitude_intensity; another grouping could change the last bits.
    for (int k = 0; k < n; ++k) out[k] += zeroth[k] + sum[k];
  }
  for (int k = 0; k < n; ++k) out[k] *= two_pi_squared;
}

// Order and points stay, but allocated() turns false, so the next add or assignment sets the shape
// anew.
void summed_amplitude_free(summed_amplitude& sa) {
  sa.values = {};
  sa.source = nullptr;
}

}  // namespace pelmo::fastshape
