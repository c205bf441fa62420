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

}  // namespace pelmo
