// Envelope geometry. The moments follow from ∫ r^n Y*_lm dω: V = R³·√(4π)/3·FP(3)_00, the first
// moments from FP(4)_1m (√6/4 and √3/4 turn them into x, y, z), ⟨r²⟩ from FP(5)_00.
#include "envelope_geometry.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "grid_hull_table.hpp"         // for hull_triangles, hull_neighbours
#include "sasdata/geometry.hpp"        // for angular_tables
#include "sasdata/multipole_tables.hpp"  // for indxlm
#include "shape_coefficients.hpp"      // for sqrt_four_pi

namespace pelmo::duoshape {
namespace {

// Derives size, position and surface measures of an envelope in two independent ways. envpar works
// from the power coefficients, for the sharp body and for the one with an interface layer, while
// gridpar, surftri and surfcurv work from the radii on the grid directions. The inputs are left
// unchanged. The two surface functions index fixed hull tables and therefore need a radius for
// each hull direction.
constexpr double sqrt_four_pi_over_3 = 1.1816359006036774;

}  // namespace

EnvelopeParameters envpar(const PowerCoefficients& fp, double r, double b) {
  EnvelopeParameters out;
  BodyParameters& p = out.sharp;
  const double f3 = fp.at(3, 1).real();
  const Complex f411 = fp.at(4, indxlm(1, 1)), f410 = fp.at(4, indxlm(1, 0));
  p.volume = r * r * r * f3 * sqrt_four_pi_over_3;
  // The conjugate of Y_11 carries −x in its real part and +y in its imaginary part, hence the
  // different signs.
  p.xc = -0.6123724356957945 * f411.real() / f3 * r;
  p.yc = 0.6123724356957945 * f411.imag() / f3 * r;
  p.zc = 0.4330127018922193 * f410.real() / f3 * r;
  // Subtracting the squared centre refers the radius to the centre of mass. A unit sphere scaled
  // by r = 10 gives a volume of 4188.8 and 7.75 here.
  p.rg = std::sqrt(std::abs(0.6 * r * r * fp.at(5, 1).real() / f3 - p.xc * p.xc - p.yc * p.yc -
                            p.zc * p.zc));
  out.layer = p;
  if (b != 0.0) {
    BodyParameters& q = out.layer;
    // laymom already divides by the power n, so the constants differ from those above: 2.894 is
    // √6/4 · 4/3 · √(4π).
    const double t = sqrt_four_pi * laymom(fp, b, 1, 3).real();
    const Complex s411 = laymom(fp, b, indxlm(1, 1), 4), s410 = laymom(fp, b, indxlm(1, 0), 4);
    const Complex s5 = laymom(fp, b, 1, 5);
    q.volume = r * r * r * t;
    q.xc = -2.8944050182330705 * r * s411.real() / t;
    q.yc = 2.8944050182330705 * r * s411.imag() / t;
    q.zc = 2.046653415892977 * r * s410.real() / t;
    const double e = r * r * sqrt_four_pi * s5.real() / t - q.xc * q.xc - q.yc * q.yc - q.zc * q.zc;
    const double d = r * r * sqrt_four_pi * s5.imag() / t;
    // This is the square root of the modulus of e + i·d, so a negative e still gives a real
    // radius.
    q.rg = std::sqrt(std::sqrt(e * e + d * d));
  }
  return out;
}

GridParameters gridpar(std::span<const double> radius) {
  const AngularTables& t = angular_tables();
  const int n = t.count;
  double a = 0.0, a5 = 0.0, mx = 0.0, my = 0.0, mz = 0.0, q_plus = 0.0, q_minus = 0.0;
  GridParameters g;
  for (int i = 0; i < n; ++i) {
    const double r = radius[i], r2 = r * r, r4 = r2 * r2;
    a += r2 * r;
    a5 += r4 * r;
    mx += r4 * t.sin_theta[i] * t.cos_phi[i];
    my += r4 * t.sin_theta[i] * t.sin_phi[i];
    mz += r4 * t.cos_theta[i];
    (r >= 0.0 ? q_plus : q_minus) += r2;
    g.rmax = std::max(g.rmax, r);
    // Both factors floored: a radius of exactly 0 would make the term infinite.
    const double floored = std::max(1e-7, std::abs(r));
    g.entropy -= std::log(floored * floored);
  }
  // Negative radii lower the sum of cubes, so the floor guards the divisions below against zero or
  // a negative total.
  a = std::max(a, 1e-30);
  g.xc = 0.75 * mx / a;
  g.yc = 0.75 * my / a;
  g.zc = 0.75 * mz / a;
  g.rg = std::sqrt(std::abs(0.6 * a5 / a - g.xc * g.xc - g.yc * g.yc - g.zc * g.zc));
  const double weight = 4.0 * M_PI / n;
  g.volume = weight * a / 3.0;
  g.sort = weight * (q_plus + q_minus);
  // The root of the share of squared radii that belongs to negative ones: 4 out of 100 gives 0.2.
  g.negativity = std::sqrt(q_minus / std::max(q_plus + q_minus, 1e-30));
  return g;
}

double surftri(std::span<const double> radius) {
  const AngularTables& t = angular_tables();
  assert(t.count == hull_direction_count && static_cast<int>(radius.size()) >= t.count);
  std::array<std::array<double, 3>, hull_direction_count> p{};
  for (int i = 0; i < hull_direction_count; ++i)
    p[i] = {radius[i] * t.sin_theta[i] * t.cos_phi[i], radius[i] * t.sin_theta[i] * t.sin_phi[i],
            radius[i] * t.cos_theta[i]};
  auto distance = [&](int i, int j) {
    const double dx = p[i][0] - p[j][0], dy = p[i][1] - p[j][1], dz = p[i][2] - p[j][2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
  };
  double area = 0.0;
  for (const auto& face : hull_triangles) {
    // The hull tables count directions from 1, the arrays from 0.
    const int i = face[0] - 1, j = face[1] - 1, k = face[2] - 1;
    const double a = distance(j, k), b = distance(i, k), c = distance(i, j);
    const double s = 0.5 * (a + b + c);
    // A degenerate face can round to a small negative product.
    area += std::sqrt(std::max(0.0, s * (s - a) * (s - b) * (s - c)));
  }
  return area;
}

double surfcurv(std::span<const double> radius) {
  assert(static_cast<int>(radius.size()) >= hull_direction_count);
  constexpr double eps = 1e-4;
  double total = 0.0;
  for (int i = 0; i < hull_direction_count; ++i) {
    const HullNeighbours& nb = hull_neighbours[i];
    double s = radius[i], q = 0.0;
    for (int k = 0; k < nb.count; ++k) {
      const double rj = radius[nb.of[k] - 1];
      s += rj;
      q += (radius[i] - rj) * (radius[i] - rj);
    }
    // Keeps the divisor positive when negative radii cancel the sum: s = −1 becomes about 0.00005.
    if (s < eps) s = eps / (std::abs(eps - s) + 1.0);
    total += q / s;
  }
  // Equal radii give 0, since the sum is built from squared differences between neighbours.
  return std::sqrt(std::abs(total) / 2.0);
}

}  // namespace pelmo::duoshape
