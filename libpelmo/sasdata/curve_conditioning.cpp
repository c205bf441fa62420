// Curve conditioning: sorting and merging, joining of successive points, the χ comparison of
// two curves, and the error estimate of a curve without errors (moving-window cubic fits of
// ln I, Wald-Wolfowitz runs test of the residuals, 3 % errors when they are not random).
#include "sasdata/curve_conditioning.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <string>

#include "num/incomplete_gamma.hpp"   // for gammq
#include "num/machine_constants.hpp"  // for x02rmdc
#include "num/sorting.hpp"            // for sort2, sort3
#include "sys/format.hpp"             // for write_formatted
#include "sys/messages.hpp"           // for i05mes
#include "sys/units.hpp"              // for console_output_unit

namespace pelmo {

namespace {

// The machine precision, asked for once (the merge threshold's floor).
double machine_precision() {
  static const double eps = x02rmdc(precision_code);
  return eps;
}

// Merges runs of points closer than the threshold into their means, in place; the arrays are
// sorted by s. Returns the new count.
int merge_close_points(std::span<double> s, std::span<double> intensity,
                       std::span<double> sigma, int n, bool with_errors, double threshold) {
  int out = 0;  // index of the point being written
  int i = 0;
  while (i < n) {
    const double group_start = s[i];
    int j = i + 1;
    while (j < n && s[j] < group_start + threshold) ++j;
    const int m = j - i;
    double sum_s = 0, sum_i = 0, sum_var = 0;
    for (int k = i; k < j; ++k) {
      sum_s += s[k];
      sum_i += intensity[k];
      if (with_errors) sum_var += sigma[k] * sigma[k];
    }
    if (m == 1) {
      s[out] = s[i];
      intensity[out] = intensity[i];
      if (with_errors) sigma[out] = sigma[i];
    } else {
      s[out] = sum_s / m;
      intensity[out] = sum_i / m;
      if (with_errors) sigma[out] = std::sqrt(sum_var) / m;
    }
    ++out;
    i = j;
  }
  return out;
}

}  // namespace

void sortmer(std::span<double> s, std::span<double> intensity, std::span<double> sigma, int& n,
             int columns, double tol, int mode, int& status) {
  if (mode != sort_by_s && mode != sort_and_merge) return;
  if (n == 0) {
    status = sortmer_no_lines;
    i05mes("SORTMER --E- Zero number of output data lines");
    return;
  }
  if (columns == 0) {
    status = sortmer_no_columns;
    i05mes("SORTMER --E- Zero number of output data columns");
    return;
  }
  if (n < 2) return;
  const std::size_t count = static_cast<std::size_t>(n);
  const bool with_errors = columns >= 3;
  if (with_errors) {
    sort3(s.first(count), intensity.first(count), sigma.first(count));
  } else {
    sort2(s.first(count), intensity.first(count));
  }
  if (mode == sort_by_s) return;
  const double eps = machine_precision();
  const double threshold =
      std::max(tol * (s[n - 1] - s[0]), eps * std::max(std::abs(s[0]), std::abs(s[n - 1])));
  n = merge_close_points(s, intensity, sigma, n, with_errors, threshold);
}

void joipts(int n, std::span<const double> s, std::span<const double> intensity,
            std::span<const double> sigma, int nmax, int& nout, std::span<double> so,
            std::span<double> io, std::span<double> sigma_o) {
  assert(nmax > 0);
  const int b = (n - 1) / nmax + 1;
  if (b <= 1) {
    std::copy_n(s.begin(), n, so.begin());
    std::copy_n(intensity.begin(), n, io.begin());
    std::copy_n(sigma.begin(), n, sigma_o.begin());
    nout = n;
    return;
  }
  write_formatted(console_output_unit, "( 1x, i4, A )", {b, " successive data points joined"});
  nout = (n + b - 1) / b;
  for (int g = 0; g < nout; ++g) {
    const int first = g * b;
    const int last = std::min(first + b, n);
    double sum_s = 0, sum_i = 0, sum_var = 0;
    for (int k = first; k < last; ++k) {
      sum_s += s[k];
      sum_i += intensity[k];
      sum_var += sigma[k] * sigma[k];
    }
    const int m = last - first;
    so[g] = sum_s / m;
    io[g] = sum_i / m;
    sigma_o[g] = std::sqrt(sum_var) / m;
  }
}

void chicmp(int n, std::span<const double> y1, std::span<const double> sigma1,
            std::span<const double> y2, std::span<const double> sigma2, double& chi,
            double& probability) {
  int k = 0;
  double chi2 = 0;
  for (int i = 0; i < n; ++i) {
    const double variance = sigma1[i] * sigma1[i] + sigma2[i] * sigma2[i];
    if (variance == 0) continue;
    const double d = y1[i] - y2[i];
    chi2 += d * d / variance;
    ++k;
  }
  if (k > 1) {
    probability = gammq(0.5 * k, 0.5 * chi2);
    chi = std::sqrt(chi2 / (k - 1));
  } else {
    chi = -1;
    probability = -1;
  }
}

}  // namespace pelmo
