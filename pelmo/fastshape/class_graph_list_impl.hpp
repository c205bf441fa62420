// graph_list: a component label for every atom of the particle (0 for none), updated one atom
// at a time before the model changes the atom's phase, so that the number of connected pieces
// of the particle is known after every move without a walk over the model.
#pragma once

#include <vector>

#include "class_dummy_atom_impl.hpp"  // for dummy_atom

namespace pelmo::fastshape {

class graph_list {
 public:
  // Labels for identifiers 1..n, all 0; counters 0.
  void init(int n);
  // No label storage; counters 0.
  void reset();
  // Releases the labels; size, last label and components 0.
  void destroy();
  // Takes the other's labels and counters.
  void assign(const graph_list& other);
  // The atom joins the particle (the model still has it as solvent).
  void add_atom(const dummy_atom& atom) { add_atom(atom, nullptr); }
  // The atom leaves the particle (the model still has it as particle).
  void remove_atom(const dummy_atom& atom) { remove_atom(atom, nullptr); }
  // The atom and its real mates join, as one set.
  void add(const dummy_atom& atom);
  // The atom and its real mates leave, as one set.
  void remove(const dummy_atom& atom);

  // The label of an identifier (0 beyond the stored ones).
  int label(int id) const { return id >= 1 && id <= size() ? labels_[id - 1] : 0; }
  int size() const { return static_cast<int>(labels_.size()); }
  int last_label() const { return last_label_; }
  int components() const { return components_; }
  int atoms() const { return atoms_; }

 private:
  void add_atom(const dummy_atom& atom, const dummy_atom* set_owner);
  void remove_atom(const dummy_atom& atom, const dummy_atom* set_owner);
  std::vector<const dummy_atom*> particle_neighbours(const dummy_atom& atom,
                                                     const dummy_atom* set_owner) const;
  template <class F>
  void for_each_particle_neighbour(const dummy_atom& atom, const dummy_atom* set_owner,
                                   F&& f) const;
  int& label_of(const dummy_atom& atom) { return labels_[atom.id - 1]; }

  std::vector<int> labels_;  // by identifier, from 1
  int last_label_ = 0;
  int components_ = 0;
  int atoms_ = 0;
  std::vector<const dummy_atom*> flood_;  // scratch of the removal's flood, kept for reuse
};

}  // namespace pelmo::fastshape
