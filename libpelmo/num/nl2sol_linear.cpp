// Vector, packed-triangle and QR routines of the NL2SOL package. Packed matrices are lower
// triangles by rows; an upper triangle R by columns occupies the same positions as R^T.
#include "num/nl2sol_linear.hpp"

#include <algorithm>
#include <cmath>

#include "num/nl2sol_control.hpp"  // for rmdcon

namespace pelmo::detail {

// Works on plain arrays the caller owns, with 1-based matrix indices that packed() turns into
// positions. A Jacobian goes first through qrfact; qapply then turns a residual vector by the
// stored reflections, and qr_to_packed hands R over as R^T, the lower-triangle form the triangular
// solvers and the singular value estimate take. The secant update of S rests on the symmetric
// product and first sizes S, then corrects it. Only the number generator in lsvmin keeps state
// between calls.
double dotprd(int p, const double* x, const double* y) {
  double sum = 0.0;
  for (int i = 0; i < p; ++i) sum += x[i] * y[i];
  return sum;
}

double v2norm(int p, const double* x) {
  double largest = 0.0;
  for (int i = 0; i < p; ++i) largest = std::max(largest, std::abs(x[i]));
  // An all-zero vector, or p = 0, leaves here, before the division by largest.
  if (largest == 0.0) return 0.0;
  double sum = 0.0;
  for (int i = 0; i < p; ++i) {
    const double u = x[i] / largest;
    sum += u * u;
  }
  return largest * std::sqrt(sum);
}

double reldst(int p, const double* d, const double* x, const double* x0) {
  double change = 0.0, size = 0.0;
  for (int i = 0; i < p; ++i) {
    change = std::max(change, std::abs(d[i] * (x[i] - x0[i])));
    size = std::max(size, d[i] * (std::abs(x[i]) + std::abs(x0[i])));
  }
  return size > 0.0 ? change / size : 0.0;
}

void vaxpy(int p, double* w, double a, const double* x, const double* y) {
  for (int i = 0; i < p; ++i) w[i] = a * x[i] + y[i];
}

void vcopy(int p, double* y, const double* x) { std::copy(x, x + p, y); }

void vscopy(int p, double* y, double s) { std::fill(y, y + p, s); }

int lsqrt(int n, double* l, const double* a) {
  for (int i = 1; i <= n; ++i) {
    for (int j = 1; j <= i; ++j) {
      // Row i uses only finished rows above it and its own earlier entries, and each a entry is
      // read before its l position is written, which is what lets l and a share storage.
      double sum = a[packed(i, j)];
      for (int k = 1; k < j; ++k) sum -= l[packed(i, k)] * l[packed(j, k)];
      if (j < i) {
        l[packed(i, j)] = sum / l[packed(j, j)];
      } else {
        // The negated test also stops on a NaN pivot; rows 1 to i-1 of l are already overwritten
        // by then.
        if (!(sum > 0.0)) return i;
        l[packed(i, i)] = std::sqrt(sum);
      }
    }
  }
  return 0;
}

void livmul(int n, double* x, const double* l, const double* y) {
  for (int i = 1; i <= n; ++i) {
    double sum = y[i - 1];
    for (int k = 1; k < i; ++k) sum -= l[packed(i, k)] * x[k - 1];
    x[i - 1] = sum / l[packed(i, i)];
  }
}

void litvmu(int n, double* x, const double* l, const double* y) {
  // Runs from the last row up, reading column i of L as row i of L^T, so x(k) for k > i is final
  // when it is used.
  for (int i = n; i >= 1; --i) {
    double sum = y[i - 1];
    for (int k = i + 1; k <= n; ++k) sum -= l[packed(k, i)] * x[k - 1];
    x[i - 1] = sum / l[packed(i, i)];
  }
}

double lsvmin(int p, const double* l, double* x, double* y) {
  // The package's pseudo-random magnitudes: IX = 3432·IX mod 9973 from 2, kept between calls
  // (restarted at 2 when it reaches a multiple of 9973), so successive estimates differ.
  static int ix = 2;
  for (int i = 1; i <= p; ++i) {
    x[i - 1] = 0.0;
    if (l[packed(i, i)] == 0.0) return 0.0;
  }
  if (ix % 9973 == 0) ix = 2;
  // Solve L^T x = b from the last row up; b_j has a random magnitude in (0.5, 1) and the sign
  // that makes the partial sums of the rows above grow. x(i), i < j, holds row i's partial sum.
  for (int j = p; j >= 1; --j) {
    ix = (3432 * ix) % 9973;
    // The first call starts with ix = 3432*2 = 6864, giving b = 0.5*(1 + 6864/9973), about 0.844.
    const double b = 0.5 * (1.0 + static_cast<double>(ix) / 9973.0);
    double x_plus = b - x[j - 1];
    double x_minus = -b - x[j - 1];
    double s_plus = std::abs(x_plus);
    double s_minus = std::abs(x_minus);
    x_plus /= l[packed(j, j)];
    x_minus /= l[packed(j, j)];
    for (int i = 1; i < j; ++i) {
      s_plus += std::abs(x[i - 1] + l[packed(j, i)] * x_plus);
      s_minus += std::abs(x[i - 1] + l[packed(j, i)] * x_minus);
    }
    if (s_minus > s_plus) x_plus = x_minus;
    x[j - 1] = x_plus;
    for (int i = 1; i < j; ++i) x[i - 1] += l[packed(j, i)] * x_plus;
  }
  const double t = 1.0 / v2norm(p, x);
  for (int i = 0; i < p; ++i) x[i] *= t;
  // Solve L y = x; the estimate is 1 / ||y||.
  for (int j = 1; j <= p; ++j) {
    double sum = 0.0;
    for (int i = 1; i < j; ++i) sum += l[packed(j, i)] * y[i - 1];
    y[j - 1] = (x[j - 1] - sum) / l[packed(j, j)];
  }
  return 1.0 / v2norm(p, y);
}

void slvmul(int p, double* y, const double* s, const double* x) {
  for (int i = 1; i <= p; ++i) {
    double sum = 0.0;
    for (int k = 1; k <= i; ++k) sum += s[packed(i, k)] * x[k - 1];
    // Only the lower triangle is stored, so the entries right of the diagonal are read from column
    // i. x is read in full for each row, so y must not overlap it.
    for (int k = i + 1; k <= p; ++k) sum += s[packed(k, i)] * x[k - 1];
    y[i - 1] = sum;
  }
}

void slupdt(int p, double* s, double cosmin, const double* step, const double* y,
            const double* ysharp, double* work) {
  double* s_step = work;
  double* w = work + p;
  slvmul(p, s_step, s, step);
  // Sizing: shrink S when it overstates the curvature that ysharp shows along the step.
  const double sts = dotprd(p, step, s_step);
  if (sts != 0.0) {
    // With step.ysharp = 1 and sts = 4, S shrinks to a quarter; with step.ysharp = 8 the factor is
    // capped at 1, so S never grows here. s_step is scaled along with S to remain S times step.
    const double size = std::min(1.0, std::abs(dotprd(p, step, ysharp) / sts));
    for (int k = 0; k < p * (p + 1) / 2; ++k) s[k] *= size;
    for (int i = 0; i < p; ++i) s_step[i] *= size;
  }
  const double ys = dotprd(p, y, step);
  // This return keeps the sizing already done. It also catches ys <= 0, so the divisions by ys
  // below have a positive divisor.
  if (ys <= cosmin * v2norm(p, y) * v2norm(p, step)) return;
  for (int i = 0; i < p; ++i) w[i] = ysharp[i] - s_step[i];
  const double ws = dotprd(p, w, step) / (ys * ys);
  // The rank-two correction makes the new S satisfy S step = ysharp: the w term adds the missing
  // ysharp - s_step, and the ws term cancels the surplus along y.
  for (int i = 1; i <= p; ++i)
    for (int k = 1; k <= i; ++k)
      s[packed(i, k)] += (w[i - 1] * y[k - 1] + y[i - 1] * w[k - 1]) / ys -
                         ws * y[i - 1] * y[k - 1];
}

void qrfact(int n, int p, double* j, double* rd, int* pivot, double* work) {
  auto J = [j, n](int row, int col) -> double& { return j[(row - 1) + (col - 1) * n]; };
  double* norms = work;
  double* first_norms = work + p;
  const double eps = rmdcon(3);
  for (int c = 1; c <= p; ++c) {
    norms[c - 1] = v2norm(n, &J(1, c));
    first_norms[c - 1] = norms[c - 1];
    pivot[c - 1] = c;
  }
  for (int c = 1; c <= p; ++c) {
    int best = c;
    for (int k = c + 1; k <= p; ++k)
      if (norms[k - 1] > norms[best - 1]) best = k;
    if (best != c) {
      for (int i = 1; i <= n; ++i) std::swap(J(i, c), J(i, best));
      std::swap(norms[c - 1], norms[best - 1]);
      std::swap(first_norms[c - 1], first_norms[best - 1]);
      std::swap(pivot[c - 1], pivot[best - 1]);
    }
    double norm = v2norm(n - c + 1, &J(c, c));
    // A zero column stores no reflection: its diagonal entry stays 0, which qapply takes as the
    // sign to skip it.
    if (norm == 0.0) {
      rd[c - 1] = 0.0;
      continue;
    }
    // Giving norm the sign of the diagonal makes the scaled head at least 0, so adding 1 cannot
    // cancel. For the column (3, 4), norm is 5, the stored vector is (1.6, 0.8) and rd becomes -5.
    if (J(c, c) < 0.0) norm = -norm;
    for (int i = c; i <= n; ++i) J(i, c) /= norm;
    J(c, c) += 1.0;
    for (int k = c + 1; k <= p; ++k) {
      double sum = 0.0;
      for (int i = c; i <= n; ++i) sum += J(i, c) * J(i, k);
      const double t = sum / J(c, c);
      for (int i = c; i <= n; ++i) J(i, k) -= t * J(i, c);
      if (norms[k - 1] != 0.0) {
        const double ratio = J(c, k) / norms[k - 1];
        // Takes row c out of the remaining length without a new pass: length 5 with J(c, k) = 3
        // gives 5*sqrt(1 - 0.36) = 4.
        norms[k - 1] *= std::sqrt(std::max(0.0, 1.0 - ratio * ratio));
        const double kept = norms[k - 1] / first_norms[k - 1];
        // Once the length has shrunk this far since it was last computed in full, rounding
        // dominates the shortcut, so it is measured afresh from the rows below c.
        if (0.05 * kept * kept <= eps) {
          norms[k - 1] = v2norm(n - c, &J(c + 1, k));
          first_norms[k - 1] = norms[k - 1];
        }
      }
    }
    rd[c - 1] = -norm;
  }
}

void qapply(int n, int p, const double* j, double* r) {
  for (int c = 1; c <= p; ++c) {
    const double* v = j + (c - 1) * n;
    if (v[c - 1] == 0.0) continue;
    double sum = 0.0;
    for (int i = c; i <= n; ++i) sum += v[i - 1] * r[i - 1];
    // The stored vector has squared length 2*v(c), so dividing by v(c) gives the full reflection
    // factor.
    const double t = -sum / v[c - 1];
    for (int i = c; i <= n; ++i) r[i - 1] += t * v[i - 1];
  }
}

void qr_to_packed(int n, int p, const double* j, const double* rd, double* l) {
  for (int k = 1; k <= p; ++k) {
    for (int i = 1; i < k; ++i) l[packed(k, i)] = j[(i - 1) + (k - 1) * n];
    // The diagonal must come from rd, since j holds the head of the reflection there.
    l[packed(k, k)] = rd[k - 1];
  }
}

}  // namespace pelmo::detail
