// phasebead: a bead model of up to four phases fitted to many curves at once (contrasts,
// instrument settings, resolution smearing) by simulated annealing of the atoms' states,
// from a dummy-atom model file. All answers come from the dialogue.
#pragma once

#include "phase_run.hpp"  // for Options, Run

namespace pelmo::phasebead {

// The dialogue and the model set-up up to the annealing.
void set_up_run(Run& run);
// The whole run: set-up, annealing, final report and files.
void run_phasebead(const Options& options);

}  // namespace pelmo::phasebead
