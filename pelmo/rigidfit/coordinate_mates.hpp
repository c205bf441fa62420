// Symmetry mates of one subunit's CA (and P) atoms for the icosahedral and cubic groups, each
// mate stored as a further body slot of the programs' coordinate array (5000 atoms a slot).
#pragma once

#include <span>
#include <string>

namespace pelmo {

// Where mate k (1..G − 1) of the subunit in slot isub goes.
enum class MatePlacement {
  stride,      // slot isub + k·place (rigidfit)
  first_slot,  // slot place + k − 1 (rigidfitcv)
};

// Most atoms of all the mates of one subunit together.
inline constexpr int mate_work_atoms = 300000;

// Writes the 59 icosahedral mates of the n atoms of slot isub (1-based) of xyz; more than
// 5000 atoms write " IcoSym --E-: number of atoms exeeds" 300000 and leave the slots as
// they are.
void icosymca(int n, std::span<double> xyz, int isub, int place, MatePlacement rule);
// The same for "P23 " (11 mates) and "P432" (23); another symbol or too many atoms writes
// its message and sets the symbol to "P1  ".
void cubsymca(std::string& symbol, int n, std::span<double> xyz, int isub, int place,
              MatePlacement rule);

}  // namespace pelmo
