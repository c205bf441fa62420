// autopdis: the maximum size of the particle in one data file, chosen automatically.
#pragma once

#include <string>
#include <vector>

namespace pelmo::autopdis {

// The program: one argument, the data file; returns the exit status.
int run_autopdis(const std::vector<std::string>& arguments);

}  // namespace pelmo::autopdis
