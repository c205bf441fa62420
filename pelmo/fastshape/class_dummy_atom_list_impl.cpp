// The atom-reference list. Appending to a list whose storage was released (after destroy, or
// after assign from an empty list) reserves max(16, 2 size) instead of writing past the end.
#include "class_dummy_atom_list_impl.hpp"

#include <algorithm>

#include "class_dummy_atom_impl.hpp"    // for dummy_atom
#include "util_die.hpp"                // for util_die, util_die_message, util_assert
#include "util_init_random_seed.hpp"   // for random_real4

namespace pelmo::fastshape {
namespace {

constexpr int initial_capacity = 16;

}  // namespace

dummy_atom_list::dummy_atom_list() { init(); }

dummy_atom_list::dummy_atom_list(const dummy_atom_list& other) {
  capacity_ = other.capacity_;
  size_ = other.size_;
  // At least one slot is allocated even when the capacity is 0, so the storage pointer is valid
  // for the copy.
  atoms_ = std::make_unique<dummy_atom*[]>(std::max(capacity_, 1));
  std::copy(other.begin(), other.end(), atoms_.get());
}

dummy_atom_list& dummy_atom_list::operator=(const dummy_atom_list& other) {
  // The copy is built first and then moved in, so the old entries survive if the allocation
  // throws.
  if (this != &other) *this = dummy_atom_list(other);
  return *this;
}

void dummy_atom_list::init() {
  atoms_.reset();
  // Capacity and size are zeroed before reserve, which would otherwise refuse to shrink a larger
  // list or try to copy entries from the released storage.
  capacity_ = 0;
  size_ = 0;
  reserve(initial_capacity);
}

void dummy_atom_list::reserve(int n) {
  if (n < capacity_) util_die_message("internal error: dummy_atom_list_reserve: attempt to shrink");
  auto storage = std::make_unique<dummy_atom*[]>(std::max(n, 1));
  std::copy(begin(), end(), storage.get());
  atoms_ = std::move(storage);
  capacity_ = n;
}

void dummy_atom_list::append(dummy_atom* atom) {
  // A full list of 16 grows to 32. Capacity 0 needs its own case, because doubling a size of 0
  // would reserve nothing and the write below would have no room.
  if (size_ == capacity_) reserve(capacity_ == 0 ? std::max(initial_capacity, 2 * size_) : 2 * size_);
  atoms_[size_++] = atom;
}

void dummy_atom_list::extend(const dummy_atom_list& other) {
  if (capacity_ < size_ + other.size_) reserve(size_ + other.size_);
  std::copy(other.begin(), other.end(), atoms_.get() + size_);
  size_ += other.size_;
}

// Later entries move down by one, so the insertion order holds but their positions change. A null
// argument removes nothing, even if the list holds null entries.
void dummy_atom_list::remove(const dummy_atom* atom) {
  auto* first = atoms_.get();
  auto* last = first + size_;
  auto* at = std::find(first, last, atom);
  if (atom == nullptr || at == last) return;
  std::copy(at + 1, last, at);
  --size_;
}

bool dummy_atom_list::contains(const dummy_atom* atom) const {
  return atom != nullptr && std::find(begin(), end(), atom) != end();
}

dummy_atom* dummy_atom_list::get(int i) const {
  util_assert(i >= 1 && i <= size_, "dummy_atom_list_get: index out of range");
  return atoms_[i - 1];
}

int dummy_atom_list::size(std::optional<phase> of_phase) const {
  if (!of_phase) return size_;
  // Null entries are skipped here, although size() without a phase counts them.
  return static_cast<int>(std::count_if(begin(), end(), [&](const dummy_atom* a) {
    return a != nullptr && a->phase == *of_phase;
  }));
}

void dummy_atom_list::destroy() {
  atoms_.reset();
  capacity_ = 0;
  size_ = 0;
}

void dummy_atom_list::assign(const dummy_atom_list& other) {
  // The capacity is set to the size, so the next append has to reserve again.
  capacity_ = other.size_;
  size_ = other.size_;
  atoms_ = std::make_unique<dummy_atom*[]>(std::max(capacity_, 1));
  std::copy(other.begin(), other.end(), atoms_.get());
}

std::vector<dummy_atom*> dummy_atom_list::to_array() const { return {begin(), end()}; }

dummy_atom* dummy_atom_list::random_atom() const {
  // The product is taken in double precision: in single precision size·u can round up to size.
  const double u = random_real4();
  // With 5 entries and u = 0.7 the product 3.5 truncates to 3, giving position 4. An empty list
  // gives position 1, which is beyond its size, and ends in the fatal error below.
  const int position = static_cast<int>(size_ * u) + 1;
  dummy_atom* atom = position >= 1 && position <= size_ ? atoms_[position - 1] : nullptr;
  if (atom == nullptr) util_die("internal error", "dummy_atom_list_random_atom: no such atom");
  return atom;
}

}  // namespace pelmo::fastshape
