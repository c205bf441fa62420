// clusterfit: up to ten subunits, each with its amplitudes and atomic model, placed at start
// positions and marked fixed or moving; the moving group is turned about a rotation centre
// and moved on a grid of shifts and angles, and every grid point that passes the steric test
// (no overlap, contact with the fixed group) is compared with the curve. The best one gives
// the fit, a PDB model of all subunits and the status file with their final positions.
#pragma once

#include <string>
#include <vector>

#include "amplitude_input.hpp"  // for max_model_atoms
#include "tool_frame.hpp"       // for ToolClocks

namespace pelmo::clusterfit {

// Largest number of subunits and of atoms per subunit.
inline constexpr int max_subunits = 10;
inline constexpr int max_atoms = amptools::max_model_atoms;

// "Amplitudes, " + the subunit number with "-st", "-nd", "-rd" or "-th" + " subunit".
std::string amplitude_prompt(int subunit);

// Runs the program; with arguments the first names the command file.
void run_clusterfit(const std::vector<std::string>& arguments, const amptools::ToolClocks& clocks);

}  // namespace pelmo::clusterfit
