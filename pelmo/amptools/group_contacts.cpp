// Two-group contact test on contactgraph.
#include "group_contacts.hpp"

#include <algorithm>
#include <cmath>

#include "sasdata/body_contacts.hpp"  // for contactgraph, body_slot_atoms

namespace pelmo::amptools {

GroupContact group_contact(const std::vector<double>& first, const std::vector<double>& second) {
  const std::vector<double>& small = first.size() <= second.size() ? first : second;
  const std::vector<double>& large = first.size() <= second.size() ? second : first;
  const int small_count = static_cast<int>(small.size() / 3);
  const int large_count = static_cast<int>(large.size() / 3);
  GroupContact result;
  // With an empty group there is no pair to test, so the answer is no overlap and not touching,
  // without building a graph.
  if (small_count == 0 || large_count == 0) {
    result.connectivity = std::log(2.0);
    return result;
  }
  // Body 0 fills its slot of 5000 atoms; body 1, the last, may hold any number after it.
  std::vector<double> xyz(3 * (static_cast<std::size_t>(body_slot_atoms) + large_count), 0.0);
  // The larger group starts at a fixed offset of 3·5000 numbers however few atoms body 0 has.
  std::copy(large.begin(), large.end(), xyz.begin() + 3 * body_slot_atoms);
  bool touching = false;
  for (int start = 0; start < small_count; start += body_slot_atoms) {
    const int part = std::min(body_slot_atoms, small_count - start);
    // A shorter last part overwrites only the start of the slot and leaves atoms of the part
    // before behind it; counts[0] = part keeps those out of the test. A smaller group of 12000
    // atoms goes in as 5000, 5000 and 2000.
    std::copy(small.begin() + 3 * start, small.begin() + 3 * (start + part), xyz.begin());
    const int counts[2] = {part, large_count};
    ContactGraph graph;
    contactgraph(2, counts, xyz, contact_distance, graph);
    result.overlap += graph.overlap;
    touching = touching || graph.disconnectivity == 0;
  }
  result.connectivity = touching ? 0.0 : std::log(2.0);
  return result;
}

}  // namespace pelmo::amptools
