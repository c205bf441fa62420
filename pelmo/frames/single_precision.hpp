// framered's single-precision numerics: the incomplete gamma function Q(a, x) with its series
// and continued fraction, ln Γ, the straight-line fit and the bisection search, in the form of
// the first edition of Numerical Recipes (ITMAX 100, EPS 3e-7, the six-term Lanczos sum in
// double precision). The library's routines of these names (libpelmo/num) differ in accuracy,
// limits and messages; only the frame programs call these.
#pragma once

#include <span>
#include <string_view>

namespace pelmo::frames::single {

inline constexpr int itmax = 100;
inline constexpr float eps = 3.0e-7f;

inline constexpr std::string_view gammq_bad_arguments = "GAMMQ:  Error  --- bad arguments ";
inline constexpr std::string_view gser_negative_argument = " GSER: Error --- negative argument";
inline constexpr std::string_view gser_no_convergence = "GSER: warning -- A too large, ITMAX too small ";
inline constexpr std::string_view gcf_no_convergence = "GCF: Warning ---  A too large, ITMAX too small";

// ln Γ(x) for x > 0 by the Lanczos sum, computed in double precision.
float gammln(float x);
// P(a, x) by its series into result (the partial sum after 100 terms, with the warning), and
// ln Γ(a) into gln; x < 0 writes its message and gives 0.
void gser(float& result, float a, float x, float& gln);
// Q(a, x) by the continued fraction into result, ln Γ(a) into gln.
void gcf(float& result, float a, float x, float& gln);
// Q(a, x) = 1 − P(a, x); x < 0 or a <= 0 writes the bad-argument message and gives 0 (no
// caller passes them: the fidelity and the fit ask with a >= 1 and x >= 0).
float gammq(float a, float x);

// The result of a straight-line fit y = a + b x.
struct LineFit {
  float a = 0, b = 0;
  float sigma_a = 0, sigma_b = 0;
  float chi2 = 0;
  float q = 1;  // goodness of fit Q((n − 2)/2, χ²/2) when weighted, else 1
};
// Fits y = a + b x; weighted by 1/σ² when `weighted`, else the errors of a and b are scaled by
// sqrt(χ²/(n − 2)).
LineFit fit(std::span<const float> x, std::span<const float> y, std::span<const float> sigma,
            bool weighted);
// j (0..n) with table(j) < value <= table(j + 1) in an ascending table (1-based; mirrored for
// a descending one, the direction from table(n) > table(1)).
void locate(std::span<const float> table, float value, int& j);

}  // namespace pelmo::frames::single
