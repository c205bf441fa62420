// The gradient minimiser e4fom1: the conjugate-gradient methods (Fletcher-Reeves, Polak-Ribiere,
// Beale-Powell restarts, Perry-Shanno memoryless quasi-Newton) and the quasi-Newton methods on
// the Hessian approximation Hesse, each iteration a linear search along the direction.
#pragma once

#include <string>

#include "quarn/method_table.hpp"  // for method_name
#include "quarn/objective.hpp"

namespace pelmo::quarn {

// Termination codes of e4fom1 (iFlag).
inline constexpr int fom_search_failed = 0;
inline constexpr int fom_small_start_gradient = 1;
inline constexpr int fom_function_change = 3;
inline constexpr int fom_argument_change = 4;
inline constexpr int fom_gradient_norm = 5;
inline constexpr int fom_all_criteria = 6;
inline constexpr int fom_iteration_count = 7;
inline constexpr int fom_evaluation_count = 8;
inline constexpr int fom_singular = 9;
inline constexpr int fom_singular_restart = 10;
inline constexpr int fom_update_failed = 11;

// What e4fom1 keeps between calls, so that CONTINUE resumes where a run stopped.
struct GradientMinimiserState {
  double gradient_square = 0, gradient_norm = 0, previous_gradient_square = 0;
  double argument_change = 0, direction_norm = 0, argument_norm = 0;
  double step = 0, step_bound = 0, powell_threshold = 0.2;
  double dx_dg = 0, dg_dg = 0, gk_dg = 0, restart_denominator = 0;
  double beta = 0, gamma = 0;  // the multipliers of the last conjugate direction
  int iteration_limit = 0, evaluation_limit = 0, search_step_limit = 0;
  int satisfied = 0, restart_counter = 0;
  bool restart = false;
  std::string message;
};

// Runs the gradient method of status element 2 (1..4, 6..11) on the data set, from xStart or,
// when CONTINUE (element 5 = 1) repeats the method executed, from where iFlag says it stopped;
// leaves the termination code in iFlag. Does nothing for method 5, above 12 or no free variable.
void e4fom1(Objective& objective, GradientMinimiserState& state, int& iFlag);

}  // namespace pelmo::quarn
