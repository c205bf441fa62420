// Gaussian quadrature with stored rules: Legendre on [A, B], a rational rule for a half line
// (Legendre nodes mapped by x = 2b/(t + 1) − B), Laguerre for a half line and Hermite for the
// whole line. Weights are "adjusted" (the weight function folded in) or "normal".
#pragma once

#include <functional>
#include <span>

namespace pelmo {

// Rule types of gaussquad.
inline constexpr int gauss_legendre = 0;
inline constexpr int gauss_rational = 1;
inline constexpr int gauss_laguerre = 2;
inline constexpr int gauss_hermite = 3;
// Kinds of weights of the rule builders.
inline constexpr int adjusted_weights = 1;
inline constexpr int normal_weights = 0;
// Most points of a stored rule.
inline constexpr int gauss_max_points = 64;

// Integral of f by the rule of the type with at most 64 points, adjusted weights; flag 0, 1
// (request capped or order not stored: the largest stored order below was used), 2 (invalid
// rule parameters, result 0) or 3 (weights underflowed).
double gaussquad(int type, double a, double b, int points, const std::function<double(double)>& f,
                 int& flag);
// Gauss-Legendre nodes for the integral over [a, b]; weights and abscissae 1..n out, error 0
// or 1 (n not stored: the largest stored order below it, none below 1).
void gaussleg(double a, double b, int kind, int n, std::span<double> weights,
              std::span<double> abscissae, int& error);
// Rational rule over [a, ∞) when a + b > 0, (−∞, a] when a + b < 0; error 2 when a + b = 0.
void gaussr1(double a, double b, int kind, int n, std::span<double> weights,
             std::span<double> abscissae, int& error);
// Gauss-Laguerre over [a, ∞) for b > 0, (−∞, a] for b < 0 (weight e^(−b(x − a))); error 2
// when b = 0, 3 when normal weights underflowed (set to 0).
void gaussr2(double a, double b, int kind, int n, std::span<double> weights,
             std::span<double> abscissae, int& error);
// Gauss-Hermite over the line, centre a, weight e^(−b(x − a)²); error 2 when b ≤ 0, 3 as
// gaussr2.
void gaussr3(double a, double b, int kind, int n, std::span<double> weights,
             std::span<double> abscissae, int& error);

// bodymix's names of the same rules, in its argument order (rule type or interval, then mode,
// count, weights, nodes, status). The type-0 and default rules of gaussint are gaussleg's.

// Integral of f by the rule of itype (0 Legendre, 1 rational, 2 Laguerre, 3 Hermite, any other
// Legendre) with at most 64 points, f evaluated once per non-zero weight; ierr as gaussquad.
inline double gaussint(int itype, double a, double b, int n,
                       const std::function<double(double)>& f, int& ierr) {
  return gaussquad(itype, a, b, n, f, ierr);
}
// Legendre nodes and weights over [a, b] (mode unused); ierr as gaussleg.
inline void gausswt0(double a, double b, int mode, int n, std::span<double> w,
                     std::span<double> x, int& ierr) {
  gaussleg(a, b, mode, n, w, x, ierr);
}
// Rational half-line rule, finite end a, shape b; ierr as gaussr1.
inline void gausswt1(double a, double b, int mode, int n, std::span<double> w,
                     std::span<double> x, int& ierr) {
  gaussr1(a, b, mode, n, w, x, ierr);
}
// Laguerre rule from a with decay b; mode 1 integrates f itself, another e^(−b·x)·f.
inline void gausswt2(double a, double b, int mode, int n, std::span<double> w,
                     std::span<double> x, int& ierr) {
  gaussr2(a, b, mode, n, w, x, ierr);
}
// Hermite rule about a with concentration b; mode 1 integrates f itself, another
// e^(−b·(x − a)²)·f.
inline void gausswt3(double a, double b, int mode, int n, std::span<double> w,
                     std::span<double> x, int& ierr) {
  gaussr3(a, b, mode, n, w, x, ierr);
}

}  // namespace pelmo
