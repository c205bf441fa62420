// The data-set reset e4reset: clears the results and flags that no longer fit the data set
// after its problem, dimension, fixing or point changed (full, or partial for the noise only).
#pragma once

#include <string_view>

#include "quarn/data_set.hpp"

namespace pelmo::quarn {

// Resets the derived items: "full" when the mode begins with "A" (any case), else partial.
// Never touches nVar, iFixer, xStart's flag, the bounds or the method.
void e4reset(DataSet& data, std::string_view mode);

}  // namespace pelmo::quarn
