// The multi-body drivers act once they are built; until then the buttons do nothing.
#include "cluster_drivers.hpp"

namespace pelmo::modelbench {

void runclusterfitcompute(Bench&) {}
void runclusterfitrefine(Bench&) {}
void loadprevious(Bench&) {}

}  // namespace pelmo::modelbench
