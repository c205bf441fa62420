// Crout's LU decomposition with implicit pivoting, forward and back substitution, iterative
// improvement and the Pade approximant of Numerical Recipes, in double precision.
#include "num/lu.hpp"

#include <cmath>
#include <utility>
#include <vector>

#include "sys/units.hpp"

namespace pelmo {

namespace {

constexpr double tiny_pivot = 1e-40;

}  // namespace

void ludcmp(std::span<double> a, int n, int np, std::span<int> indx, double& d) {
  auto at = [&](int i, int j) -> double& { return a[(j - 1) * np + (i - 1)]; };
  std::vector<double> scale(n + 1);
  d = 1.0;
  for (int i = 1; i <= n; ++i) {
    double largest = 0.0;
    for (int j = 1; j <= n; ++j) largest = std::max(largest, std::fabs(at(i, j)));
    if (largest == 0.0) write_line(console_output_unit, " LUDCMP ---E- Singular matrix.");
    scale[i] = 1.0 / largest;  // infinite for a zero row
  }
  for (int j = 1; j <= n; ++j) {
    for (int i = 1; i < j; ++i) {
      double sum = at(i, j);
      for (int k = 1; k < i; ++k) sum -= at(i, k) * at(k, j);
      at(i, j) = sum;
    }
    // The pivot row starts as the diagonal: with an infinite scale the figure of merit may be
    // NaN, and the published loop then left the pivot row undefined.
    int imax = j;
    double best = 0.0;
    for (int i = j; i <= n; ++i) {
      double sum = at(i, j);
      for (int k = 1; k < j; ++k) sum -= at(i, k) * at(k, j);
      at(i, j) = sum;
      double merit = scale[i] * std::fabs(sum);
      if (merit >= best) {
        imax = i;
        best = merit;
      }
    }
    if (j != imax) {
      for (int k = 1; k <= n; ++k) std::swap(at(imax, k), at(j, k));
      d = -d;
      scale[imax] = scale[j];
    }
    indx[j - 1] = imax - 1;
    if (at(j, j) == 0.0) at(j, j) = tiny_pivot;
    if (j != n) {
      double inverse = 1.0 / at(j, j);
      for (int i = j + 1; i <= n; ++i) at(i, j) *= inverse;
    }
  }
}

void lubksb(std::span<const double> a, int n, int np, std::span<const int> indx,
            std::span<double> b) {
  auto at = [&](int i, int j) { return a[(j - 1) * np + (i - 1)]; };
  int first = 0;  // first non-zero element of the permuted right-hand side (1-based)
  for (int i = 1; i <= n; ++i) {
    int ll = indx[i - 1] + 1;
    double sum = b[ll - 1];
    b[ll - 1] = b[i - 1];
    if (first != 0) {
      for (int j = first; j < i; ++j) sum -= at(i, j) * b[j - 1];
    } else if (sum != 0.0) {
      first = i;
    }
    b[i - 1] = sum;
  }
  for (int i = n; i >= 1; --i) {
    double sum = b[i - 1];
    for (int j = i + 1; j <= n; ++j) sum -= at(i, j) * b[j - 1];
    b[i - 1] = sum / at(i, i);
  }
}

void mprove(std::span<const double> a, std::span<const double> alud, int n, int np,
            std::span<const int> indx, std::span<const double> b, std::span<double> x) {
  // The residual of any size (the published routine kept a local array of 500).
  std::vector<double> r(n);
  for (int i = 0; i < n; ++i) {
    double sdp = -b[i];
    for (int j = 0; j < n; ++j) sdp += a[j * np + i] * x[j];
    r[i] = sdp;
  }
  lubksb(alud, n, np, indx, r);
  for (int i = 0; i < n; ++i) x[i] -= r[i];
}

void pade(std::span<double> cof, int n, double& resid) {
  // Work arrays sized to the problem (the published routine had 61 x 61 and no check).
  const int np = n;
  std::vector<double> q(n * n), qlu(n * n), x(n), y(n), z(n);
  std::vector<int> indx(n);
  for (int j = 1; j <= n; ++j) {
    y[j - 1] = x[j - 1] = cof[n + j];
    for (int k = 1; k <= n; ++k) {
      q[(k - 1) * np + (j - 1)] = qlu[(k - 1) * np + (j - 1)] = cof[j - k + n];
    }
  }
  double d;
  ludcmp(qlu, n, np, indx, d);
  lubksb(qlu, n, np, indx, x);
  double rr = 1e60;
  for (;;) {
    z = x;
    mprove(q, qlu, n, np, indx, y, x);
    double change = 0.0;
    for (int j = 0; j < n; ++j) change += (z[j] - x[j]) * (z[j] - x[j]);
    if (!(change < rr)) {
      rr = change;
      break;
    }
    rr = change;
  }
  resid = std::sqrt(rr);
  for (int k = 1; k <= n; ++k) {
    double sum = cof[k];
    for (int j = 1; j <= k; ++j) sum -= z[j - 1] * cof[k - j];
    y[k - 1] = sum;
  }
  for (int j = 1; j <= n; ++j) {
    cof[j] = y[j - 1];
    cof[j + n] = -z[j - 1];
  }
}

}  // namespace pelmo
