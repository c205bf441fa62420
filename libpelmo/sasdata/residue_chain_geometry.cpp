// Reference pseudo-angle distributions of native proteins, as the method was published with
// them (single-precision values kept), their bin spreads, and the two-bin spreading that makes
// the histogram of a few angles smooth enough to compare with them.
#include "sasdata/residue_chain_geometry.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace pelmo {
namespace {

// All residues: bins 16 to 30 non-zero.
constexpr std::array<float, angle_distribution_bins> all_angles = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0.002f, 0.015f, 0.138f, 0.249f, 0.116f, 0.059f, 0.054f, 0.062f, 0.074f, 0.067f, 0.054f,
    0.046f, 0.034f, 0.020f, 0.010f, 0, 0, 0, 0, 0, 0};

// Loop residues: bins 17 to 30 non-zero.
constexpr std::array<float, angle_distribution_bins> loop_angles = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0.018f, 0.107f, 0.239f, 0.135f, 0.066f, 0.085f, 0.089f, 0.081f, 0.062f, 0.045f, 0.028f,
    0.028f, 0.013f, 0.004f, 0, 0, 0, 0, 0, 0};

// The division by the 35 degrees of freedom of the 36 bins.
constexpr double per_degree_of_freedom = 0.02857142857142857;

}  // namespace

const std::array<float, angle_distribution_bins>& all_residue_angles() { return all_angles; }

const std::array<float, angle_distribution_bins>& loop_residue_angles() { return loop_angles; }

const std::array<double, angle_distribution_bins>& angle_bin_spreads() {
  static const std::array<double, angle_distribution_bins> spreads = [] {
    std::array<double, angle_distribution_bins> w{};
    for (int b = 1; b <= angle_distribution_bins; ++b) {
      // 0.7 and 0.1 as the method's single-precision constants carried into double.
      w[b - 1] = 0.01 * (0.7000000029802322 - std::abs(b - 19) / 36.0) +
                 0.10000000149011612 * static_cast<double>(loop_angles[b - 1]);
    }
    return w;
  }();
  return spreads;
}

void spread_angle(AngleHistogram& h, double angle) {
  const double x = 0.2 * angle;
  const int d = static_cast<int>(std::floor(x));
  const double f = x - d;
  const int e = std::clamp(d + 1, 1, angle_distribution_bins);
  if (f > 0.5) {
    h[e] += 1.5 - f;
    h[std::min(e + 1, angle_distribution_bins)] += f - 0.5;
  } else {
    h[e] += f + 0.5;
    h[d <= 0 ? 1 : e - 1] += 0.5 - f;
  }
}

double angle_distribution_penalty(const AngleHistogram& h, int counted,
                                  const std::array<float, angle_distribution_bins>& reference) {
  const std::array<double, angle_distribution_bins>& sigma = angle_bin_spreads();
  double sum = 0;
  for (int b = 1; b <= angle_distribution_bins; ++b) {
    const double r = (static_cast<double>(reference[b - 1]) - h[b] / counted) / sigma[b - 1];
    sum += r * r;
  }
  return std::sqrt(sum * per_degree_of_freedom);
}

}  // namespace pelmo
