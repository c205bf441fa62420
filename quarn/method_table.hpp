// The method table of the package: the printed names of the method codes 1..20 and the
// recognition of a typed method name (F-R, B-F-G-S, SA-NM, ...) by the leading letters of its
// parts between "-".
#pragma once

#include <string_view>

namespace pelmo::quarn {

// Method codes the commands act on.
inline constexpr int bounded_method = 12;
inline constexpr int coordinate_descent_method = 14;
inline constexpr int nelder_mead_method = 15;
inline constexpr int monte_carlo_method = 16;
inline constexpr int annealing_monte_carlo_method = 17;
inline constexpr int annealing_simplex_method = 18;

// The printed name of a method code 1..20 ("... UNDEFINED ..." for the codes without one and
// for 0).
std::string_view method_name(int code);

// The code a typed name selects (its parts split at "-", tested by leading letters without
// case in the table's order), 0 when none does.
int recognised_method(std::string_view name);

}  // namespace pelmo::quarn
