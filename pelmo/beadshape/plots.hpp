// The plot of window builds after the .fit file of every temperature step: the curve and its
// fit beside the atoms of the best model seen along z, drawn only when the input file came
// through the file dialog. Console builds draw nothing.
#pragma once

#include "annealing.hpp"  // for AnnealingState
#include "bead_run.hpp"   // for BeadRun

namespace pelmo::beadshape {

// log10 |J EXP| from the first measured point (symbols) and the two resampled curves of the
// .fit file (lines) against s; the input and log names, the .fit header and the description
// as titles; and every atom of the best model projected on x-y in a square frame reaching
// R + r0 from the centre, particle atoms larger (r0) and in another colour than solvent atoms
// (0.1 r0).
void plot_step(const BeadRun& run, const AnnealingState& state);
// After the last step: the plot window waits for its key (when a plot was drawn).
void end_step_plots(const BeadRun& run);

}  // namespace pelmo::beadshape
