// The normalized spatial discrepancy (Kozin & Svergun 2001) between two point sets after the
// first is brought onto its principal axes (largest extent along z, as the test bodies lie):
// NSD² = ½ [Σ_i ρ(a_i, B)² / (N_a d_b²) + Σ_j ρ(b_j, A)² / (N_b d_a²)], ρ the nearest distance
// to the other set, d the mean nearest-neighbour distance within a set. Of the four proper
// turns that keep the axes, the smallest value counts.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "num/eigen.hpp"

namespace pelmo::fastshape::testing {

using point = std::array<double, 3>;

inline double nearest(const point& p, const std::vector<point>& set, const point* skip = nullptr) {
  double best = std::numeric_limits<double>::max();
  for (const auto& q : set) {
    if (&q == skip) continue;
    best = std::min(best, (p[0] - q[0]) * (p[0] - q[0]) + (p[1] - q[1]) * (p[1] - q[1]) +
                              (p[2] - q[2]) * (p[2] - q[2]));
  }
  return std::sqrt(best);
}

inline double fineness(const std::vector<point>& set) {
  double sum = 0;
  for (const auto& p : set) sum += nearest(p, set, &p);
  return sum / set.size();
}

// The points centred and turned onto their principal axes, the axis of smallest moment (the
// longest extent) last.
inline std::vector<point> principal_frame(const std::vector<point>& points) {
  point c{0, 0, 0};
  for (const auto& p : points)
    for (int k = 0; k < 3; ++k) c[k] += p[k] / points.size();
  std::vector<double> a(9, 0.0), d(3), e(3);
  for (const auto& p : points) {
    const double v[3] = {p[0] - c[0], p[1] - c[1], p[2] - c[2]};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) a[j * 3 + i] += v[i] * v[j];  // covariance
  }
  int ifail = 0;
  f02rsm1(a, d, e, 3, 3, ifail);
  // Columns by decreasing eigenvalue of the covariance: the largest spread goes to z.
  std::array<int, 3> order = {0, 1, 2};
  std::sort(order.begin(), order.end(), [&](int x, int y) { return d[x] < d[y]; });
  std::vector<point> turned;
  for (const auto& p : points) {
    const double v[3] = {p[0] - c[0], p[1] - c[1], p[2] - c[2]};
    point q{};
    for (int k = 0; k < 3; ++k) {
      const int col = order[k];
      q[k] = v[0] * a[col * 3 + 0] + v[1] * a[col * 3 + 1] + v[2] * a[col * 3 + 2];
    }
    turned.push_back(q);
  }
  return turned;
}

inline double nsd(const std::vector<point>& model, const std::vector<point>& body) {
  const auto aligned = principal_frame(model);
  const double d_model = fineness(aligned), d_body = fineness(body);
  double best = std::numeric_limits<double>::max();
  for (const auto& sign : {point{1, 1, 1}, point{-1, -1, 1}, point{-1, 1, -1}, point{1, -1, -1}}) {
    std::vector<point> a = aligned;
    for (auto& p : a)
      for (int k = 0; k < 3; ++k) p[k] *= sign[k];
    double s1 = 0, s2 = 0;
    for (const auto& p : a) s1 += std::pow(nearest(p, body), 2);
    for (const auto& q : body) s2 += std::pow(nearest(q, a), 2);
    const double value =
        std::sqrt(0.5 * (s1 / (a.size() * d_body * d_body) + s2 / (body.size() * d_model * d_model)));
    best = std::min(best, value);
  }
  return best;
}

}  // namespace pelmo::fastshape::testing
