// Connected components by breadth-first flood over any adjacency list: the one search behind
// the dummy-atom graphs (damgra) and the contact graph of rigid bodies (contactgraph).
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include "sys/failure.hpp"  // for fail

namespace pelmo::detail {

// The stop text when one component would exceed the queue of 100000 nodes.
inline constexpr const char* graph_too_long = "DAMGRA --E- : too long graph";
inline constexpr int graph_queue_capacity = 100000;

// Labels the components (1, 2, ... by their first node) of the nodes with member(i) over the
// lists neighbours(i) (0-based node numbers); nodes left out get 0. Returns the number of
// components and sets fragmentation = ln(labelled nodes / nodes of the largest component).
template <class Member, class Neighbours>
int connected_components(int n, Member member, Neighbours neighbours, std::vector<int>& label,
                         double& fragmentation) {
  label.assign(n, 0);
  int graphs = 0, labelled = 0, largest = 0;
  std::vector<int> queue;
  for (int start = 0; start < n; ++start) {
    if (label[start] != 0 || !member(start)) continue;
    ++graphs;
    queue.assign(1, start);
    label[start] = graphs;
    for (std::size_t head = 0; head < queue.size(); ++head) {
      for (int k : neighbours(queue[head])) {
        if (label[k] != 0 || !member(k)) continue;
        if (static_cast<int>(queue.size()) >= graph_queue_capacity) fail(graph_too_long);
        label[k] = graphs;
        queue.push_back(k);
      }
    }
    labelled += static_cast<int>(queue.size());
    largest = std::max(largest, static_cast<int>(queue.size()));
  }
  fragmentation = graphs == 0 ? 0.0 : std::log(static_cast<double>(labelled) / largest);
  return graphs;
}

}  // namespace pelmo::detail
