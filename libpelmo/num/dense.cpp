// Linear least squares through the packed normal matrix and its inverse (trsinv), the scaled
// two-sum norm and the plain matrix products.
#include "num/dense.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "num/machine_constants.hpp"
#include "num/numeric_messages.hpp"
#include "num/packed.hpp"
#include "sys/failure.hpp"
#include "sys/format.hpp"  // for write_formatted

namespace pelmo {

namespace {

// Solves small dense problems on column-major arrays, where element (i, k) sits at k·ld + i.
// linlsq accumulates the weighted normal matrix in packed form, has trsinv invert it in place,
// then multiplies the inverse by the right-hand side. The norm and the two products stand alone
// and keep no state between calls beyond one constant.
constexpr int max_unknowns = 100;

}  // namespace

int linlsq(int nvar, int npts, int ld, std::span<const double> f, std::span<const double> y,
           std::span<const double> sig, std::span<double> a, std::span<double> da) {
  if (nvar > max_unknowns) {
    write_formatted(6, "(' LINLSQ: Fatal error -- NVAR = ',I5,'   exceeds ',I4)",
                    {nvar, max_unknowns});
    throw Failure("");
  }
  for (int j = 0; j < npts; ++j) {
    // All points are checked before any sum starts, so a refusal leaves a and da untouched.
    if (sig[j] == 0.0) {
      // A zero error would give an infinite weight: refused (the published routine divided).
      detail::print_message_lines(
          {"LINLSQ --E- Zero standard deviation at point " + std::to_string(j + 1) + "."});
      return linlsq_zero_sigma;
    }
  }
  ld = std::max(ld, 0);
  auto basis = [&](int point, int var) { return f[var * ld + point]; };  // 0-based
  // Per call rather than saved: the sizes are at most 100 and 5050.
  std::vector<double> rhs(nvar, 0.0);
  std::vector<double> normal(nvar * (nvar + 1) / 2, 0.0);
  for (int j = 0; j < npts; ++j) {
    // An error of 0.5 gives its point weight 4.
    const double w = 1.0 / (sig[j] * sig[j]);
    for (int i = 0; i < nvar; ++i) {
      const double fi = basis(j, i) * w;
      rhs[i] += y[j] * fi;
      // Only k <= i is accumulated, since the matrix is symmetric; indxij counts from 1, hence the
      // shifts.
      for (int k = 0; k <= i; ++k) normal[indxij(i + 1, k + 1) - 1] += basis(j, k) * fi;
    }
  }
  trsinv(normal, normal, nvar);
  for (int i = 1; i <= nvar; ++i) {
    double sum = 0.0;
    for (int k = 1; k <= nvar; ++k) {
      // The larger index goes first because only the lower triangle is stored.
      sum += normal[indxij(std::max(i, k), std::min(i, k)) - 1] * rhs[k - 1];
    }
    a[i - 1] = sum;
    // The errors come from the inverse's diagonal alone, without scaling by the residuals; fabs
    // keeps a negative diagonal element from giving NaN.
    da[i - 1] = std::sqrt(std::fabs(normal[indxij(i, i) - 1]));
  }
  return linlsq_done;
}

double f01norm2(std::span<const double> x, int n) {
  static const double split = std::pow(x02rmdc(precision_code), 0.15);
  if (n < 1) return 0.0;
  if (n == 1) return std::fabs(x[0]);
  double largest = 0.0;
  for (int i = 0; i < n; ++i) largest = std::max(largest, std::fabs(x[i]));
  if (largest == 0.0) return 0.0;
  // Scaling keeps every square at most about 1, so large elements cannot overflow: 3, 4 become
  // 0.75, 1, and 1.25/0.25 gives 5.
  const double s = 1.0 / largest;
  double small = 0.0, large = 0.0;
  for (int i = 0; i < n; ++i) {
    const double u = std::fabs(s * x[i]);
    // Small squares get their own sum, so they are not rounded away one by one against a large
    // total.
    if (u < split) {
      small += u * u;
    } else {
      large += u * u;
    }
  }
  return std::sqrt(small + large) / s;
}

void matmat(int n, int ld, std::span<const double> a, std::span<const double> b,
            std::span<double> c) {
  for (int j = 0; j < n; ++j) {
    for (int i = 0; i < n; ++i) {
      double sum = 0.0;
      for (int k = 0; k < n; ++k) sum += a[k * ld + i] * b[j * ld + k];
      // Stored while later rows still read column j of b, which is why c needs its own storage.
      c[j * ld + i] = sum;
    }
  }
}

void matvec(std::span<const double> a, int m, int n, int lda, int /*ncol*/,
            std::span<const double> x, std::span<double> y) {
  // A negative lda would index before the array; at 0 every column reads the first one.
  lda = std::max(lda, 0);
  for (int i = 0; i < m; ++i) {
    double sum = 0.0;
    for (int k = 0; k < n; ++k) sum += a[k * lda + i] * x[k];
    y[i] = sum;
  }
}

}  // namespace pelmo
