// mapprune: the compact, well-connected core of the most occupied beads of an occupancy map,
// its volume close to the cut-off volume, written as mapprune.pdb.
#pragma once

#include <string>
#include <vector>

namespace pelmo::mapprune {

struct MappruneOptions {
  bool interactive = true;  // no word: the map name and the cut-offs are asked
  bool help = false;        // "/h"
  std::string map_file = "modelavg.pdb";
};

// The options of the command-line words; a map name longer than 50 characters is a fatal stop.
MappruneOptions parse_arguments(const std::vector<std::string>& words);

void run_mapprune(const MappruneOptions& options);

}  // namespace pelmo::mapprune
