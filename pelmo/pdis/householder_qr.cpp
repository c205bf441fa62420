// Householder reflections and the QR of pdis's weighted matrix in panels. Within a panel each
// reflection is made and applied to the panel's own columns at once; the columns right of the
// panel then receive all of its reflections as C := C - V Tᵀ (Vᵀ C), T built by the forward
// recurrence T(0..i-1, i) = -τ_i T(0..i-1, 0..i-1) Vᵀ v_i, T(i, i) = τ_i (as LAPACK's larft).
#include "householder_qr.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace pelmo::pdis {

namespace {

constexpr double growth_cap = 1e30;  // norms stop growing here
constexpr int nb = qr_panel_width;

// Two doubles as one SSE2 register (a GCC and Clang vector extension); element-wise arithmetic,
// a scalar operand is taken for both elements.
using Pair = double __attribute__((vector_size(16)));

Pair load_pair(const double* x) {
  Pair p;
  std::memcpy(&p, x, sizeof p);
  return p;
}

void store_pair(double* x, Pair p) { std::memcpy(x, &p, sizeof p); }

// Vᵀx for the panel's reflections (row by row in v_rows) and a column x of rows elements.
void panel_transpose_times(int rows, const double* v_rows, const double* x, double* out) {
  constexpr int pairs = nb / 2;
  Pair w[pairs] = {};
  for (int r = 0; r < rows; ++r) {
    const double xr = x[r];
    const double* vr = v_rows + static_cast<std::size_t>(r) * nb;
    for (int q = 0; q < pairs; ++q) w[q] += load_pair(vr + 2 * q) * xr;
  }
  for (int q = 0; q < pairs; ++q) store_pair(out + 2 * q, w[q]);
}

}  // namespace

double dot_product(const double* x, const double* y, int n) {
  Pair sum[4] = {};
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    for (int k = 0; k < 4; ++k) sum[k] += load_pair(x + i + 2 * k) * load_pair(y + i + 2 * k);
  }
  const Pair total = (sum[0] + sum[1]) + (sum[2] + sum[3]);
  double result = total[0] + total[1];
  for (; i < n; ++i) result += x[i] * y[i];
  return result;
}

