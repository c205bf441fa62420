// Orientationally averaged intensity and cross term of multipole amplitude sets. Because order
// l occupies the packed indices l(l + 1)/2 + 1 .. (l + 1)(l + 2)/2, a range of orders is one
// contiguous run per s point; the m = 0 entries are subtracted once to undo their doubling.
#include "sasdata/multipole_intensity.hpp"

#include <complex>

#include "num/vector_clones.hpp"  // for PELMO_VECTOR_CLONES

namespace pelmo {

namespace {

// Σ p_i·q_i over n doubles with eight independent partial sums, so that the compiler can keep
// them in vector registers (a single running sum is bound by the latency of the addition).
PELMO_VECTOR_CLONES double dot(const double* p, const double* q, int n) {
  double partial[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    for (int u = 0; u < 8; ++u) partial[u] += p[i + u] * q[i + u];
  }
  double sum = 0.0;
  for (; i < n; ++i) sum += p[i] * q[i];
  for (double v : partial) sum += v;
  return sum;
}

}  // namespace

double order_sum(const Complex* a, const Complex* b, int l1, int l2) {
  const int first = indxlm(l1, 0) - 1, last = indxlm(l2, l2);
  const double* p = reinterpret_cast<const double*>(a + first);
  const double* q = reinterpret_cast<const double*>(b + first);
  double zero_m = 0.0;
  for (int l = l1; l <= l2; ++l) {
    const int j = indxlm(l, 0) - 1;
    zero_m += a[j].real() * b[j].real() + a[j].imag() * b[j].imag();
  }
  return 2.0 * dot(p, q, 2 * (last - first)) - zero_m;
}

void intsum(const AmplitudeSet& a, int l1, int l2, int n, std::span<double> intensity) {
  for (int k = 1; k <= n; ++k) {
    intensity[k - 1] = l1 <= l2 ? intsum_factor * order_sum(a.point(k), a.point(k), l1, l2) : 0.0;
  }
}

void cross(const AmplitudeSet& a, const AmplitudeSet& b, int l1, int l2, int n,
           std::span<double> intensity) {
  for (int k = 1; k <= n; ++k) {
    intensity[k - 1] = l1 <= l2 ? cross_factor * order_sum(a.point(k), b.point(k), l1, l2) : 0.0;
  }
}

}  // namespace pelmo
