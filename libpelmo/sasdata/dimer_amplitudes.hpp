// The older translation of the homodimer tools: a set shifted along Z by the coefficients of
// almgrz whose mate, turned by π about Y, is added at once. That half turn conjugates every
// amplitude (A_lm → conj A_lm for a real density), so the pair's amplitudes are 2·Re of the
// shifted set, and their intensity is returned with them.
#pragma once

#include <span>

#include "sasdata/multipole_algebra.hpp"  // for AmplitudeSet, TranslationCoefficients

namespace pelmo {

// The older almshift: out = 2·Re of `in` shifted along Z (orders 0..order_in with the active
// flags to orders 0..order_out, the coefficients of almgrz), imaginary parts 0, and the dimer
// intensity 2π² Σ_l (D_l0² + 2 Σ_m D_lm²) at points first..last (1-based) into intensity[k-1];
// work holds the shifted set (room for order_out at n points).
void almdimer(const AmplitudeSet& in, int order_in, std::span<const int> active, int n,
              AmplitudeSet& out, int order_out, const TranslationCoefficients& list, int first,
              int last, std::span<double> intensity, AmplitudeSet& work);

}  // namespace pelmo
