// beadchainp: the run of beadchain with the goal of the distance distribution: the model's
// triangle-kernel p(r) against the file's on a 1 Å grid, its outputs .hst, .pdb and the
// final check of the curve (.fir).
#pragma once

#include <string>
#include <vector>

#include "beadchain.hpp"  // for ChainRun

namespace pelmo::beadchain {

// The comparison of the model distribution with the file's: points r_m = m − 0.5 Å.
struct DistributionGoal {
  int points = 0;                      // Nr
  std::vector<double> weight, target;  // w_m = 1/r_m, p_exp on the grid (0 for the last 11)
  double norm = 0.0;                   // Σ_{m ≥ 4} (w p_exp)²
  bool scale_fixed = false;
};

// Builds the grid for the search radius and the file's p(r).
DistributionGoal distribution_goal(double search_radius, const std::vector<double>& r,
                                   const std::vector<double>& p);
// Least-squares scale of the model distribution over the points m ≥ 4.
double distribution_scale(const DistributionGoal& goal, const std::vector<double>& model);
// R² of the scaled model distribution.
double distribution_r2(const DistributionGoal& goal, const std::vector<double>& model, double c);

void run_beadchainp(const std::vector<std::string>& arguments);
void run_beadchainp(ChainRun& run);

}  // namespace pelmo::beadchain
