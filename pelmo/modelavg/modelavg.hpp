// modelavg: aligned models averaged into one occupancy map on a lattice of touching beads,
// written as the dummy-atom model modelavg.pdb (the occupancy column carries the map).
#pragma once

#include <string>
#include <vector>

namespace pelmo::modelavg {

inline constexpr std::size_t list_name_length = 50;

struct ModelavgOptions {
  bool interactive = true;  // no word: every question is asked
  bool help = false;        // "/h"
  bool automatic = false;   // "/a [<Symmetry>]": the whole chain
  std::string symmetry;     // of the automatic chain
  std::string list_file = "modelalign.log";
};

// The options of the command-line words; a list name longer than 50 characters is a fatal
// stop.
ModelavgOptions parse_arguments(const std::vector<std::string>& words);

// The help text, line by line.
const std::vector<std::string>& help_lines();

// The run: help, the automatic chain, or the averaging of a list (asked in interactive mode).
void run_modelavg(const ModelavgOptions& options, const std::string& command_name);

}  // namespace pelmo::modelavg
