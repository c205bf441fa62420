// Inertia-tensor shape terms of the anisometry penalty.
#include "anisometry.hpp"

#include <algorithm>
#include <cmath>

#include "num/eigen.hpp"  // for f02rsm1

namespace pelmo::beadchain {

// Rates the shape of a point set by the principal moments of its inertia tensor, averaged over the
// points. drmaxes centres the points and gets the moments from an eigenvalue solver, while
// drmaniso keeps z as a given axis and solves the remaining 2×2 block in closed form. Both leave
// the anisometry at zero when the moments differ by no more than 10·eps.
ShapeTerms drmaxes(std::span<const std::array<double, 3>> xyz, double eps) {
  const double n = static_cast<double>(xyz.size());
  std::array<double, 3> c{};
  for (const auto& x : xyz) {
    for (int k = 0; k < 3; ++k) c[k] += x[k] / n;
  }
  std::array<double, 9> a{};
  for (const auto& p : xyz) {
    const double x = p[0] - c[0], y = p[1] - c[1], z = p[2] - c[2];
    a[0] += (y * y + z * z) / n;
    a[4] += (x * x + z * z) / n;
    a[8] += (x * x + y * y) / n;
    a[1] -= x * y / n;
    a[2] -= x * z / n;
    a[5] -= y * z / n;
  }
  a[3] = a[1];
  a[6] = a[2];
  a[7] = a[5];
  std::array<double, 3> d{}, e{};
  int ifail = 0;
  f02rsm1(a, d, e, 3, 3, ifail);  // a failure is reported by the solver; its values are used
  const double l1 = d[0], l2 = d[1], l3 = d[2], t = 10 * eps;
  ShapeTerms s;
  if (l1 - l3 > t && l1 + l3 > t) {
    s.anisometry = (l1 - l3) / (l1 + l3);
    // g sets the middle moment against the mean of the outer two. Moments 3, 3, 1 give g = 1,
    // anisometry 0.5 and non_oblate 0.5, while non_prolate stays 0.
    const double g = l2 - (l1 + l3) / 2;
    if (g < 0) {
      s.non_prolate = -3 * g / (l1 + l3);
    } else {
      s.non_oblate = 2 * g / (l1 + l3);
    }
  }
  return s;
}

ShapeTerms drmaniso(std::span<const std::array<double, 3>> xyz, double eps,
                    std::string_view direction) {
  const double n = static_cast<double>(xyz.size());
  double zbar = 0;
  for (const auto& x : xyz) zbar += x[2] / n;
  double axx = 0, ayy = 0, axy = 0, izz = 0;
  for (const auto& p : xyz) {
    const double x = p[0], y = p[1], z = p[2] - zbar;
    axx += (y * y + z * z) / n;
    ayy += (x * x + z * z) / n;
    axy -= x * y / n;
    izz += (x * x + y * y) / n;
  }
  // Eigenvalues of the x-y block, mu1 >= mu2: axx = 5, ayy = 1, axy = 0 gives 5 and 1.
  const double mean = (axx + ayy) / 2, half = std::sqrt(std::pow((axx - ayy) / 2, 2) + axy * axy);
  const double mu1 = mean + half, mu2 = mean - half;
  ShapeTerms s;
  // Any other direction counts as across, where mu2 takes the place of izz as the long axis's
  // moment.
  if (direction == "Along") {
    s.non_prolate = 3 * std::max(0.5 - mu2 / (mu1 + izz), 0.0);
    s.non_oblate = 2 * std::max(mu1 / (izz + mu2) - 0.5, 0.0);
  } else {
    const double hi = std::max(izz, mu1), lo = std::min(izz, mu1);
    s.non_prolate = 3 * std::max(0.5 - lo / (hi + mu2), 0.0);
    s.non_oblate = 2 * std::max(std::max(mu2, izz) / (std::min(mu2, izz) + mu1) - 0.5, 0.0);
  }
  const double u = std::max(izz, mu1), v = std::min(mu2, izz), t = 10 * eps;
  if (u - v > t && u + v > t) s.anisometry = (u - v) / (u + v);
  return s;
}

}  // namespace pelmo::beadchain
