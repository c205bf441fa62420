// The terms of loopfill that count residues around residues: the CA–CA distance histogram up
// to 10 Å and the burial counts (penalties), the hydrophobic contacts and the hydrophobic
// burial (rewards); each in full and updated from the pairs a move changed. Residues are 1-based;
// the pair table holds the distance of residues i > j at indxpr(i, j) − 1, and changed pairs
// come as 1-based pair indices with their new distances (indices beyond the residues skipped).
#pragma once

#include <array>
#include <span>
#include <vector>

namespace pelmo::loopfill {

// Weight 1 up to a − w, falling linearly to 0 at a + w; 0 for a negative d.
double rampw(double d, double a, double w);

// The distance histogram (bins 1..11, index 0 unused; bin b holds b − 1 ≤ d < b, each pair
// twice) and the neighbour counts (residues at least 3 apart in the chain within 10 Å).
struct NeighbourState {
  std::array<int, 12> histogram{};
  std::vector<int> neighbours;
  double burial = 0;     // P_bur
  double distances = 0;  // P_dst
};
// The full neighbour terms of n residues of the given burial classes (1..4).
void nbrpen(int n, std::span<const double> pair_distance, std::span<const int> burial_classes,
            NeighbourState& state);
// Updates the neighbour terms from the changed pairs; pair_distance holds the distances before
// the move.
void nbrupd(int n, std::span<const double> pair_distance, std::span<const double> new_distance,
            std::span<const int> pair_index, int changed, std::span<const int> burial_classes,
            NeighbourState& state);

// What the hydrophobic terms keep from their first computation: the fraction f(i) of
// hydrophobic or neutral residues among those that are not i or its chain neighbours, and the
// number of hydrophobic residues Mh.
struct HydrophobicReference {
  std::vector<double> fraction;
  int hydrophobic = 0;
};
// The hydrophobic contact and burial terms.
struct HydrophobicTerms {
  double contacts = 0;  // H
  double burial = 0;    // B
};
// H and B of n residues of classes 1, 0, −1 in full; the reference is filled when empty. Both 0
// without hydrophobic residues.
HydrophobicTerms hydpen(int n, std::span<const double> pair_distance,
                        std::span<const int> classes, HydrophobicReference& reference);
// Updates H and B from the changed pairs; pair_distance holds the distances before the move.
void hydupd(int n, std::span<const double> pair_distance, int changed,
            std::span<const int> pair_index, std::span<const double> new_distance,
            std::span<const int> classes, const HydrophobicReference& reference,
            HydrophobicTerms& terms);

}  // namespace pelmo::loopfill
