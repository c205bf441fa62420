// Resampling a curve onto other abscissae: linear interpolation (regrid) and the cubic spline
// clamped to the end slopes of the quadratics through the three first and three last points
// (respline). Both extrapolate within 1 % of the span and give 0 farther out, with a warning.
#pragma once

#include <span>

namespace pelmo {

// Linear interpolation of (x, y)(1..n), x ascending, at xn(1..m) into yn; a point farther than
// 1 % of the span outside [x1, xn] gets 0, and the first such point of a call writes
// " REGRID ---W- Out of abscissa range.".
void regrid(int n, std::span<const double> x, std::span<const double> y, int m,
            std::span<const double> xn, std::span<double> yn);

// Cubic-spline interpolation of (x, y)(1..n) at xn(1..m) into yn, with the end slopes of the
// end quadratics; out of range as regrid (" RESPLINE --W- Out of abscissa range."). More than
// 500 points stop the program with " Respline -E- # knots exceeds 500".
void respline(int n, std::span<const double> x, std::span<const double> y, int m,
              std::span<const double> xn, std::span<double> yn);

}  // namespace pelmo
