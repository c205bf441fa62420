// Angular units, rebinning and resolution smearing of curves. rebin: input point i stands for
// the triangle of unit area rising from s_{i−1} to its peak at s_i and falling to s_{i+1} (the
// end neighbours extrapolated, 2s_1 − s_2 and 2s_n − s_{n−1}); its share in a bin is the
// triangle's exact integral over the bin, taken from the triangle's cumulative area. Under
// formgen's master-grid rule the first points whose triangles begin below the first edge are
// left out whole, and the bins, extended by the last spacing to the data's end, are held to
// the 2048 of formgen's bin table.
#include "sasdata/curve_rebinning.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "sasdata/curve_conditioning.hpp"  // for regrid
#include "sys/dialogue.hpp"                // for askinum
#include "sys/messages.hpp"                // for i05mes

namespace pelmo {

namespace {

// True when the m output bins and their extension by the last spacing, edge by edge until the
// extrapolated end 2s_n − s_{n−1} of the data lies below the last edge, fit in the master-grid
// table. The extension bins only absorb mass beyond the grid; their count is all that matters.
bool master_grid_fits(int n_in, std::span<const double> s, int m, std::span<const double> t) {
  if (m > master_grid_bins) return false;
  if (n_in < 2 || m < 2) return true;
  const double step = t[m - 1] - t[m - 2];
  const double data_end = 2 * s[n_in - 1] - s[n_in - 2];
  double edge = t[m - 1] + step / 2;
  int bins = m;
  while (data_end >= edge) {
    if (++bins > master_grid_bins) return false;
    edge += step;
  }
  return true;
}

}  // namespace

double angular_unit_factor(int code) {
  switch (code) {
    case 2: return static_cast<double>(0.1f);
    case 3: return 6.283185307179586;
    case 4: return static_cast<double>(0.6283185307179586f);
    default: return 1.0;
  }
}

void angscal(int n, std::span<double> s, double& factor) {
  int unit = 0;
  while (true) {
    unit = std::fabs(factor - 0.1) < 0.001 ? 2 : 1;
    factor = 1.0;
    i05mes("Angular units in the input file:   ");
    i05mes("4*pi*sin(theta)/lambda [1/angstrom] (1)");
    i05mes("4*pi*sin(theta)/lambda [1/nm]       (2)");
    i05mes("2 *  sin(theta)/lambda [1/angstrom] (3)");
    askinum("2 *  sin(theta)/lambda [1/nm]  (4)", unit);
    if (unit >= 1 && unit <= 4) break;
  }
  if (unit == 1) return;
  factor = unit == 2 ? static_cast<double>(0.1f) : unit == 3 ? 6.283185307179586 : 0.6283185307179586;
  for (int i = 0; i < n; ++i) s[i] *= factor;
}

bool rebin(int n_in, std::span<const double> s, std::span<const double> intensity,
           std::span<const double> sigma, int n_out, std::span<const double> t,
           std::span<double> intensity_out, std::span<double> sigma_out, RebinRule rule) {
  const int m = n_out;
  if (m < 1) return true;
  if (rule == RebinRule::master_grid && !master_grid_fits(n_in, s, m, t)) return false;
  std::vector<double> edge(m + 1);
  for (int k = 0; k + 1 < m; ++k) edge[k] = t[k] - (t[k + 1] - t[k]) / 2;
  const double last_step = m > 1 ? t[m - 1] - t[m - 2] : 0.0;
  edge[m - 1] = t[m - 1] - last_step / 2;
  edge[m] = t[m - 1] + last_step / 2;
  std::vector<double> weight(m, 0.0), sum(m, 0.0), variance(m, 0.0);
  // One point has no neighbour to give its triangle a width: every bin stays empty.
  for (int i = 0; n_in >= 2 && i < n_in; ++i) {
    const double b = s[i];
    const double a = i > 0 ? s[i - 1] : 2 * s[0] - s[1];
    const double c = i + 1 < n_in ? s[i + 1] : 2 * s[n_in - 1] - s[n_in - 2];
    if (rule == RebinRule::master_grid && a < edge[0]) continue;
    // The bins that the triangle [a, c] reaches.
    const int first = std::max(0, static_cast<int>(std::upper_bound(edge.begin(), edge.end(), a) -
                                                   edge.begin()) - 1);
    for (int k = first; k < m && edge[k] < c; ++k) {
      const double share = triangle_share(a, b, c, edge[k], edge[k + 1]);
      if (share <= 0) continue;
      weight[k] += share;
      sum[k] += share * intensity[i];
      variance[k] += share * sigma[i] * sigma[i];
    }
  }
  for (int k = 0; k < m; ++k) {
    intensity_out[k] = weight[k] > 0 ? sum[k] / weight[k] : 0.0;
    sigma_out[k] = weight[k] > 0 ? std::sqrt(std::fabs(variance[k])) / weight[k] : 0.0;
  }
  return true;
}

void aigrid(int n_c, std::span<const double> s, std::span<const double> curve,
            std::span<const double> abscissae, int n_e, int n_f, std::span<double> values) {
  for (int i = 0; i < n_e; ++i) {
    regrid(n_c, s, curve, n_f, abscissae.subspan(i * resolution_stride, n_f),
           values.subspan(i * resolution_stride, n_f));
  }
}

void smear(int n_e, int n_f, std::span<const double> values, std::span<const double> weights,
           std::span<double> out) {
  for (int i = 0; i < n_e; ++i) {
    double sum = 0;
    for (int j = 0; j < n_f; ++j) {
      sum += weights[i * resolution_stride + j] * values[i * resolution_stride + j];
    }
    out[i] = sum;
  }
}

}  // namespace pelmo
