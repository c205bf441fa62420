// subcon on the library's contact graph of rigid bodies.
#include "subunit_contacts.hpp"

#include <algorithm>
#include <cmath>

#include "sasdata/body_contacts.hpp"     // for contactgraph, body_slot_atoms
#include "sasdata/graph_components.hpp"  // for connected_components

namespace pelmo::symduo {
namespace {

// Every point pair of every subunit pair, box test first: for subunits that do not fit the
// contact graph's slots of 5000 points.
SubunitContacts every_pair(const std::vector<std::vector<double>>& subunits, double distance) {
  const int d = static_cast<int>(subunits.size());
  const double box = 2 * distance;
  SubunitContacts result;
  std::vector<std::vector<int>> neighbours(static_cast<std::size_t>(d));
  for (int j = 0; j < d; ++j) {
    for (int k = j + 1; k < d; ++k) {
      double sum = 0;
      const std::vector<double>&a = subunits[j], &b = subunits[k];
      for (std::size_t p = 0; p < a.size(); p += 3) {
        for (std::size_t q = 0; q < b.size(); q += 3) {
          const double dx = std::fabs(a[p] - b[q]), dy = std::fabs(a[p + 1] - b[q + 1]),
                       dz = std::fabs(a[p + 2] - b[q + 2]);
          if (dx >= box || dy >= box || dz >= box) continue;
          const double v = std::sqrt(dx * dx + dy * dy + dz * dz);
          if (v >= box) continue;
          if (v >= distance) {
            sum += 1 / v;
          } else {
            result.clash += 1 / std::max(v, 0.01) - 1 / distance;
          }
        }
      }
      if (sum > 0.25) neighbours[j].push_back(k), neighbours[k].push_back(j);
    }
  }
  result.clash /= std::max(d, 1);
  std::vector<int> label;
  detail::connected_components(
      d, [](int) { return true; }, [&](int i) -> const std::vector<int>& { return neighbours[i]; },
      label, result.connectivity);
  return result;
}

}  // namespace

SubunitContacts subcon(const std::vector<std::vector<double>>& subunits, double distance,
                       std::vector<double>& work) {
  const int d = static_cast<int>(subunits.size());
  // The graph holds 5000 points per subunit slot; the last subunit may hold any number.
  for (int j = 0; j + 1 < d; ++j) {
    if (subunits[j].size() > 3 * static_cast<std::size_t>(body_slot_atoms)) {
      return every_pair(subunits, distance);
    }
  }
  std::vector<int> counts(static_cast<std::size_t>(d));
  const std::size_t slot = 3 * static_cast<std::size_t>(body_slot_atoms);
  const std::size_t size = d == 0 ? 0 : slot * (d - 1) + subunits.back().size();
  if (work.size() < size) work.resize(size);
  for (int j = 0; j < d; ++j) {
    counts[j] = static_cast<int>(subunits[j].size() / 3);
    std::copy(subunits[j].begin(), subunits[j].end(), work.begin() + slot * j);
  }
  ContactGraph graph;
  contactgraph(d, counts, work, distance, graph);
  return {graph.overlap, graph.disconnectivity};
}

}  // namespace pelmo::symduo
