// Vector arithmetic of the minimisers and analysis tools over the free variables (iFixer not
// 0) among the first n entries: norm, dot product, sum or difference, the largest multiple of a
// direction within given steps, and a step along a direction.
#pragma once

#include <span>

#include "quarn/data_set.hpp"

namespace pelmo::quarn {

// Euclidean norm of v over the free variables, scaled by the largest free |v(i)| to avoid
// overflow; sq its square (0 and 0 when every free component is 0).
double e4norm(std::span<const double> v, int n, double& sq, std::span<const int> fixer);
// Sum of u(i)·v(i) over the free variables.
double e4dot(std::span<const double> u, std::span<const double> v, int n,
             std::span<const int> fixer);
// w = u + v when op is '+', else u - v, over the free variables; 0 for the fixed ones.
void e4vadd(std::span<double> w, std::span<const double> u, char op, std::span<const double> v,
            int n, std::span<const int> fixer);
// r = 1 / max |u(i)| / |v(i)| over the free variables (zeros taken as the smallest positive
// number), 1 when the largest ratio is 0 or none is free: the largest multiple of u within v.
void e4relchg(std::span<const double> u, std::span<const double> v, int n, double& r,
              std::span<const int> fixer);
// y = x + sign·t·d over the free variables, y = x for the fixed ones; same 1 when no free
// component changed its value, else 0.
void e4step(std::span<const double> x, std::span<double> y, std::span<const double> d, int n,
            double sign, double t, int& same, std::span<const int> fixer);

}  // namespace pelmo::quarn
