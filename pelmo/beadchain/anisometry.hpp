// The shape terms of a dummy-residue model from its inertia tensor: anisometry, and how far it
// is from a prolate or an oblate body; with a two-fold axis along z, the same for a particle
// expected along or across that axis.
#pragma once

#include <array>
#include <span>
#include <string_view>

namespace pelmo::beadchain {

struct ShapeTerms {
  double anisometry = 0.0, non_prolate = 0.0, non_oblate = 0.0;
};

// Terms of the inertia tensor about the centre, eigenvalues by decreasing absolute value.
ShapeTerms drmaxes(std::span<const std::array<double, 3>> xyz, double eps);
// Terms relative to (0, 0, mean z) for a particle expected "Along" or "Across" z.
ShapeTerms drmaniso(std::span<const std::array<double, 3>> xyz, double eps,
                    std::string_view direction);

}  // namespace pelmo::beadchain
