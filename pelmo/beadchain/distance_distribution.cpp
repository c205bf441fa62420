// Triangle-kernel distance distribution of the dummy-residue model.
#include "distance_distribution.hpp"

#include <algorithm>
#include <cmath>

#include "num/sorting.hpp"  // for ind2num

namespace pelmo::beadchain {
namespace {

// Spreads each pair of points over the distance distribution as a small triangle and keeps that
// sum current while points move. A full build goes through the pairs of the bin table; for a move,
// drmpairbins lists the affected pairs with their new bins, and drmprupd then swaps old kernels
// for new ones. Both routes share pair_weight and add_pair_kernel, so a removed kernel cancels the
// one added before.
constexpr double two_pi = 6.283185307179586;

// The radii come as an argument, not from points, so that drmprupd can weigh the same pair with
// its current and its trial radii.
double geometric(const ResiduePoints& points, std::span<const double> radius, int i) {
  return points.type[i] == water_type ? radius[i] * radius[i] : 1.0;
}

double amplitude(const ResiduePoints& points, const ZeroAngleAmplitudes& a, int i) {
  return points.type[i] == water_type ? a.water : a.residue;
}

double pair_weight(const ResiduePoints& points, std::span<const double> radius,
                   const ZeroAngleAmplitudes& a, int i, int j) {
  return amplitude(points, a, i) * amplitude(points, a, j) * geometric(points, radius, i) *
         geometric(points, radius, j) / two_pi;
}

}  // namespace

void add_pair_kernel(std::span<double> p, double w, double d, double sign) {
  constexpr int g = kernel_half_width;
  constexpr double inverse = 1.0 / g, inverse_squared = 1.0 / (g * g);
  const int np = static_cast<int>(p.size());
  const double x = d / distribution_step;
  // With d = 10.25, l is 10 and u is 0.25: the triangle touches points 8 to 14, from 0.03125 at
  // point 8 through 0.2986 at point 11 to 0.0035 at point 14, and the seven shares sum to 1.
  const int l = static_cast<int>(x);
  const double u = x - l;
  // Point j is 1-based as the triangle's pieces are numbered.
  auto add = [&](int j, double value) {
    // Shares beyond either end are dropped, not folded back, so a pair closer than 3 Å adds less
    // than its full weight.
    if (j >= 1 && j <= np) p[j - 1] += sign * w * value;
  };
  add(l + 1 - g, (1 - u) * (1 - u) * inverse_squared / 2);
  for (int j = l + 2 - g; j <= l; ++j) add(j, inverse - (l + 1 - j + u - 0.5) * inverse_squared);
  add(l + 1, inverse - (1 - u) * (1 - u) * inverse_squared / 2 - u * u * inverse_squared / 2);
  for (int j = l + 2; j <= l + g; ++j) add(j, inverse - (j - l - 1 + 0.5 - u) * inverse_squared);
  add(l + 1 + g, u * u * inverse_squared / 2);
}

void drmprhist(const ResiduePoints& points, const PairBins& bins, const DebyeTables& tables,
               const ZeroAngleAmplitudes& a, std::span<double> p) {
  std::fill(p.begin(), p.end(), 0.0);
  for (int i = 0; i < points.count(); ++i) {
    for (int j = 0; j < i; ++j) {
      add_pair_kernel(p, pair_weight(points, points.radius, a, i, j),
                      tables.bin_distance(bins[pair_index(i, j)]), 1.0);
    }
  }
}

void drmpairbins(const ResiduePoints& points, DebyeTables& tables, std::span<const int> moved,
                 std::span<const std::array<double, 3>> trial_xyz,
                 std::vector<ChangedPair>& changed) {
  const int n = points.count();
  changed.clear();
  // Maps a point to its place in moved, with -1 for one that stays; the entries of moved must
  // therefore be distinct and below n.
  std::vector<int> list_position(n, -1);
  for (std::size_t q = 0; q < moved.size(); ++q) list_position[moved[q]] = static_cast<int>(q);
  std::vector<int> new_bin;
  for (std::size_t q = 0; q < moved.size(); ++q) {
    detail::pairs_of_moved_point(points, tables, list_position, static_cast<int>(q), moved[q],
                                 trial_xyz, new_bin, changed);
  }
}

void drmprupd(const ResiduePoints& points, std::span<const double> current_radius,
              std::span<const double> trial_radius,
              const PairBins& bins, std::span<const ChangedPair> changed,
              const DebyeTables& tables, const ZeroAngleAmplitudes& a, std::span<double> p) {
  for (const ChangedPair& pair : changed) {
    int i = 0, j = 0;
    // ind2num counts pairs and points from 1, the arrays from 0. The order of i and j is
    // irrelevant, as pair_weight is symmetric.
    ind2num(static_cast<int>(pair.index + 1), i, j);
    --i;
    --j;
    // bins must still hold the old bins here; storing the new ones first would subtract the wrong
    // kernel.
    add_pair_kernel(p, pair_weight(points, current_radius, a, i, j),
                    tables.bin_distance(bins[pair.index]), -1.0);
    add_pair_kernel(p, pair_weight(points, trial_radius, a, i, j), tables.bin_distance(pair.bin),
                    1.0);
  }
}

}  // namespace pelmo::beadchain
