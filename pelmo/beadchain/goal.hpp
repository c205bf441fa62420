// The goal of beadchain: the weighted discrepancy of the scaled model intensity from the target
// at the knots plus the weighted chain and shape penalties.
#pragma once

#include <span>
#include <vector>

#include "beadchain.hpp"  // for ChainRun, Score

namespace pelmo::beadchain {

// Weights of the knots for the weighting index (0..6; Part of the dialogue); false for an
// index outside 0..6.
bool knot_weights(int index, std::span<const double> s, std::span<const double> target,
                  double tau, std::vector<double>& weight);

// Scale (and background) of the intensity by weighted least squares against the target, the
// fitted curve and R² into the score.
void fit_intensity(const ChainRun& run, std::span<const double> intensity, Score& score);

// The scale alone, a = Σ w²IT / Σ (wI)², the fitted curve a·I and R² = Σ (w(aI − T))² / Q
// into the score (background 0): the score of a model re-centred when its core is fixed.
void fit_scale_only(const ChainRun& run, std::span<const double> intensity, Score& score);

// The penalty sum of the score's parts with the run's weights.
double penalty(const ChainRun& run, const Score& score);

}  // namespace pelmo::beadchain
