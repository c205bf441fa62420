// Debye intensity of a dummy-residue model (residues and dummy waters) at the knots, with
// every pair distance quantised into one of 1024 bins and sin(x)/x read from a 500000-point
// table at whole-number strides; the update after a move touches only the pairs of the moved
// points, its sum over the model split across threads.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "sasdata/debye_tables.hpp"  // for sinc_points, water_type, TypePairProducts

namespace pelmo::beadchain {

// Sizes of the tables.
inline constexpr int max_knots = 256;
inline constexpr int distance_bins = 1024;

// The points of a model: residues first, then the waters. Positions in Å; the polar radius of
// a water is its shell radius (its weight is its square).
struct ResiduePoints {
  std::vector<std::array<double, 3>> xyz;
  std::vector<double> radius;  // polar r
  std::vector<int> type;
  int count() const { return static_cast<int>(xyz.size()); }
};

// The tables of sinctab: the sinc table, the form-factor products at the knots and the bins.
struct DebyeTables {
  int knots = 0;
  double sinc_step = 0.0;  // δx
  double knot_step = 0.0;  // Δs, 1/Å
  int max_stride = 0;      // t_max
  double bin_width = 0.0;  // h, Å
  std::vector<double> sinc;                           // sinc(j·δx), j = 0..499999
  TypePairProducts product;                           // 2 f_a f_b per knot: (0,0), (1,0), (1,1)
  std::vector<int> stride;                            // per bin (0-based)
  bool clamp_warned = false;
  // The product row of two types.
  const std::vector<double>& pair_product(int a, int b) const { return product[a + b]; }
  // The bin (0-based) of a distance, clamped to the last one (with one warning).
  int bin_of(double distance);
  // The bin distance r_b of a 0-based bin.
  double bin_distance(int bin) const { return bin * bin_width; }
};

// Pair bins of all pairs i > j (0-based), at i(i − 1)/2 + j; 16 bits each, 0-based bins.
using PairBins = std::vector<std::uint16_t>;
inline std::size_t pair_index(int i, int j) {
  return static_cast<std::size_t>(i) * (i - 1) / 2 + j;
}

// The message when a distance lies beyond the last bin (written once per table).
inline constexpr const char* bins_clamped_text =
    " - Warning: distances beyond the bin table were set to its last bin";

// Builds the sinc table for arguments up to x_max (2·(M + Rsearch)·s_nk), the product table
// of the water and residue form factors at the knots, and the bins.
DebyeTables sinctab(double x_max, int knots, std::span<const double> knot_s,
                    std::span<const double> water_ff, std::span<const double> residue_ff);

// Full intensity of the points at the knots; fills the pair-bin table.
void drmint(const ResiduePoints& points, DebyeTables& tables, PairBins& bins,
            std::span<double> intensity);

// The changed pairs of a trial move: packed index and new bin.
struct ChangedPair {
  std::size_t index;
  std::uint16_t bin;
};

// Trial intensity after the points of `moved` (0-based, each once) go to `trial_xyz` (same
// order); the polar radius of every water must already be its trial shell radius. Returns the
// changed pairs in `changed`. The sum over the model runs on the run time's threads.
void drmupdate(const ResiduePoints& points, DebyeTables& tables, const PairBins& bins,
               std::span<const double> intensity, std::span<const int> moved,
               std::span<const std::array<double, 3>> trial_xyz, std::vector<ChangedPair>& changed,
               std::span<double> trial_intensity);

namespace detail {
// The pairs of moved point `moved_point` (at list position q) with every point not earlier in the list, their
// new bins appended to `changed` and kept per point in new_bin (−1 for the points skipped).
// list_position holds each point's position in the moved list, −1 when it is not moved.
void pairs_of_moved_point(const ResiduePoints& points, DebyeTables& tables,
                          std::span<const int> list_position, int q, int moved_point,
                          std::span<const std::array<double, 3>> trial_xyz,
                          std::vector<int>& new_bin, std::vector<ChangedPair>& changed);
}  // namespace detail

// Commits an accepted move: moved points take their trial positions, changed pairs their bins.
void drmput(ResiduePoints& points, PairBins& bins, std::span<const int> moved,
            std::span<const std::array<double, 3>> trial_xyz,
            std::span<const ChangedPair> changed);

// Sets the number of threads of the update (0: the run time's default); no effect without
// the parallel run time.
void set_update_threads(int threads);
// Sets the number of pair-knot terms per moved point (points × knots) from which the update
// runs on several threads (default 16384; 0: always).
void set_update_parallel_floor(int terms);

}  // namespace pelmo::beadchain
