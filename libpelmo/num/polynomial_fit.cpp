// POLCOE of Numerical Recipes (the master polynomial and synthetic division of each Lagrange
// term) and the suite's sliding-window cubic: normal equations in powers of x, inverted in
// packed form by trsinv.
#include "num/polynomial_fit.hpp"

#include <array>
#include <cmath>

#include "num/packed.hpp"
#include "sys/failure.hpp"

namespace pelmo {

void polcoe(std::span<const double> x, std::span<const double> y, int n, std::span<double> cof) {
  // Beyond the work array the published routine wrote past its end; refused here.
  if (n > max_polcoe_points) fail(" POLCOE -E- # points exceeds 15");
  if (n < 1) return;
  std::array<double, max_polcoe_points> s{};
  for (int i = 0; i < n; ++i) cof[i] = 0.0;
  // 1-based master polynomial coefficients s(1..n): prod (x - x(j)) = x^n + sum s(k) x^(k-1).
  auto sv = [&](int k) -> double& { return s[k - 1]; };
  sv(n) = -x[0];
  for (int i = 2; i <= n; ++i) {
    for (int j = n + 1 - i; j <= n - 1; ++j) sv(j) -= x[i - 1] * sv(j + 1);
    sv(n) -= x[i - 1];
  }
  for (int j = 1; j <= n; ++j) {
    const double xj = x[j - 1];
    double phi = n;
    for (int k = n - 1; k >= 1; --k) phi = k * sv(k + 1) + xj * phi;
    const double ff = y[j - 1] / phi;
    double b = 1.0;
    for (int k = n; k >= 1; --k) {
      cof[k - 1] += b * ff;
      b = sv(k) + xj * b;
    }
  }
}

void seriescoef(int m, int k, std::span<const double> x, std::span<const double> y,
                std::span<const double> sig, std::span<double> coef, std::span<double> cov) {
  double normal[4][4] = {};
  double rhs[4] = {};
  for (int i = k - m; i <= k + m; ++i) {
    const double wt = 1.0 / (sig[i] * sig[i]);
    const double xi = x[i - k + m];
    double powers[7];  // xi^0 .. xi^6
    powers[0] = 1.0;
    for (int p = 1; p < 7; ++p) powers[p] = powers[p - 1] * xi;
    for (int r = 0; r < 4; ++r) {
      // 1-based (r, s) holds x^(8 - r - s): here 0-based x^(6 - r - s).
      for (int c = 0; c < 4; ++c) normal[r][c] += wt * powers[6 - r - c];
      rhs[r] += wt * y[i] * powers[3 - r];
    }
  }
  std::array<double, 10> packed_matrix;
  for (int r = 1; r <= 4; ++r) {
    for (int c = 1; c <= r; ++c) packed_matrix[indxij(r, c) - 1] = normal[r - 1][c - 1];
  }
  trsinv(packed_matrix, packed_matrix, 4);
  for (int r = 1; r <= 4; ++r) {
    for (int c = 1; c <= 4; ++c) {
      const int position = r >= c ? indxij(r, c) : indxij(c, r);
      cov[(c - 1) * 4 + (r - 1)] = packed_matrix[position - 1];
    }
  }
  for (int r = 0; r < 4; ++r) {
    double sum = 0.0;
    for (int c = 0; c < 4; ++c) sum += cov[c * 4 + r] * rhs[c];
    coef[r] = sum;
  }
}

double polyval(double x, std::span<const double> coef) {
  return ((coef[0] * x + coef[1]) * x + coef[2]) * x + coef[3];
}

double dispers(double x, std::span<const double> cov) {
  const double v[4] = {x * x * x, x * x, x, 1.0};
  auto at = [&](int r, int c) { return cov[c * 4 + r]; };
  double sum = 0.0;
  for (int r = 0; r < 4; ++r) sum += v[r] * v[r] * at(r, r);
  for (int r = 0; r < 4; ++r) {
    for (int c = r + 1; c < 4; ++c) sum += 2.0 * v[r] * v[c] * at(r, c);
  }
  return std::sqrt(sum);
}

}  // namespace pelmo
