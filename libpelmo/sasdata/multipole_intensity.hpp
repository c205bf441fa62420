// Scattered intensity of a multipole amplitude set and the cross term of two sets: the
// orientational average of |A(s)|² and of 2 Re(A·conj B) from the spherical-harmonics
// expansion, with each m > 0 term counted twice for its −m partner.
#pragma once

#include <span>

#include "sasdata/multipole_algebra.hpp"  // for AmplitudeSet

namespace pelmo {

// Intensity at each s point from orders l1..l2: 2π² Σ (|A_l0|² + 2 Σ_m |A_lm|²); 0 when l1 > l2.
void intsum(const AmplitudeSet& a, int l1, int l2, int n, std::span<double> intensity);
// Cross term 4π² Σ (Re A_l0·conj B_l0 + 2 Σ_m Re A_lm·conj B_lm) from orders l1..l2, so that
// the intensity of the two bodies together is intsum(A) + intsum(B) + cross(A, B).
void cross(const AmplitudeSet& a, const AmplitudeSet& b, int l1, int l2, int n,
           std::span<double> intensity);

// The sum of intsum (factor 2π²) and cross (factor 4π²) at one point, from the packed
// amplitudes a and b of that point: Σ (Re A_l0·conj B_l0 + 2 Σ_m Re A_lm·conj B_lm), l1..l2.
inline constexpr double intsum_factor = 19.739208802178716;
inline constexpr double cross_factor = 39.47841760435743;
double order_sum(const Complex* a, const Complex* b, int l1, int l2);

}  // namespace pelmo
