// Moving the multipole amplitudes of a rigid subunit without going back to its atoms: a turn
// by Euler angles (and optionally a further turn about an axis) and a shift, done as two
// amplitude rotations around one translation along +Z; and the sums over the icosahedral and
// cubic mates of a placed subunit.
#pragma once

#include <array>
#include <span>
#include <string_view>

#include "sasdata/multipole_algebra.hpp"  // for AmplitudeSet

namespace pelmo {

// Amplitudes of the subunit turned by (α, β, γ) about its origin and then shifted by `shift`
// (Å), orders 0..order with the harmonics of non-zero mask entries, n points of s (1/Å); a
// full coefficient table stops with " Error: recompute amplitudes with lower LM or NS".
void ampmovs(const AmplitudeSet& in, int order, std::span<const int> mask,
             std::span<const double> s, int n, double alpha, double beta, double gamma,
             const std::array<double, 3>& shift, AmplitudeSet& out);
// As ampmovs with the turn by ω about the axis (θ, φ) after the Euler turn; on return θ, φ, ω
// hold the Euler angles of the Euler turn followed by the axis turn.
void ampmove(const AmplitudeSet& in, int order, std::span<const int> mask,
             std::span<const double> s, int n, double alpha, double beta, double gamma,
             double& theta, double& phi, double& omega, const std::array<double, 3>& shift,
             AmplitudeSet& out);
// Replaces the amplitudes of one placed subunit (orders 0..order, n points) by the sum over
// its 60 icosahedral mates, 5-fold axis along Z; every amplitude left is real.
void symcopy(AmplitudeSet& a, int order, int n);
// The same for the cubic mates of "P23 " (12) or "P432" (24); another symbol stops with
// " -E-- Not a cubic symmetry:" and the symbol.
void cubmates(std::string_view symbol, AmplitudeSet& a, int order, int n);

// The stop texts.
inline constexpr const char* ampmove_table_full =
    " Error: recompute amplitudes with lower LM or NS";
inline constexpr const char* cubmates_not_cubic = " -E-- Not a cubic symmetry:";

// Polar angle and azimuth of the icosahedral 3-fold and 2-fold axes (azimuth π/5 for both),
// and of the cubic body diagonal (arccos(1/√3), π/4): the axes the coordinate mates use too.
inline constexpr double icosahedral_threefold_theta = 0.6523581397843682;
inline constexpr double icosahedral_twofold_theta = 1.0172219678978514;
inline constexpr double icosahedral_axis_phi = 0.6283185307179586;
inline constexpr double cubic_diagonal_theta = 0.9553166181245093;
inline constexpr double cubic_diagonal_phi = 0.7853981633974483;

}  // namespace pelmo
