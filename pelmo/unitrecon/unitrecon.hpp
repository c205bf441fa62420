// What unitrecon brings to the reconstruction skeleton: its texts and limits, the loops with
// their random start positions off the known residues, the local discontiguity of the loops and
// the move that puts a free residue 3.8 Å from another free one.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "reconstruction.hpp"  // for ReconstructionProgram, Run, Trial

namespace pelmo::unitrecon {

// The program as data for the skeleton.
const reconstruction::ReconstructionProgram& unitrecon_program();

// Start positions of n loop residues (3 per residue) at random radii up to `radius` along
// random grid directions, each outside the 2.5 Å box of every known residue; false when a
// residue finds no place within the bound of draws.
bool drmstart(int n, std::vector<double>& start, std::span<const double> known,
              double radius, const DirectionGrid& grid, std::int32_t& random_state);

// nmod distinct free residues of the first unit, each 3.8 Å from another free residue, inside
// the search sphere and outside the 2 Å box of every fixed residue; false when no such move
// is found within the bound of draws.
bool drmmove(reconstruction::Run& run, reconstruction::Trial& trial);

}  // namespace pelmo::unitrecon
