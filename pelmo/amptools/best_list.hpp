// The best-solution list of the grid searches: a list of fixed capacity sorted by increasing
// target value, started with strictly increasing dummy values so that it is always full, in
// which a new entry goes before entries of equal value; it remembers which entries hold a
// placement that was really evaluated. And the grouping that thins the list afterwards by the
// root-mean-square distance between the placements of the moving subunit.
#pragma once

#include <algorithm>
#include <functional>
#include <vector>

namespace pelmo::amptools {

template <class Solution>
class BestList {
 public:
  struct Entry {
    double value = 0;
    Solution solution{};
    bool filled = false;  // false while the entry holds its start value
  };

  // `capacity` entries, entry j (1-based) starting at j·start_step.
  BestList(int capacity, double start_step) : entries_(static_cast<std::size_t>(capacity)) {
    for (int j = 1; j <= capacity; ++j) entries_[j - 1].value = j * start_step;
  }

  int capacity() const { return static_cast<int>(entries_.size()); }
  // Entry j, 1-based.
  const Entry& operator[](int j) const { return entries_[static_cast<std::size_t>(j - 1)]; }
  double value(int j) const { return (*this)[j].value; }
  bool filled(int j) const { return (*this)[j].filled; }
  // The value a candidate must undercut to enter.
  double last_value() const { return entries_.back().value; }
  // True when the value would enter.
  bool admits(double value) const { return value < last_value(); }

  // Enters a candidate whose value is below the last one: it goes after the entries of
  // strictly smaller value and before equal ones; the last entry drops out. Returns the
  // position taken (1-based), or 0 when the value does not enter.
  int enter(double value, const Solution& solution) {
    if (!admits(value)) return 0;
    const auto place = std::lower_bound(entries_.begin(), entries_.end(), value,
                                        [](const Entry& e, double v) { return e.value < v; });
    std::move_backward(place, entries_.end() - 1, entries_.end());
    place->value = value;
    place->solution = solution;
    place->filled = true;
    return static_cast<int>(place - entries_.begin()) + 1;
  }

  // Number of filled entries (they are always the first ones: start values exceed every
  // value a search enters only when the caller's values stay below them).
  int filled_count() const {
    return static_cast<int>(std::count_if(entries_.begin(), entries_.end(),
                                          [](const Entry& e) { return e.filled; }));
  }

 private:
  std::vector<Entry> entries_;
};

// The grouping of a list of `count` solutions: solution j is dropped when the summed squared
// distance between its placement of the moving atoms and that of an earlier kept solution is
// not above `bound` (N·t², so an RMSD of exactly t drops it); unfilled entries are dropped
// from the start. The RMSDs of kept pairs are kept at indxpr(j, i), j > i.
struct SolutionGroups {
  std::vector<bool> kept;     // per entry, 0-based
  std::vector<double> rmsd;   // packed strictly lower triangle, 0-based indxpr(j, i) − 1
  // The RMSD of entries j > i (1-based).
  double between(int j, int i) const { return rmsd[(j - 1) * (j - 2) / 2 + i - 1]; }
  // The kept entries in list order (1-based).
  std::vector<int> kept_entries() const;
};

// `place`(j, xyz) fills the placed coordinates (x, y, z per atom) of entry j (1-based).
SolutionGroups group_solutions(const std::vector<bool>& filled, int atoms, double bound,
                               const std::function<void(int, std::vector<double>&)>& place);

}  // namespace pelmo::amptools
