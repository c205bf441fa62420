// The Chebyshev series tables of the Gamma function (42 terms), of the Stirling correction
// (15 terms) and of ln(1 + x) (43 terms), shared by the routines of gamma.cpp; see the table
// file for their definitions and how they were computed.
#pragma once

#include <array>

namespace pelmo::detail {

// Series of Gamma(1 + y) - 0.9375 in t = 2y - 1, 0 <= y <= 1.
const std::array<double, 42>& gamma_chebyshev_series();
// Series of x * (ln Gamma(x) - (x - 1/2) ln x + x - ln sqrt(2 pi)) in t = 2 (10/x)^2 - 1.
const std::array<double, 15>& stirling_chebyshev_series();
// Series of (1 - ln(1 + x)/x)/x in t = x/0.375, |x| <= 0.375.
const std::array<double, 43>& log_one_plus_chebyshev_series();

}  // namespace pelmo::detail
