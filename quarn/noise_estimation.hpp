// Noise and tolerances of the objective at a point: e4err1 estimates the relative noise FrlErr
// from a table of differences of values along a direction (and initial steps xStep from the
// same table), e4tol1 turns the relative tolerances into absolute ones; with the small helpers
// e4relerr, e4copy6 and e4quad.
#pragma once

#include <span>
#include <string_view>

#include "quarn/objective.hpp"

namespace pelmo::quarn {

// Statuses of the estimates.
inline constexpr int estimate_done = 0;
inline constexpr int estimate_fallback = 1;
inline constexpr int data_set_incomplete = 10;

// Status elements of the tolerances and steps.
namespace st {
inline constexpr int tolerance_multiplier = 11;
inline constexpr int x_step_defined = 39;
inline constexpr int x_tolerance_defined = 40;
inline constexpr int f_tolerance_defined = 41;
inline constexpr int noise_defined = 45;
}  // namespace st

// Estimates FrlErr at x (F its value, evaluated when not known; x unchanged) and, when xStep is
// not defined, the initial steps; ierr 0, 1 (the fallback √nVar·ε stored) or 10 (incomplete).
void e4err1(Objective& objective, std::span<double> x, double& F, int& ierr,
            std::string_view caller);
// The absolute function tolerance tolF and argument tolerances tolX at x (defining rFTol, rXTol
// and FrlErr from the noise when missing); ierr 10 when the data set is incomplete.
void e4tol1(Objective& objective, std::span<double> x, double& F, std::span<double> tolX,
            double& tolF, int& ierr, std::string_view caller);
// r = max(|a - b|/|a|, |a - b|/|b|), 0 when a = b, a ratio over a vanishing divisor the largest
// number.
void e4relerr(double a, double b, double& r);
// Copies six reals: b_k = a_k.
void e4copy6(double a1, double a2, double a3, double a4, double a5, double a6, double& b1,
             double& b2, double& b3, double& b4, double& b5, double& b6);
// Position (1-based) of entry p of column c in a triangle of n rows stored column after column.
int e4quad(int p, int c, int n);

}  // namespace pelmo::quarn
