// Forward second differences: H(i, j) = (F(x + h_i e_i + h_j e_j) - F(x + h_i e_i)
// - F(x + h_j e_j) + F) / (h_i h_j), with h_i = √finDif(i)·(|x(i)| + 0.1), the square root of the
// first-derivative interval balancing the larger truncation of a second difference.
#include "quarn/difference_hessian.hpp"
#include "quarn/routine_support.hpp"  // for at

#include <cmath>

#include "quarn/array_io.hpp"           // for i5wra1
#include "quarn/finite_differences.hpp"  // for e4fda1
#include "quarn/hessian_updates.hpp"     // for e4hes3
#include "quarn/noise_estimation.hpp"    // for e4err1

namespace pelmo::quarn {

namespace {

constexpr std::string_view hessian_title = "Hessian matrix:";
constexpr std::string_view eigenvectors_title = "Hessian eigenvectors (columnwise, as usual):";

std::size_t element(int i, int j) { return at(i + j * max_variables); }

// Intervals are usable when defined and positive for every free variable; an entry of 0 or
// below (loaded by hand, or left from another problem) would give a zero interval and a
// division by zero, so it sends the analysis to e4fda1 as an undefined one does.
bool intervals_usable(const DataSet& d, std::span<const double> finDif) {
  if (d.stat(st::fin_dif_defined) == 0) return false;
  for (int i = 0; i < d.nVar(); ++i)
    if (d.iFixer[at(i)] != 0 && !(finDif[at(i)] > 0)) return false;
  return true;
}

}  // namespace

void e04hes4(Objective& objective, std::span<double> x, double& F, std::span<double> finDif,
             int& ierr) {
  DataSet& d = objective.data();
  if (d.stat(st::evaluations) == 0 || d.stat(st::f_start_defined) == 0) F = objective.e4fun1(x);
  if (d.stat(st::noise_defined) == 0) e4err1(objective, x, F, ierr, "E04HES4");
  if (!intervals_usable(d, finDif)) {
    Vector gradient{};
    e4fda1(objective, x, F, finDif, gradient, d.Hdiag, ierr, "E04HES4");
  }
  ierr = 0;
  const int n = d.nVar();
  Vector h{};
  for (int i = 0; i < n; ++i) h[at(i)] = std::sqrt(finDif[at(i)]) * (std::abs(x[at(i)]) + 0.1);
  for (int i = 0; i < n; ++i) {
    if (d.iFixer[at(i)] == 0) {
      for (int j = i; j < n; ++j) d.Hesse[element(i, j)] = d.Hesse[element(j, i)] = 0;
      continue;
    }
    const double xi = x[at(i)];
    x[at(i)] = xi + h[at(i)];
    const double fi = objective.e4fun1(x);
    x[at(i)] = xi;
    for (int j = i; j < n; ++j) {
      if (d.iFixer[at(j)] == 0) {
        d.Hesse[element(i, j)] = d.Hesse[element(j, i)] = 0;
        continue;
      }
      const double xj = x[at(j)];
      x[at(j)] = xj + h[at(j)];
      const double fj = objective.e4fun1(x);
      x[at(i)] = x[at(i)] + h[at(i)];
      const double fij = objective.e4fun1(x);
      x[at(j)] = xj;
      x[at(i)] = xi;
      d.Hesse[element(i, j)] = d.Hesse[element(j, i)] = (F + (fij - fi - fj)) / h[at(j)] / h[at(i)];
    }
  }
  d.stat(st::hesse_defined) = 1;
  e4hes3(d, ierr);
  d.stat(st::eigenvalues_defined) = 1;
  d.stat(st::eigenvectors_defined) = 1;
  int status = 0;
  i5wra1(d.dwUnit, d.Hesse, max_variables, n, n, hessian_title, status);
  i5wra1(d.dwUnit, d.V_eigen, max_variables, n, n, eigenvectors_title, status);
}

}  // namespace pelmo::quarn
