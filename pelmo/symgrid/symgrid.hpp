// symgrid: a symmetric multimer (Pn or Pn2, n ≤ 6) from the amplitudes of one subunit, by a
// grid search over the first subunit's distance from the origin, centre direction, rotation
// axis and turn. Interactive, from a command file, or restoring one logged solution through
// the generated command file t_log.bat.
#pragma once

#include <string>
#include <vector>

#include "tool_frame.hpp"  // for ToolClocks

namespace pelmo::symgrid {

// Runs the program on its command-line arguments.
void run_symgrid(const std::vector<std::string>& arguments, const amptools::ToolClocks& clocks);

}  // namespace pelmo::symgrid
