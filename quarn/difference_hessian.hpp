// The full Hessian of the objective at a point by forward second differences (e04hes4), stored
// as Hesse with its eigen-decomposition, and listed.
#pragma once

#include <span>

#include "quarn/objective.hpp"

namespace pelmo::quarn {

// Hesse at x (restored bit for bit; F evaluated when not known) from the intervals finDif
// (found first by e4fda1 when missing or not positive for a free variable), then e4hes3;
// ierr is e4hes3's flag. Lists Hesse and V_eigen on dwUnit.
void e04hes4(Objective& objective, std::span<double> x, double& F, std::span<double> finDif,
             int& ierr);

}  // namespace pelmo::quarn
