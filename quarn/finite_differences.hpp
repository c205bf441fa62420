// Finite differences of the objective: e4fda1 finds per free variable an interval that balances
// truncation against noise, with the gradient, the Hessian diagonal and a natural step; e4fdtab
// is one row of its difference table; e4grd1 is the gradient of the minimisers by the derivative
// scheme (adaptive, fixed forward, fixed central or analytic).
#pragma once

#include <span>
#include <string_view>

#include "quarn/objective.hpp"

namespace pelmo::quarn {

// Status elements of the difference intervals and the gradient.
namespace st {
inline constexpr int fin_dif_defined = 47;
inline constexpr int gradient_defined = 48;
}  // namespace st

// Derivative schemes (status element 8).
inline constexpr int adaptive_differences = 0;
inline constexpr int forward_differences = 1;
inline constexpr int central_differences = 2;
inline constexpr int analytic_gradient = 3;

// Statuses of e4fda1 besides estimate_done and data_set_incomplete.
inline constexpr int interval_not_found = 1;

// One row of the difference table at interval h along variable j (0-based).
struct DifferenceRow {
  double h = 0;
  double f_plus = 0, f_minus = 0;
  double fdf = 0, fdb = 0, sdc = 0;       // forward, backward, second difference
  double rcefdf = 0, rcefdb = 0, rcesdc = 0;  // their relative cancellation errors
};

// Fills the row at x ± h·e_j (x(j) restored exactly); ε_A the absolute noise of F; trial K for
// the level-6 trace.
void e4fdtab(Objective& objective, std::span<double> x, double F, int j, int K, double h,
             double noise, DifferenceRow& row);
// Intervals finDif, gradient g and Hessian diagonal at x (restored; F evaluated when not known),
// with revised steps xStep; ierr 0, 1 (a variable without a reliable interval) or 10.
void e4fda1(Objective& objective, std::span<double> x, double& F, std::span<double> finDif,
            std::span<double> g, std::span<double> Hdiag, int& ierr, std::string_view caller);
// The gradient at x (restored) by the derivative scheme, 0 for fixed variables; counts the
// estimation and sets the gradient flag (not when it hands over to e4fda1).
void e4grd1(Objective& objective, std::span<double> x, double f, std::span<double> g);

}  // namespace pelmo::quarn
