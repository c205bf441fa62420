// Multipole amplitudes of a uniform solvent layer of thickness δ around an envelope given on
// the directions of the angular tables (agrid): the border layer of the atomic-model
// scattering programs.
#pragma once

#include <span>

#include "sasdata/multipole_algebra.hpp"  // for AmplitudeSet

namespace pelmo {

// Border-layer amplitudes of orders 0..order at the ns points s: the layer lies between the
// radii 1 + e_i and 1 + e_i + δ in direction i; e_max is the largest envelope value. The
// progress line goes to the console unless show_progress is false.
void solbor(std::span<const double> envelope, double e_max, int order, std::span<const double> s,
            int ns, AmplitudeSet& amplitudes, double delta, bool show_progress = true);

}  // namespace pelmo
