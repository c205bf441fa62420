// Anisometry measures. For principal moments λ1 ≥ λ2 ≥ λ3, t = λ2 − (λ1 + λ3)/2 is negative
// for an elongated body (rod: 0 and 1 in the two measures) and positive for a flat one (disk:
// 0.5 and 0).
#include "anisometry.hpp"

#include <algorithm>
#include <array>

#include "num/eigen.hpp"              // for f02rsm1
#include "num/machine_constants.hpp"  // for x02rmdc
#include "sasdata/body_contacts.hpp"  // for body_slot_atoms

namespace pelmo {
namespace {

// Calls f(x, y, z) for every atom of every body with a positive count.
template <class F>
void each_atom(int nb, std::span<const int> ca_count, std::span<const double> xyz, F f) {
  for (int b = 0; b < nb; ++b) {
    for (int i = 0; i < ca_count[b]; ++i) {
      const double* p = &xyz[3 * (static_cast<std::size_t>(b) * body_slot_atoms + i)];
      f(p[0], p[1], p[2]);
    }
  }
}

// Eigenvalues of a symmetric n × n matrix (lower triangle, column-major), decreasing.
template <std::size_t N>
std::array<double, N> eigenvalues(std::array<double, N * N> a) {
  std::array<double, N> d{}, e{};
  int ifail = 0;
  f02rsm1(a, d, e, static_cast<int>(N), static_cast<int>(N), ifail);
  std::sort(d.begin(), d.end(), [](double x, double y) { return x > y; });
  return d;
}

}  // namespace

void princax(int nb, std::span<const int> ca_count, std::span<const double> xyz,
             double& non_prolateness, double& non_oblateness) {
  static const double tau = 10 * x02rmdc(2);
  non_prolateness = non_oblateness = 0;
  double cx = 0, cy = 0, cz = 0;
  int n = 0;
  each_atom(nb, ca_count, xyz, [&](double x, double y, double z) { cx += x, cy += y, cz += z, ++n; });
  if (n == 0) return;
  cx /= n, cy /= n, cz /= n;
  std::array<double, 9> t{};  // lower triangle: (1,1) (2,1) (3,1) (2,2) (3,2) (3,3)
  each_atom(nb, ca_count, xyz, [&](double x, double y, double z) {
    const double dx = x - cx, dy = y - cy, dz = z - cz;
    t[0] += dy * dy + dz * dz, t[4] += dx * dx + dz * dz, t[8] += dx * dx + dy * dy;
    t[1] -= dx * dy, t[2] -= dx * dz, t[5] -= dy * dz;
  });
  for (double& v : t) v /= n;
  const std::array<double, 3> l = eigenvalues<3>(t);
  if (l[0] - l[2] <= tau || l[0] + l[2] <= tau) return;
  const double g = l[1] - (l[0] + l[2]) / 2;
  if (g < 0) {
    non_prolateness = -3 * g / (l[0] + l[2]);
  } else {
    non_oblateness = 2 * g / (l[0] + l[2]);
  }
}

void anisopen(int nb, std::span<const int> ca_count, std::span<const double> xyz,
              std::string_view direction, double& non_prolateness, double& non_oblateness) {
  non_prolateness = non_oblateness = 0;
  double cz = 0;
  int n = 0;
  each_atom(nb, ca_count, xyz, [&](double, double, double z) { cz += z, ++n; });
  if (n == 0) return;
  cz /= n;
  std::array<double, 4> a{};  // (1,1) (2,1) (1,2) (2,2)
  double izz = 0;
  each_atom(nb, ca_count, xyz, [&](double x, double y, double z) {
    const double dz = z - cz;
    a[0] += y * y + dz * dz, a[3] += x * x + dz * dz, a[1] -= x * y;
    izz += x * x + y * y;
  });
  for (double& v : a) v /= n;
  izz /= n;
  const std::array<double, 2> mu = eigenvalues<2>(a);
  // All moments 0 (every atom at one point of the Z axis): nothing to measure.
  if (mu[0] + izz <= 0 || mu[1] + izz <= 0) return;
  if (direction == "Along   ") {
    non_prolateness = 3 * std::max(0.0, 0.5 - mu[1] / (izz + mu[0]));
    non_oblateness = 2 * std::max(0.0, mu[0] / (mu[1] + izz) - 0.5);
  } else if (direction == "Across  ") {
    non_prolateness =
        3 * std::max(0.0, 0.5 - std::min(mu[0], izz) / (std::max(mu[0], izz) + mu[1]));
    non_oblateness =
        2 * std::max(0.0, std::max(mu[1], izz) / (std::min(mu[1], izz) + mu[0]) - 0.5);
  }
}

}  // namespace pelmo
