// The distance distribution of a dummy-residue model: every pair of points spread from its
// binned distance over 1 Å points by a triangle of unit area and half-width 3 Å, weighted by
// the zero-angle amplitudes; full, and updated from the changed pairs of a move.
#pragma once

#include <span>
#include <vector>

#include "residue_scattering.hpp"  // for ResiduePoints, DebyeTables, PairBins, ChangedPair

namespace pelmo::beadchain {

inline constexpr int distribution_points = 1001;  // 1 Å each, centres at 0.5, 1.5, ... Å
inline constexpr int kernel_half_width = 3;       // G, in points
inline constexpr double distribution_step = 1.0;  // Δ, Å

// Zero-angle amplitudes of a water (12π·c/Nw) and of a residue.
struct ZeroAngleAmplitudes {
  double water = 0.0, residue = 0.0;
};

// Adds sign·(the triangle of weight w at distance d) to the distribution (0-based points).
void add_pair_kernel(std::span<double> p, double w, double d, double sign);

// The model distribution from the pair-bin table; waters weigh their polar radius squared.
void drmprhist(const ResiduePoints& points, const PairBins& bins, const DebyeTables& tables,
               const ZeroAngleAmplitudes& a, std::span<double> p);

// The pairs a move changes, with their new bins (each pair once).
void drmpairbins(const ResiduePoints& points, DebyeTables& tables, std::span<const int> moved,
                 std::span<const std::array<double, 3>> trial_xyz,
                 std::vector<ChangedPair>& changed);

// The trial distribution (a copy of the current one on entry): every changed pair's old
// kernel (current radii, old bin;
// the points give only the types) taken away and its new one (trial radii, new bin) added.
void drmprupd(const ResiduePoints& points, std::span<const double> current_radius,
              std::span<const double> trial_radius,
              const PairBins& bins, std::span<const ChangedPair> changed,
              const DebyeTables& tables, const ZeroAngleAmplitudes& a, std::span<double> p);

}  // namespace pelmo::beadchain
