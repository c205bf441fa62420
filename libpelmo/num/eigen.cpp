// tred2 and imtql2 (Martin, Reinsch and Wilkinson; Handbook for Automatic Computation II,
// contributions II/2 and II/4) on column-major arrays, with a skip threshold of smallest
// normalized number / eps, an iteration limit of 30 (n/2 + 1) and sorting by |eigenvalue|.
#include "num/eigen.hpp"

#include <cmath>
#include <utility>

#include "num/machine_constants.hpp"
#include "num/numeric_messages.hpp"

namespace pelmo {

void f02rsm1(std::span<double> a, std::span<double> d, std::span<double> e, int lda, int n,
             int& ifail) {
  f01tdr1(a, d, e, lda, n, ifail);
  // A reduction that set ifail to -1 must skip the QL step, which would otherwise reset ifail and
  // work on arrays that were never reduced.
  if (ifail >= 0) f02tdm1(d, e, a, lda, n, ifail);
  if (ifail == 0) return;
  detail::print_message_lines({"F02RSM1 --E- Eigenproblem failed to solve."});
}

// Rows are eliminated from the last one up, reading only the lower triangle, so the columns above
// the diagonal are free to hold scaled reflection vectors for the second pass.
void f01tdr1(std::span<double> a_data, std::span<double> d_data, std::span<double> e_data, int lda,
             int n, int& ifail) {
  static const double tol = x02rmdc(smallest_normalized_code) / x02rmdc(precision_code);
  if (n < 1 || lda < n) {
    detail::print_message_lines({"F01TDR1 --E- Working dimension exceeds  maximum value."});
    ifail = -1;
    return;
  }
  ifail = 0;
  auto z = [&](int i, int j) -> double& { return a_data[(j - 1) * lda + (i - 1)]; };
  auto d = [&](int i) -> double& { return d_data[i - 1]; };
  auto e = [&](int i) -> double& { return e_data[i - 1]; };
  for (int i = n; i >= 2; --i) {
    int l = i - 2;
    double f = z(i, i - 1);
    double g = 0.0;
    for (int k = 1; k <= l; ++k) g += z(i, k) * z(i, k);
    double h = g + f * f;
    // With g negligible the row is already tridiagonal, and d(i) = 0 marks it as having no
    // reflection; row 2 always ends here because its l is 0.
    if (g < tol) {
      e(i) = f;
      d(i) = 0.0;
      continue;
    }
    ++l;
    // Giving e(i) the sign opposite to f makes f - g add magnitudes instead of cancelling. A row
    // (3, 4) gives h = 25, e(i) = -5, then h = 45 and the vector (3, 9), whose squared length is
    // 2h.
    g = e(i) = f >= 0.0 ? -std::sqrt(h) : std::sqrt(h);
    h -= f * g;
    z(i, i - 1) = f - g;
    f = 0.0;
    for (int j = 1; j <= l; ++j) {
      z(j, i) = z(i, j) / h;
      g = 0.0;
      for (int k = 1; k <= j; ++k) g += z(j, k) * z(i, k);
      for (int k = j + 1; k <= l; ++k) g += z(k, j) * z(i, k);
      // Entries e(1..l) serve as scratch here; their final values are written when the loop
      // reaches those rows.
      e(j) = g / h;
      f += g * z(j, i);
    }
    double hh = f / (h + h);
    for (int j = 1; j <= l; ++j) {
      f = z(i, j);
      g = e(j) = e(j) - hh * f;
      for (int k = 1; k <= j; ++k) z(j, k) -= f * e(k) + g * z(i, k);
    }
    d(i) = h;
  }
  d(1) = e(1) = 0.0;
  // Accumulation of the transformations; a row with d(i) = 0 contributes none.
  for (int i = 1; i <= n; ++i) {
    int l = i - 1;
    if (d(i) != 0.0) {
      for (int j = 1; j <= l; ++j) {
        double g = 0.0;
        for (int k = 1; k <= l; ++k) g += z(i, k) * z(k, j);
        for (int k = 1; k <= l; ++k) z(k, j) -= g * z(k, i);
      }
    }
    // The diagonal must be saved before the identity row and column overwrite it; until now d(i)
    // held h or the zero mark.
    d(i) = z(i, i);
    z(i, i) = 1.0;
    for (int j = 1; j <= l; ++j) z(i, j) = z(j, i) = 0.0;
  }
}

void f02tdm1(std::span<double> d_data, std::span<double> e_data, std::span<double> z_data, int ldz,
             int n, int& ifail) {
  static const double eps = x02rmdc(precision_code);
  if (n < 1 || ldz < n) {
    detail::print_message_lines({"F02TDM1 --E- Working dimension exceeds  maximum value."});
    ifail = -1;
    return;
  }
  ifail = 0;
  auto z = [&](int i, int j) -> double& { return z_data[(j - 1) * ldz + (i - 1)]; };
  auto d = [&](int i) -> double& { return d_data[i - 1]; };
  auto e = [&](int i) -> double& { return e_data[i - 1]; };
  const int limit = 30 * (n / 2 + 1);
  // After the shift e(i) couples d(i) and d(i+1), which the search and the rotations below rely
  // on.
  for (int i = 2; i <= n; ++i) e(i - 1) = e(i);
  e(n) = 0.0;
  for (int l = 1; l <= n; ++l) {
    int iterations = 0;
    for (;;) {
      // Finds the end m of the unreduced block starting at l; m == l means that d(l) has
      // converged.
      int m = l;
      for (; m < n; ++m) {
        if (std::fabs(e(m)) <= eps * (std::fabs(d(m)) + std::fabs(d(m + 1)))) break;
      }
      if (m == l) break;
      if (iterations == limit) {
        detail::print_message_lines({"F02TDM1 --E- Convergence failure in QL routine."});
        ifail = -2;
        return;
      }
      ++iterations;
      double g = (d(l + 1) - d(l)) / (2.0 * e(l));
      double r = std::sqrt(g * g + 1.0);
      // The shift comes from the leading 2x2 block: d = 1, 3 with e = 1 gives 1 - 1/(1 + 1.414) =
      // 0.586, its eigenvalue nearer d(l). Matching the sign of r to g keeps the divisor at least
      // 1 in magnitude.
      g = d(m) - d(l) + e(l) / (g + (g >= 0.0 ? r : -r));
      double s = 1.0, c = 1.0, p = 0.0;
      for (int i = m - 1; i >= l; --i) {
        double f = s * e(i);
        double b = c * e(i);
        if (std::fabs(g) > std::fabs(f)) {
          s = f / g;
          r = std::sqrt(s * s + 1.0);
          e(i + 1) = g * r;
          c = 1.0 / r;
          s *= c;
        } else {
          c = g / f;
          r = std::sqrt(c * c + 1.0);
          e(i + 1) = f * r;
          s = 1.0 / r;
          c *= s;
        }
        g = d(i + 1) - p;
        r = (d(i) - g) * s + 2.0 * c * b;
        p = s * r;
        d(i + 1) = g + p;
        g = c * r - b;
        // Each rotation is also applied to columns i and i+1 of z, which turns the incoming
        // transformation into eigenvectors.
        for (int k = 1; k <= n; ++k) {
          f = z(k, i + 1);
          z(k, i + 1) = s * z(k, i) + c * f;
          z(k, i) = c * z(k, i) - s * f;
        }
      }
      d(l) -= p;
      e(l) = g;
      // The first rotation of the sweep wrote into e(m), so the block's end is cleared again.
      e(m) = 0.0;
    }
  }
  // Decreasing absolute value by selection; only a strictly larger |d| replaces the candidate.
  for (int i = 1; i < n; ++i) {
    int k = i;
    for (int j = i + 1; j <= n; ++j) {
      if (std::fabs(d(j)) > std::fabs(d(k))) k = j;
    }
    if (k == i) continue;
    std::swap(d(i), d(k));
    // Columns move with their eigenvalues to keep the pairs matched; d = (1, -3, 3) ends as (-3,
    // 3, 1).
    for (int r = 1; r <= n; ++r) std::swap(z(r, i), z(r, k));
  }
}

}  // namespace pelmo
