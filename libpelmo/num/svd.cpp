// The Golub-Reinsch singular value decomposition in the arrangement of the published procedure
// svd (Golub and Reinsch 1970), with this library's choices: Householder vectors scaled by the
// largest element, an absolute tolerance eps * max(|w| + |rv1|) for splitting and
// cancellation, max(10 n, 30) sweeps per value, and a selection sort into decreasing order.
#include "num/svd.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "num/machine_constants.hpp"
#include "num/numeric_messages.hpp"

namespace pelmo {

namespace {

// |a| with the sign of b (Fortran SIGN: +|a| for b = 0).
double with_sign(double a, double b) { return b >= 0.0 ? std::fabs(a) : -std::fabs(a); }

constexpr const char* second_line = "             Computation is impossible.";

}  // namespace

void f05svd(std::span<double> a_data, std::span<double> w_data, std::span<double> v_data,
            std::span<double> rv1_data, int lda, int ldv, int m, int n, int wantu, int wantv,
            int& ifail) {
  static const double eps = x02rmdc(precision_code);
  if (m < 1 || n < 1 || lda < m || ldv < n) {
    detail::print_message_lines({"F05SVD ---E- Wrong matrix dimensions.", second_line});
    ifail = -1;
    return;
  }
  ifail = 0;
  // 1-based views as the published procedure counts.
  auto a = [&](int i, int j) -> double& { return a_data[(j - 1) * lda + (i - 1)]; };
  auto v = [&](int i, int j) -> double& { return v_data[(j - 1) * ldv + (i - 1)]; };
  auto w = [&](int i) -> double& { return w_data[i - 1]; };
  auto rv1 = [&](int i) -> double& { return rv1_data[i - 1]; };

  // Householder reduction to bidiagonal form.
  double g = 0.0, scale = 0.0, x = 0.0;
  int l = 1;
  for (int i = 1; i <= n; ++i) {
    l = i + 1;
    rv1(i) = scale * g;
    g = scale = 0.0;
    double s = 0.0;
    if (i <= m) {
      for (int k = i; k <= m; ++k) scale = std::max(scale, std::fabs(a(k, i)));
      if (scale != 0.0) {
        for (int k = i; k <= m; ++k) {
          a(k, i) /= scale;
          s += a(k, i) * a(k, i);
        }
        double f = a(i, i);
        g = -with_sign(std::sqrt(s), f);
        double h = f * g - s;
        a(i, i) = f - g;
        for (int j = l; j <= n; ++j) {
          double sum = 0.0;
          for (int k = i; k <= m; ++k) sum += a(k, i) * a(k, j);
          double factor = sum / h;
          for (int k = i; k <= m; ++k) a(k, j) += factor * a(k, i);
        }
        for (int k = i; k <= m; ++k) a(k, i) *= scale;
      }
    }
    w(i) = scale * g;
    g = s = scale = 0.0;
    if (i <= m && i != n) {
      for (int k = l; k <= n; ++k) scale = std::max(scale, std::fabs(a(i, k)));
      if (scale != 0.0) {
        for (int k = l; k <= n; ++k) {
          a(i, k) /= scale;
          s += a(i, k) * a(i, k);
        }
        double f = a(i, l);
        g = -with_sign(std::sqrt(s), f);
        double h = f * g - s;
        a(i, l) = f - g;
        for (int k = l; k <= n; ++k) rv1(k) = a(i, k) / h;
        for (int j = l; j <= m; ++j) {
          double sum = 0.0;
          for (int k = l; k <= n; ++k) sum += a(j, k) * a(i, k);
          for (int k = l; k <= n; ++k) a(j, k) += sum * rv1(k);
        }
        for (int k = l; k <= n; ++k) a(i, k) *= scale;
      }
    }
    x = std::max(x, std::fabs(w(i)) + std::fabs(rv1(i)));
  }
  const double tol = eps * x;

  // Right-hand transformations.
  if (wantv != 0) {
    for (int i = n; i >= 1; --i) {
      if (i < n) {
        if (g != 0.0) {
          // Two divisions, to avoid an underflow of a(i, j) * a(i, l).
          for (int j = l; j <= n; ++j) v(j, i) = (a(i, j) / a(i, l)) / g;
          for (int j = l; j <= n; ++j) {
            double sum = 0.0;
            for (int k = l; k <= n; ++k) sum += a(i, k) * v(k, j);
            for (int k = l; k <= n; ++k) v(k, j) += sum * v(k, i);
          }
        }
        for (int j = l; j <= n; ++j) v(i, j) = v(j, i) = 0.0;
      }
      v(i, i) = 1.0;
      g = rv1(i);
      l = i;
    }
  }

  // Left-hand transformations over the first min(m, n) columns.
  if (wantu != 0) {
    for (int i = std::min(m, n); i >= 1; --i) {
      l = i + 1;
      g = w(i);
      for (int j = l; j <= n; ++j) a(i, j) = 0.0;
      if (g != 0.0) {
        g = 1.0 / g;
        for (int j = l; j <= n; ++j) {
          double sum = 0.0;
          for (int k = l; k <= m; ++k) sum += a(k, i) * a(k, j);
          double factor = (sum / a(i, i)) * g;
          for (int k = i; k <= m; ++k) a(k, j) += factor * a(k, i);
        }
        for (int j = i; j <= m; ++j) a(j, i) *= g;
      } else {
        for (int j = i; j <= m; ++j) a(j, i) = 0.0;
      }
      a(i, i) += 1.0;
    }
  }

  // Diagonalisation of the bidiagonal form.
  const int max_sweeps = std::max(10 * n, 30);
  for (int k = n; k >= 1; --k) {
    int sweeps = 0;
    for (;;) {
      bool cancel = true;
      int nm = 0;
      // An exact zero splits as well: with a zero matrix the tolerance is 0 and the strict
      // test alone would run past w(1) (rv1(1) is always 0).
      for (l = k; l >= 1; --l) {
        nm = l - 1;
        if (std::fabs(rv1(l)) < tol || rv1(l) == 0.0) {
          cancel = false;
          break;
        }
        if (std::fabs(w(nm)) < tol || w(nm) == 0.0) break;
      }
      if (cancel) {
        double c = 0.0, s = 1.0;
        for (int i = l; i <= k; ++i) {
          double f = s * rv1(i);
          rv1(i) = c * rv1(i);
          if (std::fabs(f) < tol) break;
          g = w(i);
          double h = std::sqrt(f * f + g * g);
          w(i) = h;
          h = 1.0 / h;
          c = g * h;
          s = -f * h;
          if (wantu != 0) {
            for (int j = 1; j <= m; ++j) {
              double y = a(j, nm), z = a(j, i);
              a(j, nm) = y * c + z * s;
              a(j, i) = -y * s + z * c;
            }
          }
        }
      }
      double z = w(k);
      if (l == k) {
        if (z < 0.0) {
          w(k) = -z;
          if (wantv != 0) {
            for (int j = 1; j <= n; ++j) v(j, k) = -v(j, k);
          }
        }
        break;
      }
      if (sweeps == max_sweeps) {
        detail::print_message_lines(
            {"F05SVD ---E- Convergence failure in QR bidiagonal routine!", second_line});
        ifail = k + 1;
        return;
      }
      ++sweeps;
      // Shift from the trailing 2 x 2 minor.
      double xx = w(l);
      nm = k - 1;
      double y = w(nm);
      g = rv1(nm);
      double h = rv1(k);
      double f = ((y - z) * (y + z) + (g - h) * (g + h)) / (2.0 * h * y);
      g = std::sqrt(f * f + 1.0);
      f = ((xx - z) * (xx + z) + h * (y / (f + with_sign(g, f)) - h)) / xx;
      // One QR sweep; a rotation of norm exactly 0 keeps the previous cosine and sine.
      double c = 1.0, s = 1.0;
      for (int j = l; j <= nm; ++j) {
        int i = j + 1;
        g = rv1(i);
        y = w(i);
        h = s * g;
        g = c * g;
        z = std::sqrt(f * f + h * h);
        rv1(j) = z;
        if (z != 0.0) {
          c = f / z;
          s = h / z;
        }
        f = xx * c + g * s;
        g = -xx * s + g * c;
        h = y * s;
        y *= c;
        if (wantv != 0) {
          for (int jj = 1; jj <= n; ++jj) {
            double vx = v(jj, j), vz = v(jj, i);
            v(jj, j) = vx * c + vz * s;
            v(jj, i) = -vx * s + vz * c;
          }
        }
        z = std::sqrt(f * f + h * h);
        w(j) = z;
        if (z != 0.0) {
          c = f / z;
          s = h / z;
        }
        f = c * g + s * y;
        xx = -s * g + c * y;
        if (wantu != 0) {
          for (int jj = 1; jj <= m; ++jj) {
            double ay = a(jj, j), az = a(jj, i);
            a(jj, j) = ay * c + az * s;
            a(jj, i) = -ay * s + az * c;
          }
        }
      }
      rv1(l) = 0.0;
      rv1(k) = f;
      w(k) = xx;
    }
  }

  // Decreasing order by selection; ties keep the first value found.
  if (std::is_sorted(w_data.begin(), w_data.begin() + n, std::greater<double>())) return;
  for (int i = 1; i < n; ++i) {
    int largest = i;
    for (int j = i + 1; j <= n; ++j) {
      if (w(j) > w(largest)) largest = j;
    }
    if (largest == i) continue;
    std::swap(w(i), w(largest));
    if (wantu != 0) {
      for (int r = 1; r <= m; ++r) std::swap(a(r, i), a(r, largest));
    }
    if (wantv != 0) {
      for (int r = 1; r <= n; ++r) std::swap(v(r, i), v(r, largest));
    }
  }
}

}  // namespace pelmo
