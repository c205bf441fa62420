// Contacts of dummy-atom models: neighbour lists, connected graphs of a phase, the symmetry
// contact table (mates) with its weights and consistency check, random symmetric phase moves,
// phase centres, looseness, interior atoms, and two small copies.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "sasdata/dummy_atom_model.hpp"  // for DummyAtomModel
#include "sasdata/symmetry.hpp"          // for SymmetryOrders

namespace pelmo {

// At most 20 listed neighbours per atom; 23 symmetry slots (largest group order 24 minus one).
inline constexpr int max_neighbours = 20;
inline constexpr int mate_slots = 23;

// Neighbour table: nn(i) and nb(1..20, i), 1-based atom indices.
struct NeighbourTable {
  std::vector<int> count;
  std::vector<std::array<int, max_neighbours>> list;
};
// Symmetry contact table: mates(1..23, i), 1-based atom indices, 0 for an empty slot.
using MateTable = std::vector<std::array<int, mate_slots>>;

namespace detail {
// An atom whose symmetry image holds no atom within the tolerance, and that image.
struct MissingMate {
  int atom = -1;  // 0-based
  std::array<double, 3> image{};
};
// Fills the contact table from the orbits of the atoms under a cyclic or dihedral group (an
// image matches the first atom within the tolerance on each axis); returns the first atom
// whose orbit does not close, with the orbits found before it already in the table.
std::optional<MissingMate> fill_mate_table(const SymmetryOrders& orders, double tolerance, int n,
                                           std::span<const double> xyz, MateTable& mates);
}  // namespace detail

// Lists for each atom the first 20 atoms (index order) closer than d Å (|Δ| ≤ d per axis and
// squared distance below d²).
void nbrcount(int n, std::span<const double> xyz, double d, NeighbourTable& table);
// Connected components of the target phase (negative: any non-solvent phase) over the
// neighbour table; labels 0 for atoms outside; returns the number of graphs and sets the
// fragmentation ln(labelled atoms / atoms of the largest graph).
int damgra(int n, const NeighbourTable& table, const DummyAtomModel& model, int target,
           std::vector<int>& label, double& fragmentation);
// Fills the contact table by searching each atom's images (tolerance 0.1·r); a missing mate
// sets the symbol to "P1" and clears the table; more than 50000 atoms stop the program.
void damsym(std::string& symbol, double r, int n, std::span<const double> xyz, MateTable& mates);
// Symmetry weights: order / (1 + slots of the atom's row that hold the atom itself).
void damsymw(std::string_view symbol, const MateTable& mates, int n, std::vector<int>& w);
// Makes mates agree in current phase (else free and flag 0) and in core index (else 1).
void damchk(int n, std::vector<int>& core, const std::vector<int>& current, const MateTable& mates,
            int& flag);

// One entry of a move list: atom (1-based), its old and its new index into its phase list.
struct MoveEntry {
  int atom = 0, old_index = 0, new_index = 0;
};
// Picks m free atoms with another allowed phase, no two of one orbit, gives each a new phase
// index, and appends their mates; returns the list length. Atoms with one allowed phase are
// never picked; when m atoms are not found in 1000·n + 1000 draws, the list is empty (0).
int dammove(const DummyAtomModel& model, int m, std::vector<MoveEntry>& list,
            std::int32_t& random_state, const MateTable& mates);

// Atom count, centre and radius (root mean square distance from the centre) of phases 1..P.
void damcen(const DummyAtomModel& model, int phases, std::vector<int>& count,
            std::vector<std::array<double, 3>>& centre, std::vector<double>& radius);
// The looseness exp(−c/2) − e^(−6) of an atom with c like neighbours (the exponential in single
// precision, as the suite computes it).
double like_looseness(int like);
// Looseness exp(−c/2) − e^(−6) of each non-solvent atom with c like neighbours; returns the
// mean over the non-solvent atoms, their number in count.
double damloose(const NeighbourTable& table, const DummyAtomModel& model,
                std::vector<double>& looseness, int& count);
// Marks atoms with more than 3 neighbours all of their own phase; returns the marked count.
int nbrmark(const NeighbourTable& table, const DummyAtomModel& model, std::vector<int>& mark);
// Copies n integers.
void idxfill(std::span<const int> source, int n, std::span<int> destination);
// Copies a rows × columns block of doubles whose columns lie `leading` apart.
void nbrsearch(std::span<const double> source, int rows, int leading, int columns,
               std::span<double> destination);

}  // namespace pelmo
