// chainseed: the Cα start model of a multidomain protein for domainlink, from the one-letter
// sequence of the whole molecule and the atomic models of its domains.
#pragma once

#include <functional>

#include "sys/clock.hpp"  // for LocalClock

namespace pelmo::domainlink {

// What a run takes from outside the dialogue: the clock whose time of day seeds the random
// chains (tests set it).
struct ChainseedOptions {
  std::function<LocalClock()> clock = local_clock_now;
};

// The whole run: banner, dialogue, domain placement, loops between domains, random terminal
// chains, centring and the model file. A fatal stop leaves linkfit.err (LinkFit, 160
// characters) and ends the run with exit status 1.
void run_chainseed(const ChainseedOptions& options = {});

// Limits of a model.
inline constexpr int max_model_residues = 10000;
inline constexpr int max_domains = 12;
// The distance per bond a too distant domain is moved to, Å.
inline constexpr double moved_gap_per_bond = 2.508;

// The stop texts.
inline constexpr const char* unknown_pdb_residue = " Unknown residue, string no. ";
inline constexpr const char* alignment_failed =
    " - E -- sequence alignment failed check your sequence and/or pdb files";
inline constexpr const char* too_many_residues = " - E -- more than 10000 residues in the sequence";
inline constexpr const char* domain_count_refused = " - E -- the number of domains must be 1 to 12";
inline constexpr const char* no_ca_atoms = " - E -- no CA atoms in the file ";
inline constexpr const char* too_many_ca_atoms = " - E -- more than 10000 CA atoms in the file ";

}  // namespace pelmo::domainlink
