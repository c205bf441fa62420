// The ellipsoid intensity. The nodes are those of the 10-point Gauss–Legendre rule mapped to
// [0, 1] (μ_k = (1 + t_k)/2 and (1 − t_k)/2), used for cos θ and for φ/(π/2); the squared
// cosines and sines and the weights are the program's seven-digit values.
#include "ellipsoid_scattering.hpp"

#include <array>
#include <cmath>

#include "sasdata/table_lookup.hpp"  // for anglin, arbff2

namespace pelmo::duoshape {
namespace {

// Computes an ellipsoid's intensity curve as a weighted sum of squared sphere amplitudes over 100
// directions. ellint first makes sure the caller's table reaches far enough, then works out one
// equivalent radius per direction, and last looks up the squared amplitude at s times that radius.
// The table outlives the call, so later calls that fit within its extent skip the 2000 amplitude
// evaluations.
constexpr int table_nodes = 2000;
constexpr double table_step_factor = 0.0005002501250625312;  // 1/1999
constexpr double four_pi_over_3_squared = 17.545963379714415;

constexpr std::array<double, 10> cos2_theta = {0.329978,    0.5136556,   0.7051041,  0.8696153,
                                               0.9740767,   0.1811037,   0.08026019, 0.02569456,
                                               0.004551974, 0.0001702175};
constexpr std::array<double, 10> sin2_theta = {0.670022,  0.4863444, 0.2948959, 0.1303847,
                                               0.02592325, 0.8188963, 0.9197398, 0.9743055,
                                               0.9954481, 0.9998298};
constexpr std::array<double, 10> cos2_phi = {0.3841371, 0.1853019, 0.06207023, 0.01118955,
                                             0.0004199342, 0.6158628, 0.814698, 0.9379297,
                                             0.9888104, 0.9995801};
constexpr std::array<double, 10> sin2_phi = {0.6158628, 0.8146981, 0.9379297, 0.9888104,
                                             0.9995801, 0.3841372, 0.185302, 0.06207025,
                                             0.01118958, 0.0004199147};
// Nodes k and k + 5 share the weight w_k.
constexpr std::array<double, 5> weights = {0.1477621, 0.1346334, 0.1095432, 0.07472567,
                                           0.03333567};

// The step is x_max/1999, which puts node 0 at x = 0 and node 1999 at x_max. The pairs (x, Φ²) are
// stored first and anglin then turns them into line segments in the same vector.
void build_table(EllipsoidTable& table, double x_max) {
  table.x_max = x_max;
  table.x_max_squared = x_max * x_max;
  const double h = x_max * table_step_factor;
  table.segments.assign(2 * table_nodes, 0.0);
  for (int n = 0; n < table_nodes; ++n) {
    const double x = n * h;
    const double phi = sphform(x);
    table.segments[2 * n] = x;
    table.segments[2 * n + 1] = phi * phi;
  }
  anglin(table.segments, table_nodes);
}

}  // namespace

double sphform(double x) {
  // Near zero the two terms almost cancel and x = 0 would give 0/0, hence the series below 0.1; at
  // x = 0.1 it yields about 0.9990004.
  if (x >= 0.1) return 3.0 * (std::sin(x) - x * std::cos(x)) / (x * x * x);
  const double x2 = x * x;
  return x2 * (x2 * 0.0035714285714 - 0.1) + 1.0;
}

void ellint(EllipsoidTable& table, double a1, double a2, double a3, int n,
            std::span<const double> s, double x_max, std::span<double> intensity) {
  const double a1s = a1 * a1, a2s = a2 * a2, a3s = a3 * a3;
  const double v2 = four_pi_over_3_squared * a1s * a2s * a3s;
  if (x_max > 0.0) {
    build_table(table, x_max);
  } else if (x_max < 0.0 && n > 0) {
    // The squared sines and cosines add up to about 1, so the longest axis bounds the radii and
    // the sum of squares is a generous limit: axes 50, 40 and 24 give √4676 = 68.4. The last s has
    // to be the largest.
    const double needed = (a1s + a2s + a3s) * s[n - 1] * s[n - 1];
    if (table.x_max_squared < needed) build_table(table, std::sqrt(needed));
  }
  // No usable table (no extent yet): nothing scatters beyond s = 0 in a zero-sized table.
  if (table.segments.empty()) {
    for (int i = 0; i < n; ++i) intensity[i] = s[i] == 0.0 ? v2 : 0.0;
    return;
  }
  // Taken from the stored extent and not from the argument, because a table kept from an earlier
  // call may reach further.
  const double h = table.x_max * table_step_factor;
  std::array<double, 100> radius{};
  for (int k = 0; k < 10; ++k)
    for (int j = 0; j < 10; ++j)
      radius[10 * k + j] =
          std::sqrt((a1s * cos2_phi[j] + a2s * sin2_phi[j]) * sin2_theta[k] + a3s * cos2_theta[k]);
  for (int i = 0; i < n; ++i) {
    double sum = 0.0;
    for (int k = 0; k < 5; ++k) {
      for (int j = 0; j < 5; ++j) {
        auto phi2 = [&](int kk, int jj) {
          return arbff2(table.segments, table_nodes, h, s[i] * radius[10 * kk + jj]);
        };
        // The five weights sum to about 0.5 and serve two nodes each, so the rule is normalised
        // and s = 0 gives V².
        sum += weights[k] * weights[j] *
               (phi2(k, j) + phi2(k, j + 5) + phi2(k + 5, j) + phi2(k + 5, j + 5));
      }
    }
    intensity[i] = v2 * sum;
  }
}

}  // namespace pelmo::duoshape
