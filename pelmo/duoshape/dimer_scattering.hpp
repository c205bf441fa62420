// Two further intensities of the envelope: the dimer of two monomer copies at ±d/2 along Z
// (the monomer amplitudes moved by the translation coefficients of almgrz, the pair giving
// twice the real part), and the scattering of density fluctuations at the surface, a layer
// modulated by a zonal harmonic of order L2 averaged over random orientations of the body.
#pragma once

#include <span>
#include <string_view>

#include "envelope_scattering.hpp"        // for PowerCoefficients
#include "sasdata/multipole_algebra.hpp"  // for AmplitudeSet, TranslationCoefficients

namespace pelmo::duoshape {

// Dimer intensities from the monomer amplitudes of orders 0..LI (harmonics marked in mask2)
// moved by the coefficients of the last almgrz call (same points, orders and mask) into bd
// (orders 0..LD, the doubled real parts): 2π² Σ ((Re B_l0)² + 2Σ_m (Re B_lm)²).
void dimint(const AmplitudeSet& amp, int intensity_order, std::span<const int> mask2, int n,
            AmplitudeSet& bd, int dimer_order, const TranslationCoefficients& translation,
            std::span<double> intensity);

// A_lm(s_i) of the surface layer modulated by the zonal harmonic of order L2, each multiplied
// by del (Å, the typical size of the fluctuations), into amp.
void inhamp(int l, int m, const PowerCoefficients& fp, double r, int powers,
            std::span<const double> s, int n, AmplitudeSet& amp, double del, int intensity_order,
            int l2);

// fprot = fp rotated by the Euler angles (α, β, γ), orders 0..LI, every power block.
void rotflm(const PowerCoefficients& fp, int intensity_order, int powers, double alpha,
            double beta, double gamma, PowerCoefficients& fprot);

// The inhomogeneity intensity averaged over the unrotated body and nmc random orientations
// drawn from the minutes and seconds of the 24-character stamp (negative nmc counts as 0).
void inhint(const PowerCoefficients& fp, int intensity_order, double r, int powers,
            std::span<const double> s, int n, int l2, double del, int nmc,
            std::string_view stamp, std::span<double> intensity);

}  // namespace pelmo::duoshape
