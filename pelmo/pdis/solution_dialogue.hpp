// The dialogue after a solution of pdis: the summary of the criteria and parameters, the menu
// (accept, a new ALPHA, new weights or widths of a criterion, a new search, redraw) and the two
// help pages on the estimates and the criteria.
#pragma once

#include <functional>

#include "alpha_search.hpp"      // for Evaluation, WeightedSystem
#include "final_parameters.hpp"  // for FinalParameters
#include "plots.hpp"             // for PlotSetting

namespace pelmo::pdis {

struct DialogueState {
  double alpha = 0;
  double amax = 0;
  int job_type = 0;
  double s_first = 0, s_last = 0, rmin = 0, rmax = 0;
  Evaluation solution;
  FinalParameters final_values;
};

// What the result plots of the dialogue need besides the solution.
struct ResultPlots {
  PlotSetting setting;
  bool draw = false;
  int first = 0;     // points of run 1
  double scale = 1;  // Imax
  double rmin = 0, rmax = 0;
};

// Writes the summary and the menu on the screen.
void write_summary(const DialogueState& state);
// Writes the two help pages, each followed by a read of one line.
void show_help_pages();

// Runs the dialogue until the solution is accepted. `controls` may change (changed is then
// set); `refresh` recomputes the final parameters after a new solution.
void solution_dialogue(ParameterTable& table, WeightedSystem& system, Criteria& controls,
                       bool& changed, DialogueState& state, int result_unit,
                       const std::function<FinalParameters(const Evaluation&)>& refresh,
                       const ResultPlots& plots);

}  // namespace pelmo::pdis
