// summed_amplitude: the complex multipole amplitudes A_lm(s_k) of the particle phase,
// A_lm(s) = sqrt(2/pi) sum_a sigma_a V_a i^l j_l(s r_a) conj(Y_lm(a)), updated one atom at a
// time. An update reads from `source` (the accepted record's values after an assignment) and
// writes into its own values, so accepting a move needs no copy.
#pragma once

#include <complex>
#include <span>
#include <vector>

#include "class_partial_amplitude_impl.hpp"  // for partial_amplitude

namespace pelmo::fastshape {

struct summed_amplitude {
  std::vector<std::complex<double>> values;  // A_lm(s_k) at [packed index * points + k]
  const std::complex<double>* source = nullptr;  // borrowed: where the next update reads
  int order = 0;
  int points = 0;

  bool allocated() const { return !values.empty(); }
};

// Values and source absent, order 0.
void summed_amplitude_init(summed_amplitude& sa);
// Allocates zeros of other's shape when target has none, then reads from other's values.
void summed_amplitude_assign(summed_amplitude& target, const summed_amplitude& other);
// Adds the atom's partial amplitude (allocating zeros of its shape first when needed).
void summed_amplitude_add_atom(summed_amplitude& sa, const partial_amplitude& pa);
// Subtracts the atom's partial amplitude.
void summed_amplitude_remove_atom(summed_amplitude& sa, const partial_amplitude& pa);
// A deep copy of the values, order and source reference.
void summed_amplitude_copy(summed_amplitude& target, const summed_amplitude& other);
// I_k = 2 pi^2 sum_l (|A_l0|^2 + 2 sum_m |A_lm|^2) for each s row, into intensity (sized by the
// caller to the number of rows).
void summed_amplitude_intensity(const summed_amplitude& sa, std::span<double> intensity);
// One atom's change of the amplitudes: its partial amplitude added (sign 1) or removed (-1).
struct amplitude_change {
  const partial_amplitude* amplitude = nullptr;
  double sign = 1;
};
// The intensity (as summed_amplitude_intensity gives it) of the amplitudes read from `source`
// with the changes applied one after another as the add and remove updates apply them, without
// writing any value: the same sums in the same order, so the same bits. The amplitudes must be
// allocated; intensity is sized by the caller to the number of rows.
void summed_amplitude_intensity_after(const summed_amplitude& sa,
                                      std::span<const amplitude_change> changes,
                                      std::span<double> intensity);
// Releases the values and forgets the source.
void summed_amplitude_free(summed_amplitude& sa);

}  // namespace pelmo::fastshape
