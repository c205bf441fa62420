// The residue contact potentials of loopfill: two stored tables of pair energies (the first after
// Miyazawa and Jernigan, the second an alternative of the same layout) in their own residue
// order, and potset, which puts the chosen one into the program's residue types.
#pragma once

#include <array>
#include <vector>

namespace pelmo::loopfill {

// Values of a packed lower triangle of 20 residues with its diagonal.
inline constexpr int contact_pairs = 210;
// Contact distance R0 (Å): full energy up to R0 − 1.5, none from R0 + 1.5.
inline constexpr double contact_distance = 7.5;
// Half width of the contact ramp (Å).
inline constexpr double contact_ramp = 1.5;

// The stored tables (contact_potential_tables.cpp), rows in the order of stored_residue_order.
extern const std::array<float, contact_pairs> miyazawa_potentials;
extern const std::array<float, contact_pairs> alternative_potentials;
// The residue order of the stored tables.
inline constexpr const char* stored_residue_order[20] = {
    "CYS", "MET", "PHE", "ILE", "LEU", "VAL", "TRP", "TYR", "ALA", "GLY",
    "THR", "SER", "GLN", "ASN", "GLU", "ASP", "HIS", "ARG", "LYS", "PRO"};

// The contact potential of types u ≥ v (1..20) at indxij(u, v) − 1: the Miyazawa table, or the
// alternative one when the answer is N.
void potset(char answer, std::vector<double>& potential);

}  // namespace pelmo::loopfill
