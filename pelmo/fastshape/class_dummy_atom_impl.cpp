// Dummy atoms. Identifiers come from one counter of the run, a function-local static.
#include "class_dummy_atom_impl.hpp"

namespace pelmo::fastshape {
namespace {

constexpr double four_thirds_pi = 4.1887902047863905;

// The counter is raised before it is returned, so the first id is 1, and nothing sets it back
// between models. dummy_atom_model then overwrites the ids of the atoms it keeps with its own
// numbering.
int next_atom_id() {
  static int counter = 0;
  return ++counter;
}

}  // namespace

std::unique_ptr<dummy_atom> dummy_atom_create(double x, double y, double z, double radius) {
  const int id = next_atom_id();
  auto atom = std::make_unique<dummy_atom>();
  atom->id = id;
  atom->expanded = 0;
  atom->phase = phase_solvent;
  atom->radius = radius;
  atom->volume = four_thirds_pi * radius * radius * radius;
  atom->position = vector3_set(x, y, z);
  atom->spherical = spherical_coordinates(atom->position);
  return atom;
}

void dummy_atom_destroy(std::unique_ptr<dummy_atom>& atom) { atom.reset(); }

void dummy_atom_set_phase(dummy_atom* atom, std::optional<phase> to) {
  if (atom == nullptr) return;
  const bool was_particle = atom->phase == phase_particle;
  if (to) {
    atom->phase = *to;
  } else {
    atom->phase = atom->phase == phase_solvent ? phase_particle : phase_solvent;
  }
  // Every neighbour lists this atom among its own neighbours: its particle count follows.
  const bool is_particle = atom->phase == phase_particle;
  // Going from particle to particle, for example, must leave the neighbours' counts alone, or this
  // atom would be counted twice. Only a change into or out of the particle goes on to the loop.
  if (was_particle == is_particle) return;
  // This update is right only while contacts are listed both ways, with each atom once per list.
  // An atom with 12 neighbours that joins the particle raises 12 counters by one.
  for (dummy_atom* n : atom->neighbours) n->particle_neighbours += is_particle ? 1 : -1;
}

dummy_atom_list dummy_atom_neighbours(const dummy_atom& atom, const phase& of_phase) {
  dummy_atom_list result;
  for (dummy_atom* n : atom.neighbours) {
    if (n->phase == of_phase) result.append(n);
  }
  return result;
}

void dummy_atom_compute_amplitude(dummy_atom& atom, int order, std::span<const double> s_grid) {
  partial_amplitude_create(atom.amplitude, atom.spherical, s_grid, atom.volume, order);
}

}  // namespace pelmo::fastshape
