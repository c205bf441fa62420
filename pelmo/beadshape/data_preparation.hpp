// From the distance-distribution file to the curve beadshape fits: the last run of the file,
// the angular unit, the fitted range, the knots, the intensity at the knots from p(r), the
// constant subtraction and the order of harmonics.
#pragma once

#include "bead_run.hpp"  // for BeadRun

namespace pelmo::beadshape {

// Messages of the reading.
inline constexpr const char* too_few_points = " ERROR: Number of data points too small";

// Reads the .out file open on the file unit and prepares the curve; false when the file
// cannot be used (the caller asks for another file, or stops in batch mode). The file unit
// is closed.
bool prepare_curve(BeadRun& run);

// The knots s_k = (k − 1)/(K − 1)·(s_last + τ), τ = (0.01·ε)^0.3, from 0 to just past s_last.
std::vector<double> knot_grid(int count, double s_last, double eps);
// The number of knots for a fitted range of Shannon channels: int(2·N_s + 0.5) in 20..256.
int knot_count(double shannon_channels);

}  // namespace pelmo::beadshape
