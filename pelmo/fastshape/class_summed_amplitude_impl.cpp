// Summed amplitudes: the one-atom update and the intensity. The update runs over the s rows
// innermost on contiguous storage, so one atom costs (L+1)(L+2)/2 short vector loops.
#include "class_summed_amplitude_impl.hpp"

#include "num/vector_clones.hpp"  // for PELMO_VECTOR_CLONES
#include "util_die.hpp"           // for util_assert

namespace pelmo::fastshape {
namespace {

constexpr double sqrt_two_over_pi = 0.7978845608028654;
constexpr double two_pi_squared = 19.739208802178716;

void allocate_zeros(summed_amplitude& sa, int order, int points) {
  sa.order = order;
  sa.points = points;
  sa.values.assign(static_cast<std::size_t>(packed_count(order)) * points, {});
  sa.source = sa.values.data();
}

PELMO_VECTOR_CLONES void update(summed_amplitude& sa, const partial_amplitude& pa, double sign) {
  if (!sa.allocated()) allocate_zeros(sa, pa.order, pa.points);
  util_assert(pa.points == sa.points && pa.order >= sa.order,
              "summed_amplitude: partial amplitude of another shape");
  const double f = sign * pa.volume * sqrt_two_over_pi;
  const int n = sa.points;
  const double* source = reinterpret_cast<const double*>(sa.source);
  double* values = reinterpret_cast<double*>(sa.values.data());
  for (int l = 0; l <= sa.order; ++l) {
    // i^l, exactly 1, i, -1 or -i.
    static constexpr double re[4] = {1, 0, -1, 0};
    static constexpr double im[4] = {0, 1, 0, -1};
    const std::complex<double> c(re[l % 4] * f, im[l % 4] * f);
    const double* radial = pa.radial.data() + static_cast<std::size_t>(l) * n;
    for (int m = 0; m <= l; ++m) {
      const int p = packed_index(l, m);
      const std::complex<double> coefficient = c * pa.harmonics[p];
      const double cr = coefficient.real(), ci = coefficient.imag();
      const double* from = source + 2 * static_cast<std::size_t>(p) * n;
      double* to = values + 2 * static_cast<std::size_t>(p) * n;
      for (int k = 0; k < n; ++k) {
        to[2 * k] = from[2 * k] + cr * radial[k];
        to[2 * k + 1] = from[2 * k + 1] + ci * radial[k];
      }
    }
  }
  sa.source = sa.values.data();
}

}  // namespace

void summed_amplitude_init(summed_amplitude& sa) { sa = {}; }

void summed_amplitude_assign(summed_amplitude& target, const summed_amplitude& other) {
  if (!target.allocated()) allocate_zeros(target, other.order, other.points);
  target.source = other.values.data();
  target.order = other.order;
}

void summed_amplitude_add_atom(summed_amplitude& sa, const partial_amplitude& pa) {
  update(sa, pa, 1.0);
}

void summed_amplitude_remove_atom(summed_amplitude& sa, const partial_amplitude& pa) {
  update(sa, pa, -1.0);
}

void summed_amplitude_copy(summed_amplitude& target, const summed_amplitude& other) {
  target.values = other.values;
  target.order = other.order;
  target.points = other.points;
  target.source = other.source == other.values.data() ? target.values.data() : other.source;
}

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

void summed_amplitude_free(summed_amplitude& sa) {
  sa.values = {};
  sa.source = nullptr;
}

}  // namespace pelmo::fastshape
