// The looseness and discontiguity of the annealing's trial models, computed with the values of
// the library's damloose and damgra but without their per-call cost: the phase of every atom
// and the number of its listed neighbours in the particle are kept up to date move by move,
// and the graphs are searched with buffers kept between calls.
#pragma once

#include <array>
#include <vector>

#include "sasdata/dummy_atom_contacts.hpp"  // for NeighbourTable, MoveEntry
#include "sasdata/dummy_atom_model.hpp"     // for DummyAtomModel

namespace pelmo::beadshape {

class PenaltyWorkspace {
 public:
  // Takes the neighbour table and the current phases of the model.
  void reset(const NeighbourTable& table, const DummyAtomModel& model);
  // True once reset for a model of this size.
  bool ready(const DummyAtomModel& model) const { return count_ == model.count && count_ > 0; }
  // Follows a change of states (the model already holds the new ones).
  void moved(const DummyAtomModel& model, const std::vector<MoveEntry>& list);
  // Mean looseness of the particle atoms (as damloose) and their number.
  double looseness(int& particles) const;
  // Number of graphs of the particle atoms and ln(particle atoms / largest graph), as damgra.
  int graphs(double& fragmentation);

 private:
  int count_ = 0;
  std::vector<int> list_;      // 20 listed neighbours per atom, 0-based
  std::vector<int> listed_;    // number listed per atom
  std::vector<int> listers_;   // the atoms that list each atom, flat
  std::vector<int> lister_at_;  // start of each atom's listers (count_ + 1 entries)
  std::vector<signed char> phase_;
  std::vector<int> particle_neighbours_;
  std::vector<unsigned> seen_;
  unsigned generation_ = 0;
  std::vector<int> queue_;
  std::array<double, max_neighbours + 1> term_{};
};

}  // namespace pelmo::beadshape
