// dummy_atom_kdtree: every atom of the model indexed by position. Insertion stores an atom
// once per place (an atom closer than 1.1 radii on the search path is the same place); cube
// queries return the atoms in in-order order; counts by phase.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "class_dummy_atom_impl.hpp"  // for dummy_atom

namespace pelmo::fastshape {

class dummy_atom_kdtree {
 public:
  dummy_atom_kdtree() = default;
  ~dummy_atom_kdtree() { destroy(); }
  dummy_atom_kdtree(const dummy_atom_kdtree&) = delete;
  dummy_atom_kdtree& operator=(const dummy_atom_kdtree&) = delete;

  // Empty: no root, count 0, height 0.
  void init();
  // The atom already stored at that place, or the given atom once it is stored.
  dummy_atom* insert(dummy_atom* atom);
  // The number of stored atoms, or of those with the phase.
  int count(std::optional<phase> of_phase = std::nullopt) const;
  // Every stored atom within half_width of the point on each axis (closed), in in-order order.
  std::vector<dummy_atom*> query(const vector3& point, double half_width) const;
  // Releases every node (not the atoms) and empties the root; count and height stay.
  void destroy();

  int height() const { return height_; }
  bool empty() const { return root_ == nullptr; }

 private:
  struct node {
    dummy_atom* atom = nullptr;
    std::unique_ptr<node> lower, upper;
    std::array<double, 3> low{}, high{};  // the node's cell
  };

  std::unique_ptr<node> root_;
  int count_ = 0;
  int height_ = 0;
};

}  // namespace pelmo::fastshape
