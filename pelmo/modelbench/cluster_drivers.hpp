// Compute, Refine and Load previous of the multi-body fit panel: clusterfit run on the scene
// with the panel's fields as last read, its fit plotted beside the angles, shift and chi, and,
// for Refine, the group bodies moved to their refined placements with the placement before
// kept in "previous.pdb", which Load previous adds as a body.
#pragma once

#include "bench.hpp"

namespace pelmo::modelbench {

// runclusterfitcompute: Compute with the panel's fields as last read (no search): the fit
// plotted with its angles, shift and chi, nothing moved; a refusal, the tool's error or a run
// that leaves no status or fit file gives its box ("Error running program Compute ").
void runclusterfitcompute(Bench& bench);
// runclusterfitrefine: Refine with the panel's fields as last read: the fit plotted, the group
// kept in "previous.pdb" and moved to its refined placement, body 1 active, the scene redrawn;
// a status without every group body's line moves nothing ("Error running program Refine ").
void runclusterfitrefine(Bench& bench);
// loadprevious: "previous.pdb" added as a body (the loader shows its own failures) and the
// scene redrawn with body 1 active.
void loadprevious(Bench& bench);

}  // namespace pelmo::modelbench
