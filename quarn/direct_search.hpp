// The minimisers without gradients besides Monte Carlo: coordinate descent e4cdm1 (method 14),
// the Nelder-Mead simplex e04dsmnm (method 15) and the annealing downhill simplex e04dsmsa
// (method 18). The simplex minimisers keep their vertices as the columns of Hesse and the
// vertex values in Hdiag, so that CONTINUE resumes with them.
#pragma once

#include "quarn/objective.hpp"

namespace pelmo::quarn {

// Codes of e4cdm1 besides the mode of its last linear search.
inline constexpr int cdm_coordinate_beyond = 1;
inline constexpr int cdm_coordinate_closed = 2;

// Status element of the coordinate that coordinate descent searches alone (below 1: all).
namespace st {
inline constexpr int search_coordinate = 56;
inline constexpr int annealing_evaluation_limit = 28;
}  // namespace st

// What the simplex minimisers keep between calls: Nelder-Mead's previous least value and the
// two seeds of the annealing's uniform numbers, set on its first call.
struct SimplexState {
  double previous_least = 0;
  bool seeded = false;
  int ij = 0, kl = 0;
};

// Linear searches along one coordinate at a time (all free ones in cycles of at most maxITR,
// or only the one of status element 56); iFlag 1 when that coordinate exceeds nVar, 2 when it
// is fixed, else the mode of the last search. deltaF and deltaX hold the overall decrease and
// displacement, the point reached in xStart/xEnd.
void e4cdm1(Objective& objective, int& iFlag);

// The Nelder-Mead simplex from the regular simplex around xStart (or, on CONTINUE with the
// same method, from the kept simplex) until the vertex values agree within rFTol or maxNFE
// evaluations are spent; the best vertex in xStart/xEnd, iFlag 0.
void e04dsmnm(Objective& objective, SimplexState& state, int& iFlag);

// The downhill simplex on thermally perturbed values under a cooling schedule of at most 100
// temperature steps (temper multiplied by Tsced after each) sharing maxNFE evaluations; the
// best point ever seen in xStart/xEnd, iFlag 0.
void e04dsmsa(Objective& objective, SimplexState& state, int& iFlag);

// Builds the regular start simplex around xStart (side from the mean free xStep) as the
// columns 1..m+1 of Hesse; returns a, step1 and step2.
void build_start_simplex(DataSet& data, double& mean_step, double& step1, double& step2);

}  // namespace pelmo::quarn
