// The files an earlier run of the averaging chain leaves in its folder beside the models: the
// map, the pruned map and the seed under their fixed names, and the moved models that its
// alignment log lists. The chain's first step takes every PDB file of the folder as a model,
// so these are what a second run in the same folder would take for models.
#pragma once

#include <string>
#include <vector>

namespace pelmo::modelrun {

// The models the chain's last three steps write, by their fixed names.
inline const std::vector<std::string> chain_results = {"modelavg.pdb", "mapprune.pdb", "modelseed.pdb"};
// The list of aligned models that the chain's second step writes.
inline const std::string alignment_log = "modelalign.log";

// The moved models an alignment log lists (its lines with " !! NSD = "), named as there; none
// when the file is missing or is no regular file.
std::vector<std::string> moved_models_listed(const std::string& log_path);

// Those of `names` (files of the working directory) that an earlier chain wrote there: a chain
// result, or a moved model that the folder's alignment log lists. In the order of `names`.
std::vector<std::string> earlier_chain_outputs(const std::vector<std::string>& names);

// The names joined by ", ".
std::string joined_names(const std::vector<std::string>& names);

}  // namespace pelmo::modelrun
