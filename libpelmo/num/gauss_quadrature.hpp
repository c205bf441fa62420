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

}  // namespace pelmo
