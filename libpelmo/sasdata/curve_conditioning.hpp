// Preparing a curve for analysis and comparing two curves: error estimation for curves
// without errors by two passes of a moving-window cubic smoother, sorting with merging of
// points at coinciding s, resampling onto other abscissae (linear or cubic spline), joining
// groups of successive points, and a χ comparison.
#pragma once

#include <span>

namespace pelmo {

// Sort modes of sortmer and the loaders.
inline constexpr int sort_keep_order = 0;
inline constexpr int sort_by_s = 1;
inline constexpr int sort_and_merge = 2;

// Statuses of sortmer (the loaders' codes for the same conditions).
inline constexpr int sortmer_no_lines = -3;
inline constexpr int sortmer_no_columns = -4;

// The widest smoothing half-width of smoerr.
inline constexpr int smoerr_max_neighbours = 256;

// The relative error measure errest returns when it falls back to 3 % errors: −(0.03)².
inline constexpr double errest_fallback = -0.0009;

// Smooths y(1..n) with errors σy by weighted cubic fits over moving windows of 2k + 1 points;
// ys the smoothed values, es their standard deviations. k above 256 becomes 256 with a
// warning. A curve of fewer than 2k + 1 points is refused: false, ys = y and es = σy.
bool smoerr(int n, int k, std::span<const double> x, std::span<const double> y,
            std::span<const double> sigma_y, std::span<double> ys, std::span<double> es);

// The smallest curve errest smooths; shorter curves get 3 % errors.
inline constexpr int errest_min_points = 5;

// The two smoothing half-widths of errest for n points: k1 = min(n/2 − 1, 51, max(2, ⌊√n⌋))
// and k2 = max(2, k1/2).
struct ErrestWindows {
  int k1 = 0;
  int k2 = 0;
};
ErrestWindows errest_windows(int n);

// Estimates the errors σ of a curve without errors (log-smoothing twice, then a runs test of
// the residuals): Σσ²/ΣI² when the smoothed residuals give the errors, −0.0009 with σ = 3 %
// of |I| when the residuals are not random or the curve has fewer than 5 points.
double errest(int n, std::span<const double> s, std::span<const double> intensity,
              std::span<double> sigma);

// Sorts the points by s (mode 1) and merges points closer than max(tol·span, ε·|s|max) into
// their mean (mode 2; σ = sqrt(Σσ²)/m with 3 columns); n becomes the new count. Other modes
// change nothing; n = 0 gives status −3, columns = 0 status −4 with their messages.
void sortmer(std::span<double> s, std::span<double> intensity, std::span<double> sigma, int& n,
             int columns, double tol, int mode, int& status);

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

// Joins groups of b = (n − 1)/nmax + 1 successive points into their means (σ = sqrt(Σσ²)/b)
// so that at most about nmax remain; nout the count written to so, io, sigma_o.
void joipts(int n, std::span<const double> s, std::span<const double> intensity,
            std::span<const double> sigma, int nmax, int& nout, std::span<double> so,
            std::span<double> io, std::span<double> sigma_o);

// Reduced χ of the difference of two curves over the points with σ1² + σ2² ≠ 0 and its
// probability Q(k/2, χ²/2); both −1 when fewer than two points count.
void chicmp(int n, std::span<const double> y1, std::span<const double> sigma1,
            std::span<const double> y2, std::span<const double> sigma2, double& chi,
            double& probability);

}  // namespace pelmo
