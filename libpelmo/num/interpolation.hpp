// Cubic-spline interpolation (Numerical Recipes SPLINE and SPLINT) and quadrature of tabulated
// values by the trapezoid rule and by Simpson-type rules at a constant step.
#pragma once

#include <span>

namespace pelmo {

// Most knots a spline table may have (the size of the work array of spline).
inline constexpr int max_spline_knots = 500;

// Second derivatives y2[0..n-1] of the cubic spline through (x, y), x strictly ascending; yp1
// and ypn are the end slopes, above 0.99e30 meaning a natural end. More than 500 knots stop the
// program with " SPLINE -E- # knots exceeds 500".
void spline(std::span<const double> x, std::span<const double> y, int n, double yp1, double ypn,
            std::span<double> y2);
// The spline value at x (the end intervals extrapolated outside the table); two equal knots
// stop the program with " SPLINT -E- bad xa input in splint".
void splint(std::span<const double> xa, std::span<const double> ya, std::span<const double> y2a,
            int n, double x, double& y);
// Trapezoid integral of y over x[0..n-1] (0 for n < 2).
double trap(int n, std::span<const double> x, std::span<const double> y);
// Integral of y[0..n-1] sampled at the constant step h: the trapezoid for 2 points, Simpson's
// rule for odd counts, the 3/8 rule for 4, and a five-interval start before Simpson's rule for
// even counts from 6 (0 for n < 2).
double simps(int n, double h, std::span<const double> y);

}  // namespace pelmo
