// What tailgrow brings to the reconstruction skeleton: one chain per asymmetric unit tied to
// up to two contact residues, its random start, the spring potential of its links at 3.8 Å,
// the moves that put a chain residue 3.8 Å from a sequence neighbour or contact, and the
// weights that change with the temperature.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "reconstruction.hpp"  // for ReconstructionProgram, Run, Trial, ChangedDistance

namespace pelmo::tailgrow {

// The program as data for the skeleton.
const reconstruction::ReconstructionProgram& tailgrow_program();

// The spring slots of the chain (residues unit − n .. unit − 1, 0-based) and its contacts c1,
// c2 (1-based, 0 none): (d − 3.8)² of each link; returns P = Σ slots / (n·σ).
double springpen(int unit, int n, int c1, int c2, std::span<const double> distances,
                 std::vector<double>& slots, double sigma);
// Updates the slots and P from the changed pairs of a move (pairs outside the first unit
// skipped).
double springupd(int unit, int n, int c1, int c2, double spring,
                 std::vector<double>& slots,
                 std::span<const reconstruction::ChangedDistance> changed, double sigma);

// n random points in the sphere of the given radius (3 per point): a direction index, then a
// distance uniform in radius.
void rndpts(int n, std::vector<double>& xyz, double radius, const DirectionGrid& grid,
            std::int32_t& random_state);

// k chain residues at least two apart along the chain, each put 3.8 Å from a neighbour in the
// chain or its contact, inside the search sphere; false when the bounded draws find no move.
bool loopmove(reconstruction::Run& run, reconstruction::Trial& trial);

// The CA–CA links of every unit's chain: contact 1 to the first chain residue, along the chain,
// the last residue to contact 2 (0-based residues).
std::vector<reconstruction::ChainLink> chain_links(const reconstruction::Run& run);

// The spring scale: 16·n^0.667 (the power in single precision) with a contact, else (Dmax/2)².
double spring_scale(int n, bool contact, double dmax);

}  // namespace pelmo::tailgrow
