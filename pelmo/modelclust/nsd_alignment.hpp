// nsdalign: the superposition of one shape model onto another as stackfit13 does it in batch
// mode (principal frames, every entry of the orientation table, a bounded NSD minimisation
// from each), silent, returning the final NSD and writing the moved model.
#pragma once

#include <string>
#include <string_view>

namespace pelmo::modelclust {

// The iteration cap the clustering program sets for each minimisation.
inline constexpr int nsd_iteration_cap = 120;
// An iteration that lowers the NSD by less than this fraction ends a minimisation: the NSD is
// reported to four digits, and the standard tests on the noisy last digits of a nearest-point
// sum cost about 2.5 times the evaluations for the same result (the superposition programs'
// entry of the minimiser ends alike).
inline constexpr double nsd_relative_stall = 1e-4;

// Aligns the moving model onto the template (atom selection 0 all atoms, else backbone; "Y"
// allows enantiomorphs, anything else not), writes it moved to base + "r.pdb" (or to `output`
// when given) and returns the final NSD. An invalid symmetry symbol is replaced by "P1" in place.
double nsdalign(std::string_view template_file, std::string_view moving_file,
                std::string& symmetry, int selection, char enantiomorphs,
                const std::string& output = {});

}  // namespace pelmo::modelclust
