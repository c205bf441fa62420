// duoshape: the envelope of a monomer from its own scattering curve and its dimer's. A run has
// up to three stages (the best ellipsoid of each curve, then the envelope fit), each a
// least-squares run of nl2sno that calls back into the evaluation routine.
#pragma once

#include "run_state.hpp"  // for RunState, ClockSource

namespace pelmo::duoshape {

// What a run needs from outside the dialogue.
struct Options {
  ClockSource clock;  // the local clock when empty
};

// The whole run on the console units: banner, dialogue, stages and result files. A write that
// failed ends the run with a Failure (exit status 1) after everything else is done.
void run_duoshape(const Options& options);

// The evaluation routine: the dialogue on the first call, a stage's set-up on its first call
// (which sets p, n and x), otherwise the residuals of the current stage at x; returns f.
double duoshapeeval(RunState& run, int& p, std::span<double> x, int& n, std::span<double> r);

// The framed banner with the program word in "_/" letters.
void write_banner();

}  // namespace pelmo::duoshape
