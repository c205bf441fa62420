// The files of a beadshape run, named after the project identificator: the solvent and
// particle halves of the best model, the fit at the data points, the fixed-core model, the
// kept-model scores, the fit against the raw data and the Keep mode's group models.
#pragma once

#include <string>

#include "annealing.hpp"  // for AnnealingState
#include "bead_run.hpp"   // for BeadRun

namespace pelmo::beadshape {

// The step and R-factor report lines of the state's best model.
std::string step_line(const AnnealingState& state, double seconds);
std::string factor_line(const AnnealingState& state);
// The first line of the .fit file: temperature, R-factor, looseness, discontiguity, scale.
std::string fit_header_line(const AnnealingState& state);

// NAME-0.pdb and NAME-1.pdb (NAME-00 and NAME-01 in Keep mode), NAME.fit and in Keep mode
// NAME.kpt after a temperature step.
void write_step_files(const BeadRun& run, const AnnealingState& state, double seconds);
// NAME-f.pdb when the core is fixed (Expert mode).
void write_fixed_core(const BeadRun& run, const AnnealingState& state, const Score& score,
                      double seconds);
// NAME.fir and the Keep mode's final list and group files, after the annealing.
void write_final_files(const BeadRun& run, const AnnealingState& state);

// The knot curve and the fit resampled on the points of the fitted range (as log10 by the
// cubic spline, then back): the second and third columns of the .fit file.
void resampled_fit(const BeadRun& run, const AnnealingState& state, std::vector<double>& curve,
                   std::vector<double>& fit);

}  // namespace pelmo::beadshape
