// Orientationally averaged intensity and cross term of multipole amplitude sets. Because order
// l occupies the packed indices l(l + 1)/2 + 1 .. (l + 1)(l + 2)/2, a range of orders is one
// contiguous run per s point; the m = 0 entries are subtracted once to undo their doubling.
#include "sasdata/multipole_intensity.hpp"

#include <complex>

namespace pelmo {

namespace {

constexpr double two_pi_squared = 19.739208802178716;
constexpr double four_pi_squared = 39.47841760435743;

}  // namespace

void intsum(const AmplitudeSet& a, int l1, int l2, int n, std::span<double> intensity) {
  for (int k = 1; k <= n; ++k) {
    double sum = 0.0;
    if (l1 <= l2) {
      const Complex* p = a.point(k);
      double zero_m = 0.0;
      for (int l = l1; l <= l2; ++l) zero_m += std::norm(p[indxlm(l, 0) - 1]);
      double all = 0.0;
      for (int j = indxlm(l1, 0) - 1; j < indxlm(l2, l2); ++j) all += std::norm(p[j]);
      sum = 2.0 * all - zero_m;
    }
    intensity[k - 1] = two_pi_squared * sum;
  }
}

void cross(const AmplitudeSet& a, const AmplitudeSet& b, int l1, int l2, int n,
           std::span<double> intensity) {
  for (int k = 1; k <= n; ++k) {
    double sum = 0.0;
    if (l1 <= l2) {
      const Complex* p = a.point(k);
      const Complex* q = b.point(k);
      double zero_m = 0.0;
      for (int l = l1; l <= l2; ++l) {
        const int j = indxlm(l, 0) - 1;
        zero_m += p[j].real() * q[j].real() + p[j].imag() * q[j].imag();
      }
      double all = 0.0;
      for (int j = indxlm(l1, 0) - 1; j < indxlm(l2, l2); ++j) {
        all += p[j].real() * q[j].real() + p[j].imag() * q[j].imag();
      }
      sum = 2.0 * all - zero_m;
    }
    intensity[k - 1] = four_pi_squared * sum;
  }
}

}  // namespace pelmo
