// The older homodimer translation: almshift, then 2·Re per coefficient and the intensity of
// the result. The shift itself is the library's almshift, so both generations use one list.
#include "sasdata/dimer_amplitudes.hpp"

namespace pelmo {
namespace {

constexpr double two_pi_squared = 19.739208802178716;

}  // namespace

void almdimer(const AmplitudeSet& in, int order_in, std::span<const int> active, int n,
              AmplitudeSet& out, int order_out, const TranslationCoefficients& list, int first,
              int last, std::span<double> intensity, AmplitudeSet& work) {
  almshift(in, order_in, active, n, work, order_out, list);
  const int count = packed_count(order_out);
  for (int k = 1; k <= n; ++k) {
    const Complex* shifted = work.point(k);
    Complex* pair = out.point(k);
    for (int j = 0; j < count; ++j) pair[j] = Complex(2.0 * shifted[j].real(), 0.0);
  }
  for (int k = first; k <= last; ++k) {
    const Complex* pair = out.point(k);
    double sum = 0.0;
    for (int l = 0; l <= order_out; ++l) {
      const int j0 = indxlm(l, 0) - 1;
      double row = 0.5 * pair[j0].real() * pair[j0].real();
      for (int m = 1; m <= l; ++m) row += pair[j0 + m].real() * pair[j0 + m].real();
      sum += row;
    }
    intensity[k - 1] = two_pi_squared * 2.0 * sum;
  }
}

}  // namespace pelmo
