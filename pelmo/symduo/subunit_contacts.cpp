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

struct Box {
  double low[3] = {1e300, 1e300, 1e300}, high[3] = {-1e300, -1e300, -1e300};
  bool holds(const double* p, double margin) const {
    for (int c = 0; c < 3; ++c) {
      if (p[c] < low[c] - margin || p[c] > high[c] + margin) return false;
    }
    return true;
  }
};

Box box_of(const std::vector<double>& points) {
  Box b;
  for (std::size_t p = 0; p < points.size(); p += 3) {
    for (int c = 0; c < 3; ++c) {
      b.low[c] = std::min(b.low[c], points[p + c]);
      b.high[c] = std::max(b.high[c], points[p + c]);
    }
  }
  return b;
}

// True when two points of different subunits are closer than D: only the points within D of
// the other subunit's box can be, so each side is cut to those first.
bool any_clash(const std::vector<std::vector<double>>& subunits, double distance) {
  const std::size_t d = subunits.size();
  std::vector<Box> boxes;
  for (const std::vector<double>& points : subunits) boxes.push_back(box_of(points));
  std::vector<const double*> near_j, near_k;
  for (std::size_t j = 0; j < d; ++j) {
    for (std::size_t k = j + 1; k < d; ++k) {
      near_j.clear(), near_k.clear();
      for (std::size_t p = 0; p < subunits[j].size(); p += 3) {
        if (boxes[k].holds(&subunits[j][p], distance)) near_j.push_back(&subunits[j][p]);
      }
      if (near_j.empty()) continue;
      for (std::size_t q = 0; q < subunits[k].size(); q += 3) {
        if (boxes[j].holds(&subunits[k][q], distance)) near_k.push_back(&subunits[k][q]);
      }
      for (const double* a : near_j) {
        for (const double* b : near_k) {
          const double dx = std::fabs(a[0] - b[0]), dy = std::fabs(a[1] - b[1]),
                       dz = std::fabs(a[2] - b[2]);
          if (dx >= distance || dy >= distance || dz >= distance) continue;
          if (dx * dx + dy * dy + dz * dz < distance * distance) return true;
        }
      }
    }
  }
  return false;
}

}  // namespace

bool passes_contact_test(const std::vector<std::vector<double>>& subunits, double distance,
                         std::vector<double>& work) {
  return contact_verdict(subunits, distance, work) == ContactVerdict::passes;
}

ContactVerdict contact_verdict(const std::vector<std::vector<double>>& subunits, double distance,
                               std::vector<double>& work) {
  if (any_clash(subunits, distance)) return ContactVerdict::clash;
  return subcon(subunits, distance, work).passes() ? ContactVerdict::passes : ContactVerdict::apart;
}

SubunitContacts subcon(const std::vector<std::vector<double>>& subunits, double distance,
                       std::vector<double>& work) {
  const int d = static_cast<int>(subunits.size());
  // Only points within 2D of another subunit's box can meet a point of it within 2D on every
  // axis: the others add nothing to either sum and are left out of the graph's bodies.
  std::vector<Box> boxes;
  for (const std::vector<double>& points : subunits) boxes.push_back(box_of(points));
  std::vector<std::vector<double>> near(static_cast<std::size_t>(d));
  for (int j = 0; j < d; ++j) {
    for (std::size_t p = 0; p < subunits[j].size(); p += 3) {
      for (int k = 0; k < d; ++k) {
        if (k == j || !boxes[k].holds(&subunits[j][p], 2 * distance)) continue;
        near[j].insert(near[j].end(), &subunits[j][p], &subunits[j][p] + 3);
        break;
      }
    }
  }
  // The graph holds 5000 points per subunit slot; the last subunit may hold any number.
  for (int j = 0; j + 1 < d; ++j) {
    if (near[j].size() > 3 * static_cast<std::size_t>(body_slot_atoms)) {
      return every_pair(near, distance);
    }
  }
  std::vector<int> counts(static_cast<std::size_t>(d));
  const std::size_t slot = 3 * static_cast<std::size_t>(body_slot_atoms);
  const std::size_t size = d == 0 ? 0 : slot * (d - 1) + near.back().size();
  if (work.size() < size) work.resize(size);
  for (int j = 0; j < d; ++j) {
    counts[j] = static_cast<int>(near[j].size() / 3);
    std::copy(near[j].begin(), near[j].end(), work.begin() + slot * j);
  }
  ContactGraph graph;
  contactgraph(d, counts, work, distance, graph);
  return {graph.overlap, graph.disconnectivity};
}

}  // namespace pelmo::symduo
