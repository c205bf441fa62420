// Joining a second measured run to the first: the scaling coefficient that clsq finds is
// reported, offered as the default of COEF, and the value taken multiplies the intensities and
// standard deviations of run 2.
#pragma once

#include <span>
#include <string_view>

#include "parameter_table.hpp"  // for ParameterTable

namespace pelmo::pdis {

inline constexpr std::string_view evaluating_coefficient_text =
    " Evaluating scaling coefficient. Please wait ... ";

// Finds the coefficient of run 2 (points first+1..n) for the unweighted matrix a (n × nu),
// reports it on the screen and the result unit, asks COEF with it as default (a non-zero answer
// replaces it), reports the value taken and scales run 2 by it; returns the value taken.
double join_second_run(ParameterTable& table, int first, int n, std::span<const double> s,
                       std::span<double> intensity, std::span<double> sigma,
                       std::span<const double> a, int nu, int result_unit);

}  // namespace pelmo::pdis
