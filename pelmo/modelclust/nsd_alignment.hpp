// nsdalign: the superposition of one shape model onto another as stackfit13 does it in batch
// mode (principal frames, every entry of the orientation table, a bounded NSD minimisation
// from each), silent, returning the final NSD and writing the moved model.
#pragma once

#include <string>
#include <string_view>

namespace pelmo::modelclust {

// The iteration cap the clustering program sets for each minimisation.
inline constexpr int nsd_iteration_cap = 120;

// Aligns the moving model onto the template (atom selection 0 all atoms, else backbone; "Y"
// allows enantiomorphs, anything else not), writes it moved to base + "r.pdb" and returns the
// final NSD. An invalid symmetry symbol is replaced by "P1" in place.
double nsdalign(std::string_view template_file, std::string_view moving_file,
                std::string& symmetry, int selection, char enantiomorphs);

}  // namespace pelmo::modelclust
