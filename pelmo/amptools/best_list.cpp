// The grouping of a best-solution list by the RMSD of its placements.
#include "best_list.hpp"

#include <cmath>

namespace pelmo::amptools {

// Thins a ranked solution list greedily: an entry that is still kept drops later ones placed too
// close to it, while a dropped entry drops nothing further. Placements are requested just for
// entries still kept, so unfilled ones are not placed. The remaining flags are then read back as
// 1-based entry numbers.
std::vector<int> SolutionGroups::kept_entries() const {
  std::vector<int> entries;
  for (std::size_t j = 0; j < kept.size(); ++j) {
    if (kept[j]) entries.push_back(static_cast<int>(j) + 1);
  }
  return entries;
}

SolutionGroups group_solutions(const std::vector<bool>& filled, int atoms, double bound,
                               const std::function<void(int, std::vector<double>&)>& place) {
  const int count = static_cast<int>(filled.size());
  SolutionGroups groups;
  groups.kept = filled;
  // One element beyond the pair count: four entries give 7, and an empty list still gives 1.
  groups.rmsd.assign(static_cast<std::size_t>(count) * (count - 1) / 2 + 1, 0.0);
  std::vector<double> first, second;
  for (int i = 1; i < count; ++i) {
    if (!groups.kept[i - 1]) continue;
    place(i, first);
    for (int j = i + 1; j <= count; ++j) {
      if (!groups.kept[j - 1]) continue;
      place(j, second);
      double sum = 0.0;
      for (std::size_t c = 0; c < 3 * static_cast<std::size_t>(atoms); ++c) {
        const double d = first[c] - second[c];
        sum += d * d;
      }
      if (sum > bound) {
        groups.rmsd[(j - 1) * (j - 2) / 2 + i - 1] = std::sqrt(sum / atoms);
      } else {
        groups.kept[j - 1] = false;
      }
    }
  }
  return groups;
}

}  // namespace pelmo::amptools
