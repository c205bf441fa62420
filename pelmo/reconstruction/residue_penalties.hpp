// The penalties of the reconstructed chain that come from the pair distances: the residue-
// neighbour histogram and close-contact terms (exact distances, a partner at exactly 10 Å in
// the unweighted eleventh shell), the radius of gyration of the chain against the desired one,
// and the commit of an accepted move into the coordinates and the distance table.
#pragma once

#include <array>
#include <span>
#include <vector>

#include "debye_sums.hpp"                // for ChangedDistance, pair_slot
#include "sasdata/chain_histogram.hpp"   // for ChainState

namespace pelmo::reconstruction {

// Histogram and close-contact terms of the first n beads (the residues) from the distance table.
void histpen(int n, std::span<const double> distances, ChainState& state);
// Updates the state (a copy of the accepted one) from the changed pairs of a move; pairs with
// waters are skipped. The distance table still holds the distances before the move.
void histupd(int n, std::span<const double> distances, std::span<const ChangedDistance> changed,
             ChainState& state);

// The centre and the sum of squared distances from it of the chain (its committed and its trial
// values), kept between the calls of cenupd.
struct ChainGyration {
  std::array<double, 3> centre{}, trial_centre{};
  double sum = 0.0, trial_sum = 0.0;
};

// The modes of cenupd besides a trial of the first k moved entries (k > 0).
inline constexpr int cenupd_full = 0;
inline constexpr int cenupd_commit = -1;

// The chain is residues unit − n .. unit − 1 (0-based). k = 0: from the coordinates; k > 0: a
// trial that moves the first k entries of `moved` to new_xyz (3 per entry); k < 0: the trial
// becomes the committed state (the penalty is not written). The penalty is (Rg/Rg0 − 1)².
void cenupd(int unit, int n, std::span<const double> xyz, int k, std::span<const int> moved,
            std::span<const double> new_xyz, double rg0, ChainGyration& gyration, double& penalty);

// Accepts a move: moved beads take their new positions (3 per entry), changed pairs their new
// distances.
void setsel(std::span<double> xyz, std::span<double> distances, std::span<const int> moved,
            std::span<const double> new_xyz, std::span<const ChangedDistance> changed);

}  // namespace pelmo::reconstruction
