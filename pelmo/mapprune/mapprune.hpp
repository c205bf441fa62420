// mapprune: the compact, well-connected core of the most occupied beads of an occupancy map,
// its volume close to the cut-off volume, written as mapprune.pdb.
#pragma once

#include <string>
#include <vector>

#include "program_frame.hpp"  // for MapProgramOptions

namespace pelmo::mapprune {

// No word: the map name and the cut-offs are asked.
using MappruneOptions = mapavg::MapProgramOptions;

// The options of the command-line words; a map name longer than 50 characters is a fatal stop.
MappruneOptions parse_arguments(const std::vector<std::string>& words);

void run_mapprune(const MappruneOptions& options);

}  // namespace pelmo::mapprune
