// The overall parameters of a solution: Rg and I(0) from the regularised intensity extrapolated
// to s = 0 (reciprocal space, a Guinier line through the first small-angle points) and from the
// distribution itself (real space), and the grade of the total estimate.
#pragma once

#include <span>
#include <vector>

#include "design_matrix.hpp"  // for RealSpaceGrid
#include "kernel_table.hpp"   // for KernelTable

namespace pelmo::pdis {

// Least-squares line y = slope·x + intercept through the n points first..first+n-1 (0-based);
// not-a-number for n < 1.
void alin(int n, int first, std::span<const double> x, std::span<const double> y, double& slope,
          double& intercept);

// The small-angle grid: K + 3 points k·h' from 0, K = trunc(s1/(s2 - s1) + 0.1) within 1..28,
// h' = s1/K, or s2 - s1 when that is below 1e-4. Equal first angles take the first positive
// spacing of the data.
struct SmallAngleGrid {
  int k = 1;
  double step = 0;
  std::vector<double> s;
};
SmallAngleGrid small_angle_grid(std::span<const double> s);

struct FinalParameters {
  double rg_reciprocal = 0, i0_reciprocal = 0;
  double rg_real = 0, i0_real = 0;
  int guinier_points = 0;                // n_G
  SmallAngleGrid small_angles;
  std::vector<double> log10_small;       // lg of Imax·I_reg on the small-angle grid
  std::vector<double> regularised_data;  // I_reg at the data points (before Imax)
  int grade = 1;                         // 1..5
};

// Steps after a solution p (all knots) at the chosen ALPHA; scale is Imax, shell_factor the
// extra I(0) factor of thick shells (1 otherwise).
FinalParameters final_parameters(int job_type, const RealSpaceGrid& grid, const KernelTable& table,
                                 std::span<const double> p, std::span<const double> s,
                                 double scale, double shell_factor, double total);

// Grade index 1..5 of a total estimate.
int grade_index(double total);

}  // namespace pelmo::pdis
