// The set-up of a beadchain run after the curve: the start model and its symmetry, the dummy
// waters, the penalty weights and expected shape, form factors and sequence, the initial
// intensity and penalties, the weighting of the curve and the initial fit.
#pragma once

#include <array>
#include <span>
#include <string>
#include <vector>

#include "anisometry.hpp"  // for ShapeTerms
#include "beadchain.hpp"    // for ChainRun

namespace pelmo::beadchain {

void set_up_model(ChainRun& run);

// Equivalent positions of a symbol: 12 for P23, 24 for P432, 60 for PICO, else the order of
// the cyclic or dihedral group.
int equivalent_positions(const std::string& symbol);
// The positions of the n_asym given residues followed by their mates (n_asym·neq in all).
std::vector<std::array<double, 3>> with_mates(std::string symbol,
                                              std::span<const std::array<double, 3>> asym);

// The initial score of the accepted state (penalties, fit and goal).
Score current_score(ChainRun& run);
// The shape terms of the residues for the run's expected direction, and the anisometry
// penalty of them (non-prolateness for Prolate, non-oblateness for Oblate, else 0).
ShapeTerms shape_terms(const ChainRun& run, std::span<const std::array<double, 3>> residues);
double anisometry_penalty(const ChainRun& run, std::span<const std::array<double, 3>> residues);
// Peripheral value of a sum of squared residue distances.
double peripheral_of(const ChainRun& run, double sum);

}  // namespace pelmo::beadchain
