// Final parameters of a solution.
#include "final_parameters.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "error_estimation.hpp"  // for rgyri0

namespace pelmo::pdis {

namespace {

// Derives Rg and I(0) of a solution twice: from a line fitted by alin to the log intensity on a
// small-angle grid, and from p itself through rgyri0. The grid comes first, since its step decides
// how many points the fit uses; it needs at least two data angles.
const double rounding_nudge = static_cast<double>(0.1f);
constexpr int max_small_angle_steps = 28;

}  // namespace

void alin(int n, int first, std::span<const double> x, std::span<const double> y, double& slope,
          double& intercept) {
  if (n < 1) {
    slope = intercept = std::numeric_limits<double>::quiet_NaN();
    return;
  }
  double s1 = 0, s2 = 0, sy = 0, sxy = 0;
  for (int i = first; i < first + n; ++i) {
    s1 += x[i];
    s2 += x[i] * x[i];
    sy += y[i];
    sxy += x[i] * y[i];
  }
  // d vanishes when all x coincide, as with n = 1, leaving no finite line; final_parameters passes
  // at least three points.
  const double d = n * s2 - s1 * s1;
  slope = (n * sxy - s1 * sy) / d;
  intercept = (s2 * sy - s1 * sxy) / d;
}

SmallAngleGrid small_angle_grid(std::span<const double> s) {
  SmallAngleGrid grid;
  double spacing = s[1] - s[0];
  // Equal first angles: the first positive spacing of the data stands for it.
  for (std::size_t i = 1; !(spacing > 0) && i + 1 < s.size(); ++i) spacing = s[i + 1] - s[i];
  const double ratio = s[0] / spacing + rounding_nudge;
  // The negated test keeps NaN and infinity out of the int conversion. Angles 0.01 and 0.015 give
  // ratio 2.1, so k = 2 and step 0.005.
  int k = !(ratio < max_small_angle_steps) ? max_small_angle_steps : static_cast<int>(ratio);
  if (std::isnan(ratio)) k = 1;
  grid.k = std::max(k, 1);
  grid.step = s[0] / grid.k;
  // Data starting at s = 0 would otherwise put every grid point at 0.
  if (grid.step < 1e-4) grid.step = spacing;
  for (int i = 0; i < grid.k + 3; ++i) grid.s.push_back(i * grid.step);
  return grid;
}

int grade_index(double total) {
  // Later tests overwrite earlier ones and the bounds are exclusive: 0.5 gives 2, 0.51 gives 3.
  int index = 1;
  if (total > 0.3) index = 2;
  if (total > 0.5) index = 3;
  if (total > 0.75) index = 4;
  if (total > 0.9) index = 5;
  return index;
}

FinalParameters final_parameters(int job_type, const RealSpaceGrid& grid, const KernelTable& table,
                                 std::span<const double> p, std::span<const double> s,
                                 double scale, double shell_factor, double total) {
  FinalParameters result;
  result.small_angles = small_angle_grid(s);
  const std::vector<double>& small = result.small_angles.s;
  std::vector<double> r(grid.nreal);
  for (int k = 0; k < grid.nreal; ++k) r[k] = grid.knot(k + 1);
  const int n = static_cast<int>(s.size()), n_small = static_cast<int>(small.size());
  result.regularised_data.assign(n, 0.0);
  desmi(r, grid.nreal, p, s, n, result.regularised_data, table.power, table);
  std::vector<double> i_small(n_small), log_small(n_small), s2(n_small);
  desmi(r, grid.nreal, p, small, n_small, i_small, table.power, table);
  for (int k = 0; k < n_small; ++k) {
    log_small[k] = std::log(1e-20 + std::fabs(scale * i_small[k]));
    s2[k] = small[k] * small[k];
  }
  // Counts points from s = 0 to about s·rmax = 2: step 0.005 with rmax 150 gives 3.67, so 3
  // points.
  const double guinier = 2 / (result.small_angles.step * grid.rmax) + 1;
  result.guinier_points = guinier < n_small ? std::max(static_cast<int>(guinier), 3) : n_small;
  double slope = 0, intercept = 0;
  alin(result.guinier_points, 0, s2, log_small, slope, intercept);
  const double factor = job_type == job_flat ? 1.0 : job_type == job_rods ? 2.0 : 3.0;
  result.rg_reciprocal = std::sqrt(factor * std::fabs(slope));
  result.i0_reciprocal = std::exp(intercept);
  result.log10_small.resize(n_small);
  for (int k = 0; k < n_small; ++k) result.log10_small[k] = log_small[k] * std::log10(std::exp(1.0));
  double i0 = 0;
  // For job type 2 this changes nothing, so both real-space values stay 0.
  rgyri0(job_type, table.power, grid.nreal, r, p, result.rg_real, i0);
  result.i0_real = scale * i0 * shell_factor;
  result.grade = grade_index(total);
  return result;
}

}  // namespace pelmo::pdis
