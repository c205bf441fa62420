// Compute, Refine and Load previous of the multi-body fit panel: clusterfit run on the scene
// with the panel's fields as last read, its fit plotted beside the angles, shift and chi, and,
// for Refine, the group bodies moved to their refined placements with the placement before
// kept in "previous.pdb", which Load previous adds as a body.
#pragma once

#include "bench.hpp"

namespace pelmo::modelbench {

// runclusterfitcompute: Compute with the panel's fields as last read (no search).
void runclusterfitcompute(Bench& bench);
// runclusterfitrefine: Refine with the panel's fields as last read.
void runclusterfitrefine(Bench& bench);
// loadprevious: "previous.pdb" added as a body and the scene redrawn.
void loadprevious(Bench& bench);

}  // namespace pelmo::modelbench
