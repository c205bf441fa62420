// Tikhonov solution by bidiagonalisation. With S = RᵀR the stabiliser and Ã = A_w R⁻¹ = Q B Pᵀ,
// the normal equations (h_y A_wᵀA_w + α h_x S) p = h_y A_wᵀu become (BᵀB + α h_x/h_y) w = Bᵀ Qᵀu
// with p = R⁻¹ P w. Q is kept as the reflections of a QR of Ã followed by those that reduce its
// triangle to B, which costs about half a direct bidiagonalisation of the tall matrix.
#include "regularised_solver.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "householder_qr.hpp"  // for householder_qr, make_reflection
#include "num/svd.hpp"     // for f05svd
#include "sys/format.hpp"  // for write_formatted
#include "sys/units.hpp"   // for console_output_unit

namespace pelmo::pdis {

namespace {

constexpr double growth_cap = 1e30;  // dot products and norms stop growing here
constexpr double c_prime_cap = 1e6;
constexpr double alpha_cap = 1e25;

// Dot product that stops adding once the partial sum exceeds 1e30.
double pticr6(const double* x, const double* y, int n) {
  double sum = 0;
  for (int i = 0; i < n; ++i) {
    sum += x[i] * y[i];
    if (sum > growth_cap) break;
  }
  return sum;
}

// Applies I - τ v vᵀ (v = (1, v[1..n))) to the contiguous vector y[0..n).
void reflect_vector(const double* v, int v_stride, double tau, double* y, int n) {
  if (tau == 0) return;
  double dot = y[0];
  if (v_stride == 1) {
    dot += dot_product(v + 1, y + 1, n - 1);
  } else {
    for (int i = 1; i < n; ++i) dot += v[i * v_stride] * y[i];
  }
  dot *= tau;
  y[0] -= dot;
  for (int i = 1; i < n; ++i) y[i] -= dot * v[i * v_stride];
}

// Reduces the square n × n matrix t (column-major) to upper bidiagonal B (diagonal d,
// superdiagonal f) by reflections from the left, each kept below the diagonal of its column k,
// and from the right, each kept right of the superdiagonal in its row k. The two reflections of
// step k reach the trailing block as one rank-2 update A := A - u zᵀ - y vᵀ, with z = τ_u Aᵀu
// and y = τ_v (A - u zᵀ) v; the pass that updates a column also forms its z for the next step,
// so a step reads the block twice where reflecting from each side in turn reads it four times.
void bidiagonalise(double* t, int n, PtimrWork& work) {
  auto column = [&](int j) { return t + static_cast<std::size_t>(j) * n; };
  auto left_product = [&](int k, int j) {  // τ_u (A(k, j) + Σ_{i>k} u_i A(i, j))
    const double* u = column(k) + k;
    const double* a = column(j) + k;
    return work.left_tau[k] * (a[0] + dot_product(u + 1, a + 1, n - k - 1));
  };
  work.bidiagonal_scratch.assign(2 * static_cast<std::size_t>(n), 0.0);
  double* z = work.bidiagonal_scratch.data();
  double* y = z + n;
  work.left_tau[0] = make_reflection(column(0), n);
  for (int j = 1; j < n; ++j) z[j] = left_product(0, j);
  for (int k = 0; k < n; ++k) {
    work.d[k] = column(k)[k];
    if (k + 1 == n) break;
    // Row k after the left reflection; the right reflection maps it onto f_k e_1.
    for (int j = k + 1; j < n; ++j) column(j)[k] -= z[j];
    const int first = k + 1;
    work.right_tau[k] = make_reflection(column(first) + k, n - first, n);
    work.f[k] = column(first)[k];
    const double tau_v = work.right_tau[k];
    auto v = [&](int j) { return j == first ? 1.0 : column(j)[k]; };
    // y = τ_v (A v - u (z·v)) over the rows below row k.
    double zv = 0;
    for (int j = first; j < n; ++j) zv += z[j] * v(j);
    std::fill(y + first, y + n, 0.0);
    int j = first;
    for (; j + 4 <= n; j += 4) {  // four columns a pass: y is read and written less often
      const double *a0 = column(j), *a1 = column(j + 1), *a2 = column(j + 2), *a3 = column(j + 3);
      const double v0 = v(j), v1 = v(j + 1), v2 = v(j + 2), v3 = v(j + 3);
      for (int i = first; i < n; ++i) y[i] += (a0[i] * v0 + a1[i] * v1) + (a2[i] * v2 + a3[i] * v3);
    }
    for (; j < n; ++j) {
      const double vj = v(j);
      const double* a = column(j);
      for (int i = first; i < n; ++i) y[i] += a[i] * vj;
    }
    const double* u = column(k);  // u_i = t(i, k) below the diagonal
    for (int i = first; i < n; ++i) y[i] = tau_v * (y[i] - u[i] * zv);
    // The update, column k+1 first: it gives the next left reflection, whose products the
    // other columns take as soon as they are updated.
    double* next = column(first);
    for (int i = first; i < n; ++i) next[i] -= u[i] * z[first] + y[i];  // v_first = 1
    work.left_tau[first] = make_reflection(next + first, n - first);
    int c = first + 1;
    for (; c + 2 <= n; c += 2) {  // two columns a pass: u and y are read once for both
      double *a0 = column(c), *a1 = column(c + 1);
      const double z0 = z[c], v0 = v(c), z1 = z[c + 1], v1 = v(c + 1);
      for (int i = first; i < n; ++i) {
        a0[i] -= u[i] * z0 + y[i] * v0;
        a1[i] -= u[i] * z1 + y[i] * v1;
      }
      z[c] = left_product(first, c);
      z[c + 1] = left_product(first, c + 1);
    }
    for (; c < n; ++c) {
      double* a = column(c);
      const double zj = z[c], vj = v(c);
      for (int i = first; i < n; ++i) a[i] -= u[i] * zj + y[i] * vj;
      z[c] = left_product(first, c);
    }
  }
}

// Cholesky factor of the tridiagonal stabiliser as the upper bidiagonal R (diagonal q,
// superdiagonal e).
void ptimrs(std::span<const double> diagonal, std::span<const double> off, int nu,
            std::vector<double>& q, std::vector<double>& e) {
  q.assign(nu, 0.0);
  e.assign(nu, 0.0);
  q[0] = std::sqrt(diagonal[0]);
  for (int i = 0; i < nu; ++i) {
    if (i > 0) q[i] = std::sqrt(diagonal[i] - e[i - 1] * e[i - 1]);
    if (i + 1 < nu) e[i] = off[i] / q[i];
  }
}

// A := A·R⁻¹ column by column.
void ptimrd(std::vector<double>& a, int m, int nu, const std::vector<double>& q,
            const std::vector<double>& e) {
  for (int j = 0; j < nu; ++j) {
    double* column = a.data() + static_cast<std::size_t>(j) * m;
    if (j > 0) {
      const double* previous = column - m;
      for (int i = 0; i < m; ++i) column[i] -= e[j - 1] * previous[i];
    }
    const double inverse = 1 / q[j];
    for (int i = 0; i < m; ++i) column[i] *= inverse;
  }
}

// Householder reduction of the transformed matrix to upper bidiagonal B.
void ptimr0(PtimrWork& work) {
  const int m = work.m, nu = work.nu;
  work.qr_tau.assign(nu, 0.0);
  householder_qr(work.qr, m, nu, work.qr_tau, work.panels);
  // The triangle, then alternate reflections from the left and from the right.
  work.tri.assign(static_cast<std::size_t>(nu) * nu, 0.0);
  for (int j = 0; j < nu; ++j) {
    for (int i = 0; i <= j; ++i) {
      work.tri[static_cast<std::size_t>(j) * nu + i] = work.qr[static_cast<std::size_t>(j) * m + i];
    }
  }
  work.left_tau.assign(nu, 0.0);
  work.right_tau.assign(nu, 0.0);
  work.d.assign(nu, 0.0);
  work.f.assign(nu, 0.0);
  double* t = work.tri.data();
  bidiagonalise(t, nu, work);
  // The right reflections again, each vector contiguous, for the back-transformation.
  work.right_vectors.assign(static_cast<std::size_t>(nu) * nu, 0.0);
  for (int k = 0; k + 1 < nu; ++k) {
    double* vector = work.right_vectors.data() + static_cast<std::size_t>(k) * nu;
    for (int j = k + 1; j < nu; ++j) vector[j - k - 1] = t[static_cast<std::size_t>(j) * nu + k];
  }
}

// T = BᵀB: diagonal d_i² + f_{i-1}², off-diagonal d_i f_i.
void ptimrp(PtimrWork& work) {
  const int nu = work.nu;
  work.t_diag.assign(nu, 0.0);
  work.t_off.assign(nu, 0.0);
  for (int i = 0; i < nu; ++i) {
    work.t_diag[i] = work.d[i] * work.d[i] + (i > 0 ? work.f[i - 1] * work.f[i - 1] : 0.0);
    if (i + 1 < nu) work.t_off[i] = work.d[i] * work.f[i];
  }
}

// v = Qᵀu: the reflections of the QR, then those of the triangle.
void ptimrq(PtimrWork& work, std::span<const double> u) {
  const int m = work.m, nu = work.nu;
  work.v.assign(u.begin(), u.begin() + m);
  for (int k = 0; k < nu; ++k) {
    reflect_vector(work.qr.data() + static_cast<std::size_t>(k) * m + k, 1, work.qr_tau[k],
                   work.v.data() + k, m - k);
  }
  for (int k = 0; k < nu; ++k) {
    reflect_vector(work.tri.data() + static_cast<std::size_t>(k) * nu + k, 1, work.left_tau[k],
                   work.v.data() + k, nu - k);
  }
}

// g = Bᵀv over the first NU components.
void ptimrr(PtimrWork& work) {
  const int nu = work.nu;
  work.g.assign(nu, 0.0);
  for (int i = 0; i < nu; ++i) {
    work.g[i] = work.d[i] * work.v[i] + (i > 0 ? work.f[i - 1] * work.v[i - 1] : 0.0);
  }
}

// Solves (T + shift·I) w = g by forward elimination and back substitution.
void ptimrn(PtimrWork& work, double shift) {
  const int nu = work.nu;
  std::vector<double>& c = work.scratch;
  c.assign(nu, 0.0);
  work.w.assign(nu, 0.0);
  double pivot = work.t_diag[0] + shift;
  work.w[0] = work.g[0] / pivot;
  for (int i = 1; i < nu; ++i) {
    c[i - 1] = work.t_off[i - 1] / pivot;
    pivot = work.t_diag[i] + shift - work.t_off[i - 1] * c[i - 1];
    work.w[i] = (work.g[i] - work.t_off[i - 1] * work.w[i - 1]) / pivot;
  }
  for (int i = nu - 2; i >= 0; --i) work.w[i] -= c[i] * work.w[i + 1];
}

// h_y·|B w - v|² over the first NU components.
double ptimra(const PtimrWork& work) {
  const int nu = work.nu;
  double sum = 0;
  for (int i = 0; i < nu; ++i) {
    const double bw = work.d[i] * work.w[i] + (i + 1 < nu ? work.f[i] * work.w[i + 1] : 0.0);
    const double r = bw - work.v[i];
    sum += r * r;
  }
  return work.hy * sum;
}

// p = R⁻¹·P·w: the right reflections applied to w, then R p = P w solved backwards.
void ptimrk(PtimrWork& work, std::span<double> p) {
  const int nu = work.nu;
  std::vector<double>& z = work.scratch;
  z.assign(work.w.begin(), work.w.end());
  for (int k = nu - 2; k >= 0; --k) {
    reflect_vector(work.right_vectors.data() + static_cast<std::size_t>(k) * nu, 1,
                   work.right_tau[k], z.data() + k + 1, nu - k - 1);
  }
  p[nu - 1] = z[nu - 1] / work.q[nu - 1];
  for (int i = nu - 2; i >= 0; --i) p[i] = (z[i] - work.e[i] * p[i + 1]) / work.q[i];
}

}  // namespace

void ptimrc(int nu, double c_prime, int fmin, int fmax, std::span<double> diagonal,
            std::span<double> off_diagonal) {
  for (int i = 0; i < nu; ++i) {
    diagonal[i] = 1 + 2 * c_prime;
    if (i + 1 < nu) off_diagonal[i] = -c_prime;
  }
  if (fmin == 1) diagonal[0] = 1 + c_prime;
  if (fmax == 1) diagonal[nu - 1] = 1 + c_prime;
}

double stabiliser_weight(double rmax) { return std::min(1000 * rmax * rmax, 1e10); }

int ptimr(std::span<const double> aw, std::span<const double> u, double x1, double xn, double y1,
          double ym, int nu, int m, int fmin, int fmax, std::span<double> p, double& rho,
          double alpha, PtimrWork& work, int mode, double c, double& mu) {
  assert(nu >= 2 && m >= 2);
  const int error = m < nu ? ptimr_too_few_data : ptimr_ok;
  if (mode != ptimr_new_alpha && mode != ptimr_new_data) {
    work.m = m;
    work.nu = nu;
    work.hx = (xn - x1) / (nu - 1);
    work.hy = (ym - y1) / (m - 1);
    work.c_prime = std::min(c / (work.hx * work.hx), c_prime_cap);
    std::vector<double> diagonal(nu), off(nu);
    ptimrc(nu, work.c_prime, fmin, fmax, diagonal, off);
    ptimrs(diagonal, off, nu, work.q, work.e);
    work.qr.assign(aw.begin(), aw.begin() + static_cast<std::ptrdiff_t>(m) * nu);
    if (error == ptimr_ok) {
      ptimrd(work.qr, m, nu, work.q, work.e);
      ptimr0(work);
      ptimrp(work);
    }
  }
  if (error != ptimr_ok) {
    std::fill(p.begin(), p.begin() + nu, 0.0);
    rho = 0;
    mu = 0;
    return error;
  }
  if (mode != ptimr_new_alpha) {
    ptimrq(work, u);
    ptimrr(work);
  }
  mu = m > nu ? work.hy * pticr6(work.v.data() + nu, work.v.data() + nu, m - nu) : 0.0;
  ptimrn(work, alpha * work.hx / work.hy);
  rho = ptimra(work);
  ptimrk(work, p);
  return error;
}

namespace {

// Weights of the points [o, t] of one run.
void weight_run(std::span<const double> s, std::span<const double> sigma, int o, int t,
                std::vector<double>& w) {
  if (t <= o) {
    for (int i = o; i <= t; ++i) w[i] = 1 / sigma[i];
    return;
  }
  const double twice_mean_step = 2 * (s[t] - s[o]) / (t - o);
  for (int i = o; i <= t; ++i) {
    const double left = i > o ? s[i - 1] : s[i];
    const double right = i < t ? s[i + 1] : s[i];
    w[i] = std::sqrt((right - left) / twice_mean_step) / sigma[i];
  }
}

}  // namespace

std::vector<double> data_weights(std::span<const double> s, std::span<const double> sigma,
                                 int first, int n) {
  std::vector<double> w(n, 0.0);
  weight_run(s, sigma, 0, first - 1, w);
  if (n > first) weight_run(s, sigma, first, n - 1, w);
  return w;
}

double data_span(std::span<const double> s, int first, int n) {
  double span = s[first - 1] - s[0];
  if (n > first) span += s[n - 1] - s[first];
  return span;
}

void ptic10(std::span<const double> a, std::span<const double> intensity,
            std::span<const double> weight, int m, int nu, std::span<double> aw,
            std::span<double> u) {
  for (int j = 0; j < nu; ++j) {
    const std::size_t offset = static_cast<std::size_t>(j) * m;
    for (int i = 0; i < m; ++i) aw[offset + i] = weight[i] * a[offset + i];
  }
  for (int i = 0; i < m; ++i) u[i] = weight[i] * intensity[i];
}

double alfa1(std::span<const double> aw, int m, int nu, double dr, double c) {
  double trace = 0;
  for (int j = 0; j < nu; ++j) {
    const double* column = aw.data() + static_cast<std::size_t>(j) * m;
    trace += std::fabs(pticr6(column, column, m));  // amult: (AᵀA)_jj
  }
  return std::min(dr * dr * trace / (nu * c), alpha_cap);
}

double highest_alpha(std::span<const double> aw, int m, int nu, double dr, double c,
                     int result_unit) {
  const double amax = std::clamp(alfa1(aw, m, nu, dr, c), 1e-15, 1e30);
  write_formatted(result_unit, "(/10X,'Highest ALPHA is found to be ', E12.4/)", {amax});
  return amax;
}

double report_inconsistency(double mu, double span, int result_unit) {
  const double an1 = std::sqrt(std::fabs(mu / span));
  for (int unit : {console_output_unit, result_unit}) {
    write_formatted(unit, "('  The measure of inconsistency AN1 equals to  ', E12.4)", {an1});
  }
  if (an1 > 1) {
    for (int unit : {console_output_unit, result_unit}) {
      write_formatted(unit,
                      "(/10X,'Warning: using the chosen range in the real space '/"
                      "10X,'   it is not possible to fit the data set within the'/"
                      "10X,'   given error band. ')");
    }
  }
  return an1;
}

namespace {

// Integration weights of the points [o, t] of one run over σ².
void integration_weights(std::span<const double> s, std::span<const double> sigma, int o, int t,
                         std::vector<double>& w) {
  for (int i = o; i <= t; ++i) {
    const double step = i == o ? 0.5 * (s[std::min(o + 1, t)] - s[o]) : s[i] - s[i - 1];
    w[i] = step / (sigma[i] * sigma[i]);
  }
  w[t] *= 0.5;
}

// Solves the symmetric n × n system M x = e by singular values, those below 1e-6 of the largest
// dropped (svdedit).
std::vector<double> svdedit(std::vector<double> matrix, std::span<const double> e, int n) {
  std::vector<double> w(n), v(static_cast<std::size_t>(n) * n), work(n);
  int ifail = 0;
  f05svd(matrix, w, v, work, n, n, n, n, 1, 1, ifail);
  const double floor = 1e-6 * (n > 0 ? w[0] : 0.0);
  std::vector<double> projected(n, 0.0), x(n, 0.0);
  for (int k = 0; k < n; ++k) {
    if (w[k] <= floor || w[k] == 0) continue;
    const double* uk = matrix.data() + static_cast<std::size_t>(k) * n;
    double dot = 0;
    for (int i = 0; i < n; ++i) dot += uk[i] * e[i];
    projected[k] = dot / w[k];
  }
  for (int k = 0; k < n; ++k) {
    const double* vk = v.data() + static_cast<std::size_t>(k) * n;
    for (int i = 0; i < n; ++i) x[i] += vk[i] * projected[k];
  }
  return x;
}

}  // namespace

double clsq(int first, int n, std::span<const double> s, std::span<const double> intensity,
            std::span<const double> sigma, std::span<const double> a, int nu) {
  std::vector<double> w(n, 0.0);
  integration_weights(s, sigma, 0, first - 1, w);
  if (n > first) integration_weights(s, sigma, first, n - 1, w);
  double t = 0;
  for (int j = first; j < n; ++j) t += w[j] * intensity[j] * intensity[j];
  // A second run without intensity cannot be scaled: it is taken as it is.
  if (!(t > 0)) return 1;
  auto column = [&](int k) { return a.data() + static_cast<std::size_t>(k) * n; };
  std::vector<double> e(nu, 0.0), g(nu, 0.0);
  for (int k = 0; k < nu; ++k) {
    const double* ak = column(k);
    for (int i = 0; i < first; ++i) e[k] += intensity[i] * w[i] * ak[i];
    for (int j = first; j < n; ++j) g[k] += ak[j] * w[j] * intensity[j];
  }
  std::vector<double> matrix(static_cast<std::size_t>(nu) * nu, 0.0);
  for (int l = 0; l < nu; ++l) {
    const double* al = column(l);
    for (int k = 0; k < nu; ++k) {
      const double* ak = column(k);
      double sum = 0;
      for (int i = 0; i < n; ++i) sum += w[i] * ak[i] * al[i];
      matrix[static_cast<std::size_t>(l) * nu + k] = sum - g[k] * g[l] / t;
    }
  }
  const std::vector<double> x = svdedit(std::move(matrix), e, nu);
  double gx = 0;
  for (int k = 0; k < nu; ++k) gx += g[k] * x[k];
  return gx / t;
}

}  // namespace pelmo::pdis
