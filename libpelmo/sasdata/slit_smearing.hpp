// Smearing of a model curve along an infinitely long slit (Kratky camera):
// Is(s0) = (4/smax)·∫ from 0 to √(smax² − s0²) of I(√(s0² + t²)) dt, by the 64-point
// Gauss-Legendre rule over the stored curve interpolated linearly.
#pragma once

#include <span>

namespace pelmo {

// Most points of a curve kratky stores.
inline constexpr int kratky_max_points = 2048;

// The stored curve and the output point the integrand reads.
struct KratkyCurve {
  std::span<const double> s, intensity;  // ascending s (1/Å), at most 2048 points
  double factor = 0;                     // 4 / smax
  double s0 = 0;                         // current output point
};

// Smears the curve (n points s, I) at the m points s0 (none beyond s(n)) into smeared.
void kratky(int n, std::span<const double> s, std::span<const double> intensity, int m,
            std::span<const double> s0, std::span<double> smeared);
// The integrand at t: the curve at √(t² + s0²) times 4/smax.
double kratkyf(const KratkyCurve& curve, double t);
// y interpolated linearly at v in the ascending table x(1..n); 0 at or before x(1) and
// beyond x(n).
double linterp(int n, std::span<const double> x, std::span<const double> y, double v);

}  // namespace pelmo
