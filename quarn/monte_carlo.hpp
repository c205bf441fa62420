// The Monte-Carlo minimiser e4mcm1 (methods 16 and 17): normal trial points around the current
// point, accepted when lower, or, with a temperature, by an annealing rule with cooling.
#pragma once

#include "quarn/objective.hpp"

namespace pelmo::quarn {

// What e4mcm1 keeps for CONTINUE: whether any trial improved the point.
struct MonteCarloState {
  bool improved = false;
};

// Draws maxNFE trial points xStart + deviat·z (z standard normal per free variable) and moves
// to each accepted one; iFlag 0, or 1 when maxNFE is 0 or deviat is not defined. The result in
// xStart/fStart and xEnd/fEnd.
void e4mcm1(Objective& objective, MonteCarloState& state, int& iFlag);

}  // namespace pelmo::quarn
