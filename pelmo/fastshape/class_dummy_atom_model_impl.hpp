// dummy_atom_model: the dummy atoms the annealing works on. It starts as one atom at the
// origin and grows on demand on a face-centred cubic packing of spheres of radius r (neighbours
// at 2r): expanding a picked atom creates its lattice neighbours inside the asymmetric unit of
// the symmetry, their symmetry mates, the neighbour links and the partial amplitudes. It keeps
// the particle atoms and one inertia accumulator per phase, updated on each phase change.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "class_configuration_impl.hpp"    // for configuration
#include "class_dummy_atom_impl.hpp"       // for dummy_atom
#include "class_dummy_atom_kdtree_impl.hpp"  // for dummy_atom_kdtree
#include "class_dummy_atom_list_impl.hpp"  // for dummy_atom_list
#include "class_inertia_tensor_impl.hpp"   // for inertia_tensor
#include "class_particle_atom_list_impl.hpp"  // for particle_atom_list

namespace pelmo::fastshape {

class log;

// The twelve lattice directions (unit vectors) of the close packing, in their fixed order.
extern const std::array<vector3, 12> lattice_directions;

class dummy_atom_model {
 public:
  dummy_atom_model() = default;
  dummy_atom_model(const dummy_atom_model&) = delete;
  dummy_atom_model& operator=(const dummy_atom_model&) = delete;

  // Takes radius and symmetry from the configuration, creates the void atom (id -1, radius 0)
  // and the first atom (id 1, origin); returns the first atom.
  dummy_atom* init(const configuration& config);
  // Grows the model around an independent atom that is not yet expanded: lattice neighbours in
  // the asymmetric unit, their mates, links, and the partial amplitudes of the atom and mates.
  void expand(dummy_atom* atom, int harmonics, std::span<const double> s_grid);
  // Links the atom to every stored atom within 2.1 r, both ways (skipped once expanded).
  void find_neighbours(dummy_atom* atom);
  // Moves an independent atom and its mates to the other phase.
  void flip(dummy_atom* atom);
  // A move candidate: a particle atom, an atom without links, or one touching the particle.
  dummy_atom* random_atom() const;
  // The number of atoms in the particle phase, mates included.
  int particle_count() const { return particle_inertia_.count; }
  // The centre of the phase (particle when none is given), ångström.
  vector3 center(std::optional<phase> of_phase = std::nullopt) const;
  // A copy of the phase's accumulator.
  inertia_tensor inertia(std::optional<phase> of_phase = std::nullopt) const;
  // The radius of gyration of the phase, ångström.
  double rg(std::optional<phase> of_phase = std::nullopt) const;
  // The largest neighbour count seen so far (at least 12).
  int max_neighbours() const { return max_neighbours_; }
  // Writes the "Atom radius" entry.
  void write_log(const log& to) const;

  const dummy_atom_list& atoms() const { return atoms_; }
  const particle_atom_list& particle_atoms() const { return particle_atoms_; }
  // True for an atom of atoms() (not a mate), in constant time.
  static bool is_independent(const dummy_atom& atom) { return atom.independent; }
  const dummy_atom_kdtree& tree() const { return tree_; }
  dummy_atom* void_atom() const { return void_atom_; }
  double atom_radius() const { return atom_radius_; }
  const fastshape::symmetry& symmetry() const { return symmetry_; }

 private:
  dummy_atom* keep(std::unique_ptr<dummy_atom> atom);
  void list_independent(dummy_atom* atom);
  void add_mates(dummy_atom* atom);
  const inertia_tensor& accumulator(std::optional<phase> of_phase, const char* caller) const;

  std::vector<std::unique_ptr<dummy_atom>> storage_;  // owns every atom, mates and void atom
  dummy_atom_list atoms_;
  particle_atom_list particle_atoms_;
  dummy_atom_kdtree tree_;
  inertia_tensor solvent_inertia_;
  inertia_tensor particle_inertia_;
  dummy_atom* void_atom_ = nullptr;
  double atom_radius_ = 0;
  int max_neighbours_ = 12;
  fastshape::symmetry symmetry_ = symmetry_make(1, 1);
};

// The maximum diameter of the phase over the boundary atoms of the list and their mates (an
// atom with its own mates included), plus 2r; 2r when the phase has no boundary atom (ångström).
double dummy_atom_model_dmax(const dummy_atom_list& atoms, const phase& of_phase, double radius);
// The independent atom with that identifier; stops with status 110 when there is none or more.
dummy_atom* dummy_atom_model_find_atom(const dummy_atom_list& atoms, int id);
// With a phase: in it, with a neighbour that is not; without: some neighbour is solvent.
bool is_boundary_atom(const dummy_atom& atom, std::optional<phase> of_phase = std::nullopt);

}  // namespace pelmo::fastshape