namespace {

// Applies the reflection held in column k (rows k..m-1) of a to columns k+1..last-1.
void reflect_panel_columns(double* a, int m, int k, int last, double tau) {
  if (tau == 0) return;
  const double* v = a + static_cast<std::size_t>(k) * m + k;
  const int n = m - k;
  for (int j = k + 1; j < last; ++j) {
    double* y = a + static_cast<std::size_t>(j) * m + k;
    const double dot = tau * (y[0] + dot_product(v + 1, y + 1, n - 1));
    y[0] -= dot;
    for (int i = 1; i < n; ++i) y[i] -= dot * v[i];
  }
}

// Copies the reflections of the panel k0..k0+kb-1 (rows k0..m-1) with their unit diagonal and
// zeros above it, row by row and column by column; the columns kb..nb-1 stay zero.
void copy_panel(const double* a, int m, int k0, int kb, QrPanels& panels) {
  const int rows = m - k0;
  panels.v_rows.assign(static_cast<std::size_t>(rows) * nb, 0.0);
  panels.v_columns.assign(static_cast<std::size_t>(rows) * nb, 0.0);
  for (int i = 0; i < kb; ++i) {
    const double* column = a + static_cast<std::size_t>(k0 + i) * m + k0;
    double* copy = panels.v_columns.data() + static_cast<std::size_t>(i) * rows;
    copy[i] = 1;
    for (int r = i + 1; r < rows; ++r) copy[r] = column[r];
    for (int r = i; r < rows; ++r) panels.v_rows[static_cast<std::size_t>(r) * nb + i] = copy[r];
  }
}

// The upper triangular T (nb × nb, column-major) with H_0 H_1 ⋯ H_{kb-1} = I - V T Vᵀ.
void panel_factor(int rows, int kb, const double* tau, QrPanels& panels) {
  panels.t.assign(static_cast<std::size_t>(nb) * nb, 0.0);
  double* t = panels.t.data();
  const double* v = panels.v_columns.data();
  double z[nb];
  for (int i = 0; i < kb; ++i) {
    t[i * nb + i] = tau[i];
    if (tau[i] == 0) continue;
    // v_i is zero above row i, so the rows from i give the whole product.
    const double* vi = v + static_cast<std::size_t>(i) * rows;
    panel_transpose_times(rows - i, panels.v_rows.data() + static_cast<std::size_t>(i) * nb, vi + i,
                          z);
    for (int j = 0; j < i; ++j) z[j] *= -tau[i];
    for (int j = 0; j < i; ++j) {
      double sum = 0;
      for (int l = j; l < i; ++l) sum += t[l * nb + j] * z[l];
      t[i * nb + j] = sum;
    }
  }
}

// c := c - V Tᵀ Vᵀ c for one column c of rows elements.
void apply_panel(int rows, const QrPanels& panels, double* c) {
  double vtc[nb];
  panel_transpose_times(rows, panels.v_rows.data(), c, vtc);
  const double* t = panels.t.data();
  double tw[nb];
  for (int i = 0; i < nb; ++i) {
    double sum = 0;
    for (int l = 0; l <= i; ++l) sum += t[i * nb + l] * vtc[l];
    tw[i] = sum;
  }
  // Eight rows at a time: four independent sums of nb products each.
  const double* v = panels.v_columns.data();
  int r = 0;
  for (; r + 8 <= rows; r += 8) {
    Pair acc[4] = {load_pair(c + r), load_pair(c + r + 2), load_pair(c + r + 4),
                   load_pair(c + r + 6)};
    for (int i = 0; i < nb; ++i) {
      const double* vi = v + static_cast<std::size_t>(i) * rows + r;
      const double ti = tw[i];
      for (int k = 0; k < 4; ++k) acc[k] -= load_pair(vi + 2 * k) * ti;
    }
    for (int k = 0; k < 4; ++k) store_pair(c + r + 2 * k, acc[k]);
  }
  for (; r < rows; ++r) {
    double sum = 0;
    for (int i = 0; i < nb; ++i) sum += v[static_cast<std::size_t>(i) * rows + r] * tw[i];
    c[r] -= sum;
  }
}

}  // namespace

double ptimr1(const double* x, int n, int stride) {
  double largest = 0;
  for (int i = 0; i < n; ++i) largest = std::max(largest, std::fabs(x[i * stride]));
  if (largest == 0) return 0;
  double sum = 0;
  for (int i = 0; i < n; ++i) {
    const double scaled = x[i * stride] / largest;
    sum += scaled * scaled;
  }
  return std::min(largest * std::sqrt(sum), growth_cap);
}

double make_reflection(double* x, int n, int stride) {
  if (n <= 1) return 0;
  const double alpha = x[0];
  const double tail_norm = ptimr1(x + stride, n - 1, stride);
  if (tail_norm == 0) return 0;
  const double beta = -std::copysign(std::hypot(alpha, tail_norm), alpha);
  const double scale = 1 / (alpha - beta);
  for (int i = 1; i < n; ++i) x[i * stride] *= scale;
  x[0] = beta;
  return (beta - alpha) / beta;
}

void householder_qr(std::span<double> a, int m, int n, std::span<double> tau, QrPanels& panels,
                    int panel_width) {
  assert(m >= n && panel_width >= 1 && panel_width <= nb);
  double* data = a.data();
  for (int k0 = 0; k0 < n; k0 += panel_width) {
    const int kb = std::min(panel_width, n - k0);
    const int panel_end = k0 + kb;
    for (int k = k0; k < panel_end; ++k) {
      tau[k] = make_reflection(data + static_cast<std::size_t>(k) * m + k, m - k);
      reflect_panel_columns(data, m, k, panel_end, tau[k]);
    }
    if (panel_end == n) break;
    const int rows = m - k0;
    copy_panel(data, m, k0, kb, panels);
    panel_factor(rows, kb, tau.data() + k0, panels);
    for (int j = panel_end; j < n; ++j) {
      apply_panel(rows, panels, data + static_cast<std::size_t>(j) * m + k0);
    }
  }
}

}  // namespace pelmo::pdis
