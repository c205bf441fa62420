// symamp: a multimer of point symmetry Pn or Pn2 (n ≤ 6; n-fold axis along Z, two-fold axis
// along Y) from the amplitudes of one subunit placed by Euler angles and a shift: its curve
// fitted to the data, a PDB model of all mates, and the status file symamp.err.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "amplitude_input.hpp"  // for AmplitudeInput
#include "tool_frame.hpp"       // for ToolClocks

namespace pelmo::symamp {

// A symmetry text: "P", the axis order n (position 2) and the factor t (position 3), each 1
// when it is 0, not a digit or not given; valid for n ≤ 6, t ≤ 2 and n ≥ t ("P222" is n = 2,
// t = 2).
struct Symmetry {
  int n = 1, t = 1;
  bool valid = false;
};
Symmetry parse_symmetry(std::string_view text);

// The multimer's amplitudes from the placed subunit A′: B_lm = 0 unless n divides m, then
// n·A′_lm (t = 1) or 2n·Re A′_lm (t = 2).
void symmetrise(const AmplitudeSet& placed, int order, int points, const Symmetry& symmetry,
                AmplitudeSet& multimer);

// The multimer's intensity on the amplitude grid for the subunit turned by the angles
// (degrees) and its centre moved to `shift` (Å); the library's stop when the translation
// table would be too large.
std::vector<double> multimer_intensity(const amptools::AmplitudeInput& subunit,
                                       const Symmetry& symmetry,
                                       const std::array<double, 3>& angles,
                                       const std::array<double, 3>& shift);

// The Euler angles (radians) of the mates after the first subunit, in the order the model
// file holds them: (0, 0, 2πk/n) for k = 1..n−1, then for Pn2 (0, π, 2πk/n) for k = 1..n.
std::vector<std::array<double, 3>> mate_turns(const Symmetry& symmetry);

// Runs the program; with arguments the first names the command file.
void run_symamp(const std::vector<std::string>& arguments, const amptools::ToolClocks& clocks);

}  // namespace pelmo::symamp
