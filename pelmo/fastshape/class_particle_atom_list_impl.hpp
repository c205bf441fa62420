// particle_atom_list: the model's particle atoms in the order they joined, linked through the
// atoms themselves, so that an atom joins at the end and leaves from anywhere in constant time.
// It reads like a dummy_atom_list (1-based positions, size, a copy as an array); a position is
// found by walking from the first atom.
#pragma once

#include <iterator>
#include <vector>

#include "class_dummy_atom_impl.hpp"  // for dummy_atom

namespace pelmo::fastshape {

class particle_atom_list {
 public:
  class iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = dummy_atom*;
    using difference_type = std::ptrdiff_t;
    using pointer = dummy_atom* const*;
    using reference = dummy_atom*;

    iterator() = default;
    explicit iterator(dummy_atom* at) : at_(at) {}
    dummy_atom* operator*() const { return at_; }
    iterator& operator++() {
      at_ = at_->joined_after;
      return *this;
    }
    iterator operator++(int) {
      iterator before = *this;
      ++*this;
      return before;
    }
    bool operator==(const iterator&) const = default;

   private:
    dummy_atom* at_ = nullptr;
  };

  particle_atom_list() = default;
  particle_atom_list(const particle_atom_list&) = delete;
  particle_atom_list& operator=(const particle_atom_list&) = delete;

  // Forgets every entry without touching the atoms (for a model that drops its atoms).
  void forget() {
    first_ = last_ = nullptr;
    size_ = 0;
  }
  // The atom joins at the end; an atom already listed is an internal error.
  void append(dummy_atom* atom);
  // The atom leaves; nothing when it is not listed.
  void remove(dummy_atom* atom);
  bool contains(const dummy_atom* atom) const { return atom != nullptr && atom->joined; }
  // The entry at position i, 1 <= i <= size.
  dummy_atom* get(int i) const;
  int size() const { return size_; }
  bool is_empty() const { return size_ == 0; }
  // A new array of the entries, in order.
  std::vector<dummy_atom*> to_array() const { return {begin(), end()}; }

  iterator begin() const { return iterator(first_); }
  iterator end() const { return iterator(); }

 private:
  dummy_atom* first_ = nullptr;
  dummy_atom* last_ = nullptr;
  int size_ = 0;
};

}  // namespace pelmo::fastshape
