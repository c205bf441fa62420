// A measure of how alike two bead models or point sets are in shape: each set centred and
// turned onto its principal axes, then the normalized spatial discrepancy (NSD) of the two,
// the best over the eight sign choices of the axes. NSD: every point's squared distance to the
// nearest point of the other set, scaled by the other set's squared fineness (the mean
// nearest-neighbour distance within a set), averaged over both sets, square root; below 1 the
// sets agree at the resolution of their points. Later the suite's own nsd can replace nsd_of.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "num/eigen.hpp"  // for f02rsm1

namespace pelmo::test {

using Points = std::vector<std::array<double, 3>>;

// Centre, radius of gyration and the points in the frame of their principal axes.
struct AlignedPoints {
  Points points;
  double rg = 0.0;
};

inline AlignedPoints principal_frame(const Points& in) {
  AlignedPoints out;
  const double n = static_cast<double>(in.size());
  std::array<double, 3> c{};
  for (const auto& p : in)
    for (int k = 0; k < 3; ++k) c[k] += p[k] / n;
  std::vector<double> cov(9, 0.0);
  for (const auto& p : in) {
    for (int a = 0; a < 3; ++a)
      for (int b = 0; b < 3; ++b) cov[a + 3 * b] += (p[a] - c[a]) * (p[b] - c[b]) / n;
  }
  out.rg = std::sqrt(cov[0] + cov[4] + cov[8]);
  std::vector<double> d(3), e(3);
  int ifail = 0;
  f02rsm1(cov, d, e, 3, 3, ifail);  // eigenvectors in the columns of cov
  for (const auto& p : in) {
    std::array<double, 3> q{};
    for (int k = 0; k < 3; ++k)
      for (int a = 0; a < 3; ++a) q[k] += cov[a + 3 * k] * (p[a] - c[a]);
    out.points.push_back(q);
  }
  return out;
}

inline double nearest_squared(const std::array<double, 3>& p, const Points& set,
                              std::size_t skip = static_cast<std::size_t>(-1)) {
  double best = 1e20;
  for (std::size_t j = 0; j < set.size(); ++j) {
    if (j == skip) continue;
    const double dx = set[j][0] - p[0], dy = set[j][1] - p[1], dz = set[j][2] - p[2];
    best = std::min(best, dx * dx + dy * dy + dz * dz);
  }
  return best;
}

inline double squared_fineness(const Points& set) {
  double sum = 0.0;
  for (std::size_t i = 0; i < set.size(); ++i) sum += std::sqrt(nearest_squared(set[i], set, i));
  const double f = sum / static_cast<double>(set.size());
  return f * f;
}

inline double nsd_of(const Points& a, const Points& b) {
  const double fa = squared_fineness(a), fb = squared_fineness(b);
  double sa = 0.0, sb = 0.0;
  for (const auto& p : a) sa += nearest_squared(p, b);
  for (const auto& p : b) sb += nearest_squared(p, a);
  return std::sqrt(0.5 * (sb / (b.size() * fa) + sa / (a.size() * fb)));
}

// The NSD of the two sets in their principal frames, the best over the axis sign choices.
inline double aligned_nsd(const Points& a, const Points& b) {
  const Points pa = principal_frame(a).points;
  const Points pb = principal_frame(b).points;
  double best = std::numeric_limits<double>::max();
  for (int signs = 0; signs < 8; ++signs) {
    Points flipped = pb;
    for (auto& p : flipped)
      for (int k = 0; k < 3; ++k)
        if (signs & (1 << k)) p[k] = -p[k];
    best = std::min(best, nsd_of(pa, flipped));
  }
  return best;
}

}  // namespace pelmo::test
