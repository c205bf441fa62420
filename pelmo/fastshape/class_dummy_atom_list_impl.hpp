// dummy_atom_list: a growable array of references to dummy atoms that it does not own, kept in
// insertion order with 1-based positions; a new list has room for 16, a full one doubles.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "util_value_types.hpp"  // for phase

namespace pelmo::fastshape {

struct dummy_atom;

class dummy_atom_list {
 public:
  // An initialised list: capacity 16, size 0.
  dummy_atom_list();
  dummy_atom_list(const dummy_atom_list& other);
  dummy_atom_list& operator=(const dummy_atom_list& other);
  dummy_atom_list(dummy_atom_list&&) noexcept = default;
  dummy_atom_list& operator=(dummy_atom_list&&) noexcept = default;

  // Empties the list and gives it room for 16 atoms.
  void init();
  // Makes the capacity exactly n, keeping the entries; less than the capacity is fatal.
  void reserve(int n);
  // Appends the atom (doubling a full list; an empty storage gets max(16, 2 size)).
  void append(dummy_atom* atom);
  // Appends the other list's entries, reserving exactly what is needed.
  void extend(const dummy_atom_list& other);
  // Removes the first entry that is this very atom; nothing when there is none.
  void remove(const dummy_atom* atom);
  // True when some entry is this very atom.
  bool contains(const dummy_atom* atom) const;
  // The entry at position i, 1 <= i <= size.
  dummy_atom* get(int i) const;
  // The number of entries, or of those whose atom has the phase.
  int size(std::optional<phase> of_phase = std::nullopt) const;
  bool is_empty() const { return size_ == 0; }
  // Size 0; storage and capacity stay.
  void clear() { size_ = 0; }
  // Releases the storage: size and capacity 0.
  void destroy();
  // Becomes a copy of the other's entries with capacity equal to its size.
  void assign(const dummy_atom_list& other);
  // A new array of the entries.
  std::vector<dummy_atom*> to_array() const;
  // One entry chosen by a single-precision uniform random number (the list must not be empty).
  dummy_atom* random_atom() const;

  int capacity() const { return capacity_; }
  dummy_atom* const* begin() const { return atoms_.get(); }
  dummy_atom* const* end() const { return atoms_.get() + size_; }

 private:
  std::unique_ptr<dummy_atom*[]> atoms_;
  int capacity_ = 0;
  int size_ = 0;
};

}  // namespace pelmo::fastshape
