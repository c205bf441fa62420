// How far a rigid-body model is from a prolate and from an oblate shape, from the inertia
// tensor of all CA (and P) atoms of all bodies (unit weights, body slots of 5000 atoms).
#pragma once

#include <span>
#include <string_view>

namespace pelmo {

// Non-prolateness and non-oblateness from the principal moments about the model's centre;
// both 0 for a spherical or empty model.
void princax(int nb, std::span<const int> ca_count, std::span<const double> xyz,
             double& non_prolateness, double& non_oblateness);
// The same for a model with a two-fold axis along Z, whose long axis (or the normal of its
// plane) should lie "Along   " or "Across  " Z; only z is centred. Another word, or a model
// whose moments are all 0, gives 0 and 0.
void anisopen(int nb, std::span<const int> ca_count, std::span<const double> xyz,
              std::string_view direction, double& non_prolateness, double& non_oblateness);

}  // namespace pelmo
