// dummy_atom: one sphere of the growing search volume, with its phase, position (and its
// spherical coordinates), partial amplitude, neighbour and symmetry-mate lists, radius and
// volume. Atoms are owned by the model and handled through references everywhere else.
#pragma once

#include <memory>
#include <optional>
#include <span>

#include "class_dummy_atom_list_impl.hpp"    // for dummy_atom_list
#include "class_partial_amplitude_impl.hpp"  // for partial_amplitude
#include "class_vector3_impl.hpp"            // for vector3
#include "util_value_types.hpp"              // for phase

namespace pelmo::fastshape {

// What a move's connectivity walk reads of every atom it passes (identifier, phase, the
// neighbour list and mates) comes first, in one cache line.
struct alignas(64) dummy_atom {
  int id = 0;
  fastshape::phase phase = phase_solvent;
  dummy_atom_list neighbours;
  // How many entries of the neighbour list are in the particle now: kept by
  // dummy_atom_add_neighbour and dummy_atom_set_phase (contacts are listed both ways).
  int particle_neighbours = 0;
  int expanded = 0;
  dummy_atom_list mates;  // may hold the model's void atom
  vector3 position;
  vector3 spherical;  // (r, theta, phi) of the position
  partial_amplitude amplitude;
  double radius = 0;  // ångström
  double volume = 0;  // Å^3
  // One of the model's independent atoms (not a symmetry mate).
  bool independent = false;
  // Its links in the model's list of particle atoms, in the order they joined.
  bool joined = false;
  dummy_atom* joined_before = nullptr;
  dummy_atom* joined_after = nullptr;
};

// A new atom at (x, y, z) with that radius: the next id of the run's counter, solvent, empty
// lists and amplitude, not expanded.
std::unique_ptr<dummy_atom> dummy_atom_create(double x, double y, double z, double radius);
// Releases the atom (nothing for an empty reference).
void dummy_atom_destroy(std::unique_ptr<dummy_atom>& atom);
// Its phase.
inline const phase& dummy_atom_phase(const dummy_atom& atom) { return atom.phase; }
// Sets the phase, or without one toggles: solvent becomes particle, anything else solvent.
void dummy_atom_set_phase(dummy_atom* atom, std::optional<phase> to = std::nullopt);
// The atom's own neighbour list (shared).
inline const dummy_atom_list& dummy_atom_neighbours(const dummy_atom& atom) {
  return atom.neighbours;
}
// A new list of the neighbours of that phase, in neighbour-list order.
dummy_atom_list dummy_atom_neighbours(const dummy_atom& atom, const phase& of_phase);
// The atom's own symmetry-mate list (shared).
inline const dummy_atom_list& dummy_atom_mates(const dummy_atom& atom) { return atom.mates; }
// Appends other to the neighbour list (no duplicate test).
inline void dummy_atom_add_neighbour(dummy_atom& atom, dummy_atom* other) {
  atom.neighbours.append(other);
  if (other != nullptr && other->phase == phase_particle) ++atom.particle_neighbours;
}
// The number of its neighbours in the particle, equal to neighbours.size(phase_particle).
inline int dummy_atom_particle_neighbours(const dummy_atom& atom) {
  return atom.particle_neighbours;
}
// Appends other to the symmetry-mate list.
inline void dummy_atom_add_mate(dummy_atom& atom, dummy_atom* other) { atom.mates.append(other); }
// The distance of the two positions, ångström.
inline double dummy_atom_distance(const dummy_atom& a, const dummy_atom& b) {
  return vector3_distance(a.position, b.position);
}
// Computes the atom's partial amplitude up to that order on the s grid.
void dummy_atom_compute_amplitude(dummy_atom& atom, int order, std::span<const double> s_grid);

}  // namespace pelmo::fastshape
