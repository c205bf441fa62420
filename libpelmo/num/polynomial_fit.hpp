// Polynomials from points: the coefficients of the interpolating polynomial (Numerical Recipes
// POLCOE) and the weighted least-squares cubic over a sliding window with its covariance, the
// value of that cubic and its standard deviation, as the curve smoothing uses them.
#pragma once

#include <span>

namespace pelmo {

// Most points polcoe takes (the size of its work array).
inline constexpr int max_polcoe_points = 15;

// cof[0..n-1], constant term first, of the polynomial of degree n - 1 through the n points;
// more than 15 points stop the program with " POLCOE -E- # points exceeds 15".
void polcoe(std::span<const double> x, std::span<const double> y, int n, std::span<double> cof);
// Weighted (1/sig^2) cubic fit to the 2m + 1 points k - m .. k + m around the 0-based point k:
// y and sig are indexed by the point, x holds the window's abscissae from x[0]. coef[0..3] are
// the coefficients from x^3 down, cov (4 x 4, column-major) their covariance matrix.
void seriescoef(int m, int k, std::span<const double> x, std::span<const double> y,
                std::span<const double> sig, std::span<double> coef, std::span<double> cov);
// ((coef[0] x + coef[1]) x + coef[2]) x + coef[3].
double polyval(double x, std::span<const double> coef);
// Standard deviation sqrt(v^T cov v), v = (x^3, x^2, x, 1), of the fitted cubic at x.
double dispers(double x, std::span<const double> cov);

}  // namespace pelmo
