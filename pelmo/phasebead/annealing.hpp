// The annealing of phasebead: one free atom (with its mates) changes state per trial, the
// amplitudes and phase-pair functions follow incrementally, the Metropolis rule divides by T,
// and a stalled run switches to fixed scale factors once.
#pragma once

#include "phase_run.hpp"  // for Run

namespace pelmo::phasebead {

// The progress lines of a temperature step.
inline constexpr const char* progress_format =
    "( ' jAnn: ', I3, '  T:', E10.3, '  iSuc: ', I5           ,          '  nEva: ', I8, '  "
    "CPU: ', E11.4  )";
inline constexpr const char* quality_format =
    "( '  SqfVal:', F8.4, '  Rf:', F9.5                       ,          '  Los:', F7.4, ' "
    "Dis:', F7.4, '  Sca:', E10.3  )";

// The seven lines of a values block (scale, goal, discrepancy, its root, looseness,
// discontiguity, penalty) to the screen and the log.
void write_values_block(const Score& score);

// Runs the temperature steps; the best model and its values are left in run.best and
// run.best_states (the start model when no step runs).
void anneal(Run& run);

// One trial of the annealing from the current model: the move, the incremental update and the
// goal; the move is then taken back, or kept with the amplitudes brought up to it when
// accept is set. Returns the goal value; for the benchmark.
double trial_value(Run& run, bool accept = false);

}  // namespace pelmo::phasebead
