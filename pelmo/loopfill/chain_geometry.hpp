// The chain geometry penalties of loopfill: the pseudo-angle distribution and the
// angle-dihedral map of one unit, the overlaps of side-chain spheres with CA spheres and with
// each other over the whole model, and the spring term on consecutive CA–CA distances.
// Residues are 1-based in the comments; arrays hold residue i at index i − 1 (coordinates at
// 3(i − 1)), and the pair table holds the distance of residues i > j at indxpr(i, j) − 1.
#pragma once

#include <span>
#include <vector>

namespace pelmo::loopfill {

// The pseudo-dihedral of each quadruple k−1..k+2 (degrees, −180..180) into omega at index k − 1
// for k = 2..n−2: the angle between the first and the third bond vector, negative when the
// triple product of the three bonds is positive; nothing for n < 4.
void chndih(int n, std::span<const double> xyz, std::span<double> omega);

// Recomputes, after residue `moved` of a unit of nu residues has moved, the angles it touches
// (a window of up to 5 residues from two before it) and the dihedrals (up to 7 from three
// before it).
void chain_windows(int nu, int moved, std::span<const double> xyz, std::span<double> angles,
                   std::span<double> omega);

// The pseudo-angle distribution penalty of one unit: the angles at residues 2..nu−1 that touch
// a residue of flag 0, spread over two bins, against the loop distribution (loop_only) or the
// distribution of all residues; 0 when no angle counts.
double angpen(int nu, std::span<const double> angles, bool loop_only, std::span<const int> flags);

// The angle-dihedral map penalty sqrt(Σ_{k=2}^{nu−2} L(ω_k, a_k)² / nu).
double angdihpen(std::span<const double> angles, std::span<const double> omega, int nu);

// The side-chain centroid of residues 2..n−1: the CA moved outwards along the bisector of its
// bonds by the CB distance of its type (along z when the bisector vanishes); ends untouched.
void cbpos(int n, std::span<const double> xyz, std::span<const int> types, std::span<double> cb);

// Overlap volume (Å³) of two spheres of radii a and b whose centres are c apart.
double sphovl(double a, double b, double c);

// The two overlap penalties of a model.
struct Overlaps {
  double ca_cb = 0;  // side-chain spheres on CA spheres, /(140·n)
  double cb_cb = 0;  // side-chain spheres on each other, /(140·n)
};
// Overlaps of residues 2..n−1 with every residue whose CA lies within 14 Å; the CB-CB sum only
// when cb_cb is on.
Overlaps ovlpen(int n, std::span<const double> xyz, std::span<const double> cb,
                std::span<const int> types, std::span<const double> pair_distance, bool cb_cb);

// The spring term of one unit: e(i) = (d(i, i+1) − 3.8)² for i = 1..nu−1 into deviations and
// P_loc = sqrt(Σ e / (nu − 1)) / search_radius.
double bondpen(int nu, std::span<const double> pair_distance, std::vector<double>& deviations,
               double search_radius);
// Updates P_loc and the deviations from the changed pairs (1-based pair indices and their new
// distances): the chain bonds of the unit among them replace their deviations.
void bondupd(int nu, double& p_loc, std::vector<double>& deviations,
             std::span<const double> new_distance, std::span<const int> pair_index, int changed,
             double search_radius);

}  // namespace pelmo::loopfill
