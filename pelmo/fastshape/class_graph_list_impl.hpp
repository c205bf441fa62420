// graph_list: a component label for every atom of the particle (0 for none), updated one atom
// at a time before the model changes the atom's phase, so that the number of connected pieces
// of the particle is known after every move without a walk over the model.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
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
  // Brings every follower to this list's labels and counters, as assign would, and starts a
  // new record of changes in this list and the followers. A follower that held the same labels
  // as this list when their records started takes back its own changes and takes this list's,
  // so that the work goes with the labels changed since then, not with the size of the model;
  // any other follower (or one whose changes outgrew its record) is copied whole.
  void lead(std::span<graph_list* const> followers);
  // The atom joins the particle (the model still has it as solvent).
  void add_atom(const dummy_atom& atom) { add_atom(atom, nullptr); }
  // The atom leaves the particle (the model still has it as particle).
  void remove_atom(const dummy_atom& atom) { remove_atom(atom, nullptr); }
  // The atom and its real mates join, as one set.
  void add(const dummy_atom& atom);
  // The atom and its real mates leave, as one set.
  void remove(const dummy_atom& atom);

  // Off, every removal that touches two or more particle atoms floods (the labels come out the
  // same either way; on by default).
  void set_local_search(bool on) { local_search_ = on; }

  // The label of an identifier (0 beyond the stored ones).
  int label(int id) const { return id >= 1 && id <= size() ? labels_[id - 1] : 0; }
  int size() const { return static_cast<int>(labels_.size()); }
  int last_label() const { return last_label_; }
  int components() const { return components_; }
  int atoms() const { return atoms_; }

 private:
  void add_atom(const dummy_atom& atom, const dummy_atom* set_owner);
  void remove_atom(const dummy_atom& atom, const dummy_atom* set_owner);
  // Fills found with the atom's particle neighbours, in neighbour-list order.
  void particle_neighbours(const dummy_atom& atom, const dummy_atom* set_owner,
                           std::vector<const dummy_atom*>& found) const;
  // True when a bounded breadth-first walk from the first neighbour, over labelled particle
  // atoms, reaches every other one; false when it cannot tell within its bound.
  bool neighbours_meet_nearby(const std::vector<const dummy_atom*>& neighbours,
                              const dummy_atom* set_owner);
  template <class F>
  void for_each_particle_neighbour(const dummy_atom& atom, const dummy_atom* set_owner,
                                   F&& f) const;
  // Every label is written here, so that the record of changes holds them all.
  void write_label(std::size_t index, int value);
  void write_label(const dummy_atom& atom, int value) { write_label(atom.id - 1, value); }
  // Forgets the record of changes: this list shares its start with no other.
  void drop_record();
  void start_record(std::uint64_t record);
  // The labels as they were when the record started.
  void take_back();

  std::vector<int> labels_;  // by identifier, from 1
  int last_label_ = 0;
  int components_ = 0;
  int atoms_ = 0;
  bool local_search_ = true;
  // The labels written since the record started, each with the label it had before; the size
  // at the start; the start's number, shared by the lists that started their records together
  // with the same labels (0 for none); whether every change since is in the record.
  std::vector<std::pair<std::size_t, int>> changes_;
  std::size_t start_size_ = 0;
  std::uint64_t record_ = 0;
  bool recorded_ = false;
  // Scratch kept for reuse and never copied: the touched neighbours, the removal's flood and
  // the local walk's marks by identifier (a walk's own stamp values tell its marks apart).
  std::vector<const dummy_atom*> neighbours_;
  std::vector<const dummy_atom*> flood_;
  std::vector<unsigned> marks_;
  unsigned stamp_ = 0;
};

}  // namespace pelmo::fastshape
