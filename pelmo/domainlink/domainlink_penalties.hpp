// The penalties that keep a domain-and-linker model protein-like: the distribution of the CA
// pseudo-angles, the angle-dihedral map, clashes with the chain and its symmetry copies, the
// extension and the distance statistics of each linker, the centring of the model and the
// user's contacts conditions; and their weighted sum.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "contact_conditions.hpp"  // for ContactCondition, read_conditions
#include "domainlink_model.hpp"    // for Chain, Run
#include "domainlink_scattering.hpp"  // for HarmonicSymmetry
#include "sasdata/chain_dihedrals.hpp"  // for chainpen, chain_map_code, dihedral, dihedral_at

namespace pelmo::domainlink {

// Pseudo-angle distribution penalty over the residues next to a dummy residue (theta in
// degrees per residue, entries 2..N−1 used, 0-based index i − 1); 0 when no residue counts.
double angpen(int n, std::span<const double> theta, std::span<const int> codes);
// The pseudo-angle (degrees) at residue i (2 ≤ i ≤ N − 1).
double angle_at(std::span<const double> xyz, int i);
// Pseudo-angles of all inner residues (0-based index i − 1; ends 0).
void chain_angles(int n, std::span<const double> xyz, std::span<double> theta);

// The clash penalty: Σ (r − 4)² over pairs closer than 4 Å (a residue with later non-neighbour
// residues outside its own domain, and with every symmetry copy; chain pairs count neq
// times), divided by neq·N. xyz holds the chain followed by its copies.
double crosspen(const Chain& chain, int neq, std::span<const double> xyz);

// The distance-statistics value for residues k apart at distance d (Å): 0 for the most
// frequent distance, 1 for one never seen and outside the table.
double drtable(int k, double d);
// The histogram column k (1..20) of bin b (0..67) as stored (before the cost transform).
double distance_histogram(int b, int k);
inline constexpr int distance_bins = 68;
inline constexpr int distance_separations = 20;

// Per-linker penalties.
struct LinkerPenalty {
  double ext = 0;   // (Rg − R)² when the linker's Rg exceeds R = 3.0·n^0.33
  double dist = 0;  // sqrt of the mean drtable value over pairs 3..20 apart
};
LinkerPenalty linker_penalty(std::span<const double> xyz, const Run& linker);

// The model centre (P1: the mean; Pn: (0, 0, mean z); Pn2: the origin) and the centring
// penalty |c| / (3.0·N^0.33).
std::array<double, 3> model_centre(int n, std::span<const double> xyz,
                                   const HarmonicSymmetry& symmetry);
double shift_penalty(int n, const std::array<double, 3>& centre);

// Contacts conditions: copies 1..neq and residues 1..N of the chain, DIST records only, the
// first 60 characters of a record counting (rigidfit's reader in its narrower form).
std::optional<std::vector<rigidfit::ContactCondition>> read_link_conditions(int unit, int n,
                                                                            int neq);
// The listing of the conditions for the screen and the log.
std::vector<std::string> link_condition_lines(
    const std::vector<rigidfit::ContactCondition>& conditions, const Chain& chain);
// The closest pair of a condition (copy-indexed residues of xyz) and its distance.
struct LinkClosest {
  double distance = 0;
  int copy1 = 0, residue1 = 0, copy2 = 0, residue2 = 0;
};
LinkClosest link_closest(const rigidfit::ContactCondition& condition, int n,
                         std::span<const double> xyz);
// Sets every condition's penalty, returns sqrt(Σ p / count) (0 without conditions).
double link_conditions_value(std::vector<rigidfit::ContactCondition>& conditions, int n,
                             std::span<const double> xyz);

// The weights of the penalties (the extension weight already divided by Σ R_l²).
struct PenaltyWeights {
  double ang = 10.0, dih = 1.0, cross = 100.0, ext = 1.0, dist = 10.0, shift = 1.0,
         cont = 10.0;
};
// The extension weight in use: the weight divided by Σ_l R_l² of all linkers.
double extension_weight(double weight, const std::vector<Run>& linkers);

// The raw penalties of a model.
struct Penalties {
  double ang = 0, dih = 0, cross = 0, shift = 0, cont = 0;
  std::vector<LinkerPenalty> linker;
  // P = Σ of each weight times its penalty.
  double total(const PenaltyWeights& w) const;
};

}  // namespace pelmo::domainlink
