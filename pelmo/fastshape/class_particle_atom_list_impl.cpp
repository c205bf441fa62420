// The linked list of particle atoms.
#include "class_particle_atom_list_impl.hpp"

#include "util_die.hpp"  // for util_die_message, util_assert

namespace pelmo::fastshape {

// The links and the joined flag live in the atom itself, so an atom can be in one list at a time.
void particle_atom_list::append(dummy_atom* atom) {
  if (atom->joined) util_die_message("internal error: particle_atom_list_append: atom listed");
  atom->joined = true;
  atom->joined_before = last_;
  atom->joined_after = nullptr;
  if (last_ != nullptr) {
    last_->joined_after = atom;
  } else {
    first_ = atom;
  }
  last_ = atom;
  ++size_;
}

// The neighbour on either side, or first_ or last_ where there is none, is linked past the atom;
// removing the sole entry sets both ends to null.
void particle_atom_list::remove(dummy_atom* atom) {
  if (atom == nullptr || !atom->joined) return;
  (atom->joined_before != nullptr ? atom->joined_before->joined_after : first_) =
      atom->joined_after;
  (atom->joined_after != nullptr ? atom->joined_after->joined_before : last_) = atom->joined_before;
  // With its links cleared, an iterator still on this atom steps to end(), so a loop that removes
  // atoms must advance first.
  atom->joined = false;
  atom->joined_before = atom->joined_after = nullptr;
  --size_;
}

dummy_atom* particle_atom_list::get(int i) const {
  util_assert(i >= 1 && i <= size_, "particle_atom_list_get: index out of range");
  dummy_atom* at = first_;
  // Takes i - 1 steps, so visiting the whole list by position costs quadratic time; the iterators
  // do it in linear time.
  for (int k = 1; k < i; ++k) at = at->joined_after;
  return at;
}

}  // namespace pelmo::fastshape
