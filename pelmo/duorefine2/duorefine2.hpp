// duorefine2: a homodimer of two copies of one particle A, the first A turned about its centre
// and moved by R along Z, the second the first turned by π about Y. A grid of R values and of
// small turns around a start orientation is searched; configurations whose monomers clash or
// do not touch (on their CA and P atoms) are skipped, the others are fitted to the curve from
// A's amplitudes and the best is kept. It writes the fit, the dimer model duorefine2.pdb and
// the status file duorefine2.err.
#pragma once

#include <string>
#include <vector>

#include "tool_frame.hpp"  // for ToolClocks

namespace pelmo::duorefine2 {

// The contact distance of the two monomers, Å.
inline constexpr double contact_distance = 2.225;

// Runs the program; with arguments the first names the command file.
void run_duorefine2(const std::vector<std::string>& arguments, const amptools::ToolClocks& clocks);

}  // namespace pelmo::duorefine2
