// Numerical helpers of fastshape: factorials, Bessel functions of fractional order (the
// method of Numerical Recipes' bessjy: Temme's series, Steed's continued fractions), the
// spherical Bessel functions built on them, symmetric eigenvalues, means, standard deviations
// and trapezoid integrals.
#pragma once

#include <span>

namespace pelmo::fastshape {

// n! as a double: 1 for n = 0, 0 for n < 0, a table for 1 <= n <= 50, exp(ln Gamma(n + 1))
// above.
double factorial(int n);

// The four values of bessjy: J_nu(x), Y_nu(x) and their derivatives.
struct bessel_values {
  double j = 0, y = 0, jp = 0, yp = 0;
};
// J_nu, Y_nu and their derivatives at x > 0 for nu >= 0 (EPS 1e-10, FPMIN 1e-30, MAXIT 10000,
// XMIN 2). Bad arguments or a method that fails to converge stop the run with its text.
bessel_values bessjy(double x, double nu);
// J_nu(x) from bessjy; for |x| below one machine epsilon 1 when nu = 0, else 0.
double bessel_j(double nu, double x);
// result[i] = J_nu(x[i]).
void bessel_j_array(double nu, std::span<const double> x, std::span<double> result);
// j_l(x) = sqrt(pi / (2x)) J_{l+1/2}(x); for |x| below one machine epsilon 1 when l = 0, else 0.
double spherical_bessel(int l, double x);

// The eigenvalues of the symmetric n x n matrix (column by column, n*n values) into values
// (n of them), in the order of the library's solver (decreasing absolute value).
void eigenvalues(std::span<const double> matrix, std::span<double> values);

// Sum of x / n.
double mean(std::span<const double> x);
// Sum of x w / sum of w.
double weighted_mean(std::span<const double> x, std::span<const double> w);
// sqrt(sum (x - mean)^2 / (n - 1)); 0 for fewer than two values.
double std_dev(std::span<const double> x);
// sqrt(sum (x - weighted mean)^2 w / (n - 1)); 0 for fewer than two values.
double weighted_std_dev(std::span<const double> x, std::span<const double> w);

// Sum over i = 2..n of (x_i - x_{i-1}) (y_{i-1} + y_i) / 2 over the first n points; 0 for n < 2.
double trapezoid(int n, std::span<const double> x, std::span<const double> y);
// The same for single-precision arrays.
float trapezoid(int n, std::span<const float> x, std::span<const float> y);

}  // namespace pelmo::fastshape
