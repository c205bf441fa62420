// The QR of pdis's solver in panels: RᵀR equals AᵀA and the reflections rebuild A, for shapes
// with whole and partial panels; every panel width gives the triangle of one reflection at a
// time; and solver state left by a larger job gives a smaller one exactly its fresh results.
#include "householder_qr.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "regularised_solver.hpp"

namespace {

using namespace pelmo::pdis;

// An ill-conditioned m × n matrix like a scattering kernel (smooth columns sin(q r)/(q r)) with
// a little noise, column-major.
std::vector<double> kernel_like(int m, int n, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> noise(-1e-3, 1e-3);
  std::vector<double> a(static_cast<std::size_t>(m) * n);
  for (int j = 0; j < n; ++j) {
    for (int i = 0; i < m; ++i) {
      const double x = (0.01 + 0.3 * i / m) * (1 + 60.0 * j / n);
      a[static_cast<std::size_t>(j) * m + i] = std::sin(x) / x + noise(random);
    }
  }
  return a;
}

double largest_magnitude(const std::vector<double>& x) {
  double largest = 0;
  for (double v : x) largest = std::max(largest, std::fabs(v));
  return largest;
}

// Q·[R; 0] from the reflections and the triangle: H_0 H_1 ⋯ H_{n-1} applied to R.
std::vector<double> rebuilt(const std::vector<double>& qr, const std::vector<double>& tau, int m,
                            int n) {
  std::vector<double> b(qr.size(), 0.0);
  for (int j = 0; j < n; ++j) {
    for (int i = 0; i <= j; ++i) b[j * m + i] = qr[j * m + i];
  }
  for (int k = n - 1; k >= 0; --k) {
    for (int j = 0; j < n; ++j) {
      double dot = b[j * m + k];
      for (int i = k + 1; i < m; ++i) dot += qr[k * m + i] * b[j * m + i];
      dot *= tau[k];
      b[j * m + k] -= dot;
      for (int i = k + 1; i < m; ++i) b[j * m + i] -= dot * qr[k * m + i];
    }
  }
  return b;
}

TEST(HouseholderQr, GramMatrixAndReflectionsRebuildTheMatrix) {
  struct Shape {
    int m, n, panel;
  };
  // A job's size, square, one partial panel, less than a panel, an odd width, one at a time.
  const Shape shapes[] = {{395, 101, qr_panel_width},
                          {40, 40, qr_panel_width},
                          {50, 17, qr_panel_width},
                          {30, 5, qr_panel_width},
                          {61, 33, 7},
                          {25, 20, 1}};
  for (const Shape& shape : shapes) {
    const int m = shape.m, n = shape.n;
    const std::vector<double> a = kernel_like(m, n, 11);
    std::vector<double> qr = a, tau(n);
    QrPanels panels;
    householder_qr(qr, m, n, tau, panels, shape.panel);
    const double scale = largest_magnitude(a);
    const std::string what =
        std::to_string(m) + "x" + std::to_string(n) + " panel " + std::to_string(shape.panel);
    // (RᵀR)_jk = Σ_i R_ij R_ik against (AᵀA)_jk, independent of how Q is kept.
    for (int j = 0; j < n; ++j) {
      for (int k = j; k < n; ++k) {
        double rr = 0, aa = 0;
        for (int i = 0; i <= j; ++i) rr += qr[j * m + i] * qr[k * m + i];
        for (int i = 0; i < m; ++i) aa += a[j * m + i] * a[k * m + i];
        ASSERT_NEAR(rr, aa, 1e-12 * m * scale * scale) << what << " (" << j << ", " << k << ")";
      }
    }
    const std::vector<double> b = rebuilt(qr, tau, m, n);
    for (std::size_t i = 0; i < a.size(); ++i) ASSERT_NEAR(b[i], a[i], 1e-13 * m * scale) << what;
  }
}

TEST(HouseholderQr, PanelWidthsGiveTheTriangleOfSingleReflections) {
  const int m = 120, n = 45;
  const std::vector<double> a = kernel_like(m, n, 5);
  std::vector<double> single = a, tau_single(n);
  QrPanels panels;
  householder_qr(single, m, n, tau_single, panels, 1);
  const double scale = largest_magnitude(a);
  for (int width : {2, 5, 8, qr_panel_width}) {
    std::vector<double> qr = a, tau(n);
    householder_qr(qr, m, n, tau, panels, width);
    for (std::size_t i = 0; i < a.size(); ++i) {
      ASSERT_NEAR(qr[i], single[i], 1e-12 * scale) << "width " << width << " element " << i;
    }
    for (int k = 0; k < n; ++k) ASSERT_NEAR(tau[k], tau_single[k], 1e-12) << "width " << width;
  }
}

TEST(HouseholderQr, SolverStateOfALargerJobServesASmallerOne) {
  struct System {
    int m, nu;
    std::vector<double> aw, u;
  };
  auto system = [](int m, int nu) {
    System s{m, nu, kernel_like(m, nu, 3), std::vector<double>(m)};
    for (int i = 0; i < m; ++i) s.u[i] = 1 / (1 + 0.05 * i);
    return s;
  };
  auto solve = [](const System& s, PtimrWork& work, int mode, double alpha) {
    std::vector<double> p(s.nu);
    double rho = 0, mu = 0;
    ptimr(s.aw, s.u, 0, 60, 0.01, 0.3, s.nu, s.m, 2, 2, p, rho, alpha, work, mode, 1e4, mu);
    p.push_back(rho);
    p.push_back(mu);
    return p;
  };
  const System large = system(395, 101), small = system(70, 23);
  PtimrWork reused;
  solve(large, reused, ptimr_full, 1e-3);
  solve(large, reused, ptimr_new_alpha, 1e-2);
  PtimrWork fresh;
  EXPECT_EQ(solve(small, reused, ptimr_full, 1e-3), solve(small, fresh, ptimr_full, 1e-3));
  EXPECT_EQ(solve(small, reused, ptimr_new_alpha, 0.1), solve(small, fresh, ptimr_new_alpha, 0.1));
}

}  // namespace
