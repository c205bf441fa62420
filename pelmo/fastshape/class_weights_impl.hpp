// weights: one weight per s grid point, set by the configured weighting function.
#pragma once

#include <span>
#include <vector>

#include "util_value_types.hpp"  // for weighting_function

namespace pelmo::fastshape {

struct intensity;

struct weights {
  std::vector<double> values;
  weighting_function function = weighting_none;
};

// One weight per grid point: none 1; log 1/max(I, 2^-511); porod s^2; emphasised porod
// (s^2 + M/I)/2 up to the largest s^2 I (= M), s^2 beyond.
void weights_init(weights& w, const weighting_function& function, std::span<const double> s_grid,
                  const intensity& target);
// Releases the values; the function becomes none.
void weights_free(weights& w);

}  // namespace pelmo::fastshape
