// Compute and Refine of the two-body fit panel: the answer file written in the current
// directory (old status and fit files deleted there), the tool started from the suite
// directory with the answer file as its argument by argument vector, waited for, its status
// file read once it has ended, the fit plotted beside the angles, shift and chi, and, for
// Refine, the bodies moved to the refined place with the place before kept as body 3.
#pragma once

#include <array>

#include "bench.hpp"

namespace pelmo::modelbench {

// runampcompute: Compute with the panel's fields as last read (pairamp, homoamp or symamp).
void runampcompute(Bench& bench);
// runduorefine: Refine (duorefine, duorefine2 or symduo). The bodies of the mode must be
// atomic bodies 1 and 2 (the homodimer's copy or the mates as body 2), else the box "Error
// running program Refine " and nothing is written.
void runduorefine(Bench& bench);

// Refine's result applied to the scene (step 7 of the driver): angles (degrees) and shift as
// the tool reported them; bodies above 2 leave the scene, body 3 is loaded from the moving
// body's file and takes the place before.
void apply_refined(Bench& bench, const std::array<double, 3>& angles,
                   const std::array<double, 3>& shift);

}  // namespace pelmo::modelbench
