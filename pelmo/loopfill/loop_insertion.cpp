// The insertion of a loop or tail into one unit of the known structure.
#include "loop_insertion.hpp"

#include <cmath>

#include "sasdata/geometry.hpp"  // for dist2

namespace pelmo::loopfill {

InsertionPoint default_insertion(std::span<const double> xyz, int u, double packing_radius) {
  double largest = 0;
  int before = u;
  for (int i = 1; i < u; ++i) {
    const double d2 = dist2(&xyz[3 * (i - 1)], &xyz[3 * i]);
    if (d2 > largest) {
      largest = d2;
      before = i;
    }
  }
  InsertionPoint point;
  point.gap = std::sqrt(largest);
  point.residue = largest > 5 * packing_radius * packing_radius ? before : u;
  return point;
}

bool too_few_atoms(int n, double packing_radius, double gap) {
  return (2 * n + 2) * packing_radius <= gap;
}

void build_unit(std::span<const double> known, int u, int k, int n,
                std::span<const double> start, std::vector<double>& xyz,
                std::vector<int>& fixed) {
  xyz.clear();
  fixed.clear();
  // An N-terminal tail goes before residue 1; any other insertion after residue k.
  const int kept_before = k == 1 ? 0 : k;
  auto take_known = [&](int from, int to) {
    for (int i = from; i <= to; ++i) {
      xyz.insert(xyz.end(), known.begin() + 3 * (i - 1), known.begin() + 3 * i);
      fixed.push_back(1);
    }
  };
  take_known(1, kept_before);
  xyz.insert(xyz.end(), start.begin(), start.begin() + 3 * n);
  fixed.insert(fixed.end(), n, 0);
  take_known(kept_before + 1, u);
}

}  // namespace pelmo::loopfill
