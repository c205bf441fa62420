// duorefine: the rigid-body refinement of a heterodimer. Subunit B stays fixed; subunit A is
// put at a start placement given by the user and then searched on a bounded grid: its rotation
// centre C0 moves over a box of translations around its start, and at every grid point A turns
// about it over a grid of small rotations. The 100 best configurations are kept; interactive
// runs group them by orientation and let the user rebuild, plot and save solutions, command-
// file runs write the best as duorefine.pdb and the status file duorefine.err.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "placing.hpp"     // for Matrix3
#include "tool_frame.hpp"  // for ToolClocks

namespace pelmo::duorefine {

// Capacity of the best table.
inline constexpr int nbest = 100;

// geteul: the Euler angles (radians) of a rotation matrix, the program's own form: β = acos of
// M33 limited to [−1, 1]; α and γ from the third column and row when |M33| < 0.999999, else α
// from M12 and M22 with γ = 0; an angle whose two entries are both 0 stays 0; a negative α or
// γ gets 2π in single precision (6.2831855) added.
void geteul(double& alpha, double& beta, double& gamma, const Matrix3& m);

// The values of one grid axis about c: from c − R (R = steps·|Δ|) in steps max(|Δ|, 0.0001)
// up to c + R + 0.00011 (or c − R when R = 0).
std::vector<double> axis_values(double centre, double increment, int steps);

// The grouping of the entries by the Z axis each turns: entry k (in order) opens a group when
// no earlier group took it, and every later entry whose turned axis lies within the squared
// chord `threshold` of its axis joins that group. Returns the group of each entry (from 1).
std::vector<int> group_by_axes(const std::vector<std::array<double, 3>>& axes, double threshold);

// Runs the program; with arguments the first names the command file.
void run_duorefine(const std::vector<std::string>& arguments, const amptools::ToolClocks& clocks);

}  // namespace pelmo::duorefine
