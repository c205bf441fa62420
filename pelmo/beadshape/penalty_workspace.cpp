// The penalty workspace. The looseness terms are those of damloose (the exponential in single
// precision), taken from a table by the neighbour count and summed in atom order, so the mean is
// the library's to the last bit; the graph search visits the same atoms as damgra.
#include "penalty_workspace.hpp"

#include <algorithm>
#include <cmath>

namespace pelmo::beadshape {

// Keeps the particle neighbour counts of a model up to date, so that looseness and connectivity
// need no fresh neighbour search after each move. reset copies the neighbour table, inverts it and
// counts from scratch; moved then corrects the counts for the atoms that changed. looseness and
// graphs read only this stored state, so they are right only if every change of the model has
// passed through moved or a new reset.
void PenaltyWorkspace::reset(const NeighbourTable& table, const DummyAtomModel& model) {
  count_ = model.count;
  list_.assign(static_cast<std::size_t>(count_) * max_neighbours, 0);
  listed_.assign(count_, 0);
  std::vector<int> listers_count(count_ + 1, 0);
  for (int i = 0; i < count_; ++i) {
    listed_[i] = table.count[i];
    for (int j = 0; j < table.count[i]; ++j) {
      // The table numbers atoms from 1, the workspace from 0.
      const int k = table.list[i][j] - 1;
      list_[i * max_neighbours + j] = k;
      ++listers_count[k + 1];
    }
  }
  // Running sums give each atom its slice of listers_: the atoms that list k lie from
  // lister_at_[k] up to lister_at_[k + 1].
  lister_at_.assign(count_ + 1, 0);
  for (int i = 0; i < count_; ++i) lister_at_[i + 1] = lister_at_[i] + listers_count[i + 1];
  listers_.assign(lister_at_[count_], 0);
  std::vector<int> fill(lister_at_.begin(), lister_at_.end() - 1);
  for (int i = 0; i < count_; ++i) {
    for (int j = 0; j < listed_[i]; ++j) listers_[fill[list_[i * max_neighbours + j]]++] = i;
  }
  phase_.assign(count_, 0);
  for (int i = 0; i < count_; ++i) phase_[i] = static_cast<signed char>(model.code(i));
  particle_neighbours_.assign(count_, 0);
  for (int i = 0; i < count_; ++i) {
    for (int j = 0; j < listed_[i]; ++j) {
      particle_neighbours_[i] += phase_[list_[i * max_neighbours + j]] == 1;
    }
  }
  for (int c = 0; c <= max_neighbours; ++c) {
    // The offset equals exp(-6), so the term falls from about 0.9975 without neighbours to
    // practically 0 with 12.
    term_[c] = static_cast<double>(std::exp(static_cast<float>(-c / 2.0))) - 0.002478752177;
  }
  seen_.assign(count_, 0);
  generation_ = 0;
  queue_.assign(count_, 0);
}

// Call it after the model holds the new codes. An atom listed twice does no harm, as its stored
// phase already matches the second time.
void PenaltyWorkspace::moved(const DummyAtomModel& model, const std::vector<MoveEntry>& list) {
  for (const MoveEntry& e : list) {
    const int a = e.atom - 1;
    const int now = model.code(a);
    if (now == phase_[a]) continue;
    const int change = (now == 1) - (phase_[a] == 1);
    phase_[a] = static_cast<signed char>(now);
    if (change == 0) continue;
    for (int k = lister_at_[a]; k < lister_at_[a + 1]; ++k) particle_neighbours_[listers_[k]] += change;
  }
}

double PenaltyWorkspace::looseness(int& particles) const {
  double sum = 0.0;
  particles = 0;
  for (int i = 0; i < count_; ++i) {
    if (phase_[i] != 1) continue;
    sum += term_[particle_neighbours_[i]];
    ++particles;
  }
  return sum / std::max(particles, 1);
}

int PenaltyWorkspace::graphs(double& fragmentation) {
  // A new generation number unmarks all atoms without clearing seen_; only when the counter wraps
  // to 0 must old marks be wiped.
  if (++generation_ == 0) {
    std::fill(seen_.begin(), seen_.end(), 0u);
    generation_ = 1;
  }
  int graphs = 0, labelled = 0, largest = 0;
  for (int start = 0; start < count_; ++start) {
    if (phase_[start] != 1 || seen_[start] == generation_) continue;
    ++graphs;
    seen_[start] = generation_;
    int head = 0, tail = 0;
    queue_[tail++] = start;
    while (head < tail) {
      const int i = queue_[head++];
      const int* nb = &list_[i * max_neighbours];
      for (int j = 0; j < listed_[i]; ++j) {
        const int k = nb[j];
        if (phase_[k] != 1 || seen_[k] == generation_) continue;
        seen_[k] = generation_;
        queue_[tail++] = k;
      }
    }
    labelled += tail;
    largest = std::max(largest, tail);
  }
  // With 100 particle atoms and a largest graph of 80 this is ln 1.25, about 0.223; a single graph
  // gives 0.
  fragmentation = graphs == 0 ? 0.0 : std::log(static_cast<double>(labelled) / largest);
  return graphs;
}

}  // namespace pelmo::beadshape
