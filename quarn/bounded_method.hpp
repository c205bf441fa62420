// Method 12, BFGS with simple bounds: e4jaf1 prepares the bounds and controls from the data set
// and minimises through the numerical library's bounded quasi-Newton minimiser e04jaf.
#pragma once

#include "quarn/objective.hpp"

namespace pelmo::quarn {

// Minimises from xEnd within BL..BU (defaults ±√H, or 0 below in bounds mode 2; fixed variables
// held by equal bounds); the result in xEnd, fEnd, xStart and fStart. error is the kit's return
// code; a start outside its bounds gives a message and leaves error as it came.
void e4jaf1(Objective& objective, int& error);

}  // namespace pelmo::quarn
