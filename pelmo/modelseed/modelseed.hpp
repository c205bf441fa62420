// modelseed: every bead of the occupancy map of modelavg written again as a start model, with
// the core flag set on a compact core of well-connected, highly occupied beads whose volume is
// close to the cut-off volume (modelseed.pdb).
#pragma once

#include <string>
#include <vector>

#include "map_filter.hpp"     // for target_core_size
#include "map_reader.hpp"     // for Bead
#include "program_frame.hpp"  // for MapProgramOptions

namespace pelmo::modelseed {

inline constexpr std::size_t map_name_length = 12;

// No word: the map name and the cut-offs are asked.
using ModelseedOptions = mapavg::MapProgramOptions;

// The options of the command-line words; a map name longer than 12 characters is a fatal stop.
ModelseedOptions parse_arguments(const std::vector<std::string>& words);

// The target core size for a cut-off volume, as mapprune's filter takes it.
using mapavg::target_core_size;

// The core flags of the beads: the largest connected part of the well-connected beads among
// the first k, k grown from ncut until that part holds ncut beads; k of the last trial (ncut
// when ncut exceeds the bead count and no trial runs).
std::vector<int> core_flags(const std::vector<mapavg::Bead>& beads, double r, int t, int ncut,
                            int& last_trial);

void run_modelseed(const ModelseedOptions& options);

}  // namespace pelmo::modelseed
