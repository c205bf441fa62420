// Connected components by labels. Joining merges the labels of the touched pieces; leaving
// floods each cut-off piece with a fresh label and stops as soon as the rest is known to hold
// together. Under symmetry an atom and its mates change as one set while the model still shows
// their old phase, so inside the set membership is read from the labels: a mate already labelled
// (when joining) is a particle neighbour, one already unlabelled (when leaving) is not.
#include "class_graph_list_impl.hpp"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace pelmo::fastshape {
namespace {

// Atoms the local walk of a removal expands before it leaves the answer to the full flood.
constexpr std::size_t local_walk_limit = 64;

bool in_set(const dummy_atom* candidate, const dummy_atom* owner) {
  if (owner == nullptr) return false;
  if (candidate == owner) return true;
  return !owner->mates.is_empty() && owner->mates.contains(candidate);
}

// The number of a new start of records, never given before.
std::uint64_t new_record() {
  static std::atomic<std::uint64_t> last{0};
  return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

}  // namespace

void graph_list::init(int n) {
  labels_.assign(std::max(n, 0), 0);
  last_label_ = components_ = atoms_ = 0;
  drop_record();
}

void graph_list::reset() {
  labels_ = {};
  last_label_ = components_ = atoms_ = 0;
  drop_record();
}

void graph_list::destroy() {
  labels_ = {};
  last_label_ = components_ = 0;
  drop_record();
}

void graph_list::assign(const graph_list& other) {
  labels_ = other.labels_;
  last_label_ = other.last_label_;
  components_ = other.components_;
  atoms_ = other.atoms_;
  drop_record();
}

void graph_list::lead(std::span<graph_list* const> followers) {
  for (graph_list* follower : followers) {
    if (follower == this) continue;
    if (record_ != 0 && follower->record_ == record_ && recorded_ && follower->recorded_) {
      follower->take_back();
      follower->labels_.resize(labels_.size(), 0);
      for (const auto& [index, before] : changes_) follower->labels_[index] = labels_[index];
      follower->last_label_ = last_label_;
      follower->components_ = components_;
      follower->atoms_ = atoms_;
    } else {
      follower->assign(*this);
    }
  }
  const std::uint64_t record = new_record();
  for (graph_list* follower : followers) follower->start_record(record);
  start_record(record);
}

void graph_list::write_label(std::size_t index, int value) {
  int& label = labels_[index];
  if (recorded_) {
    // A record that would hold about as many labels as a copy is given up.
    if (changes_.size() < labels_.size() / 2 + 64) {
      changes_.emplace_back(index, label);
    } else {
      recorded_ = false;
      changes_.clear();
    }
  }
  label = value;
}

void graph_list::drop_record() {
  changes_.clear();
  record_ = 0;
  recorded_ = false;
}

void graph_list::start_record(std::uint64_t record) {
  changes_.clear();
  start_size_ = labels_.size();
  record_ = record;
  recorded_ = true;
}

void graph_list::take_back() {
  for (auto change = changes_.rbegin(); change != changes_.rend(); ++change) {
    labels_[change->first] = change->second;
  }
  labels_.resize(start_size_);
}

template <class F>
void graph_list::for_each_particle_neighbour(const dummy_atom& atom, const dummy_atom* owner,
                                             F&& f) const {
  for (const dummy_atom* n : atom.neighbours) {
    const bool member = in_set(n, owner) ? label(n->id) != 0 : n->phase == phase_particle;
    if (member) f(n);
  }
}

void graph_list::particle_neighbours(const dummy_atom& atom, const dummy_atom* owner,
                                     std::vector<const dummy_atom*>& found) const {
  found.clear();
  for_each_particle_neighbour(atom, owner, [&](const dummy_atom* n) {
    // A removal walks on through these atoms' own lists next: start fetching them.
    __builtin_prefetch(n->neighbours.begin());
    found.push_back(n);
  });
}

bool graph_list::neighbours_meet_nearby(const std::vector<const dummy_atom*>& neighbours,
                                        const dummy_atom* owner) {
  // First among the neighbours themselves, by bit masks of their positions in the list: a link
  // between two of them needs no look at phases or labels.
  const std::size_t c = neighbours.size();
  std::uint64_t reached = 1;
  if (c <= 64) {
    const std::uint64_t all = c == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << c) - 1;
    const dummy_atom* const* listed = neighbours.data();
    std::uint64_t pending = 1;
    while (pending != 0) {
      const int i = std::countr_zero(pending);
      pending &= pending - 1;
      for (const dummy_atom* x : listed[i]->neighbours) {
        std::uint64_t match = 0;
        for (std::size_t j = 0; j < c; ++j) match |= std::uint64_t{listed[j] == x} << j;
        const std::uint64_t fresh = match & ~reached;
        reached |= fresh;
        pending |= fresh;
      }
      if (reached == all) return true;
    }
  }
  // Then a short walk over any particle atoms from the neighbours reached so far.
  if (marks_.size() < labels_.size()) marks_.resize(labels_.size(), 0);
  if (stamp_ > std::numeric_limits<unsigned>::max() - 2) {
    std::fill(marks_.begin(), marks_.end(), 0u);
    stamp_ = 0;
  }
  const unsigned wanted = ++stamp_;
  const unsigned seen = ++stamp_;
  std::vector<const dummy_atom*>& walk = flood_;
  walk.clear();
  std::size_t missing = 0;
  for (std::size_t i = 0; i < c; ++i) {
    unsigned& mark = marks_[neighbours[i]->id - 1];
    const bool is_reached = i < 64 && ((reached >> i) & 1) != 0;
    if (is_reached) {
      if (mark != seen) walk.push_back(neighbours[i]);
      mark = seen;
    } else if (mark != wanted && mark != seen) {
      mark = wanted;
      ++missing;
    }
  }
  for (std::size_t next = 0; next < walk.size() && next < local_walk_limit; ++next) {
    bool done = false;
    for_each_particle_neighbour(*walk[next], owner, [&](const dummy_atom* x) {
      if (done || label(x->id) == 0) return;
      unsigned& mark = marks_[x->id - 1];
      if (mark == seen) return;
      if (mark == wanted && --missing == 0) done = true;
      mark = seen;
      walk.push_back(x);
    });
    if (done) return true;
  }
  return false;
}

void graph_list::add_atom(const dummy_atom& p, const dummy_atom* owner) {
  if (p.id > size()) {
    // Room for a tenth more: nint of the single-precision product 1.1 k.
    const int grown = static_cast<int>(std::lround(1.1f * static_cast<float>(p.id)));
    labels_.resize(std::max(grown, p.id), 0);
  }
  std::vector<const dummy_atom*>& neighbours = neighbours_;
  particle_neighbours(p, owner, neighbours);
  ++atoms_;
  if (neighbours.empty()) {
    write_label(p, ++last_label_);
    ++components_;
    return;
  }
  const int first = label(neighbours.front()->id);
  if (neighbours.size() == 1) {
    write_label(p, first);
    return;
  }
  const bool one_piece = std::all_of(neighbours.begin() + 1, neighbours.end(), [&](auto* n) {
    const int l = label(n->id);
    return l == 0 || l == first;
  });
  if (one_piece) {
    write_label(p, first);
    return;
  }
  write_label(p, ++last_label_);
  ++components_;
  for (const dummy_atom* n : neighbours) {
    const int old = label(n->id);
    if (old == 0 || old == last_label_) continue;
    for (std::size_t i = 0; i < labels_.size(); ++i) {
      if (labels_[i] == old) write_label(i, last_label_);
    }
    --components_;
  }
}

void graph_list::remove_atom(const dummy_atom& p, const dummy_atom* owner) {
  std::vector<const dummy_atom*>& neighbours = neighbours_;
  particle_neighbours(p, owner, neighbours);
  --atoms_;
  const int old = label(p.id);
  if (p.id >= 1 && p.id <= size()) write_label(p, 0);
  if (neighbours.empty()) {
    --components_;
    return;
  }
  if (neighbours.size() == 1) return;
  // Most often the neighbours still meet through a short path: the flood below would then
  // hand every atom it reached its old label back, and only use up one fresh label.
  const bool one_label = old != 0 && std::all_of(neighbours.begin(), neighbours.end(),
                                                 [&](auto* n) { return label(n->id) == old; });
  if (local_search_ && one_label && neighbours_meet_nearby(neighbours, owner)) {
    ++last_label_;
    return;
  }
  --components_;
  const std::size_t c = neighbours.size();
  for (std::size_t i = 0; i < c; ++i) {
    if (label(neighbours[i]->id) != old) continue;
    const int fresh = ++last_label_;
    ++components_;
    write_label(*neighbours[i], fresh);
    std::vector<const dummy_atom*>& flooded = flood_;
    flooded.assign(1, neighbours[i]);
    bool rest_connected = false;
    for (std::size_t next = 0; next < flooded.size(); ++next) {
      for_each_particle_neighbour(*flooded[next], owner, [&](const dummy_atom* x) {
        const int l = label(x->id);
        if (l != 0 && l != fresh) {
          write_label(*x, fresh);
          flooded.push_back(x);
        }
      });
      const bool any_old_left = std::any_of(neighbours.begin() + i, neighbours.end(),
                                            [&](auto* n) { return label(n->id) == old; });
      if (!any_old_left) {
        // This flood reached every remaining neighbour: it is the last piece, which keeps the
        // old label (the fresh label stays used up).
        for (const dummy_atom* x : flooded) write_label(*x, old);
        rest_connected = true;
        break;
      }
    }
    if (rest_connected) return;
  }
}

void graph_list::add(const dummy_atom& atom) {
  add_atom(atom, &atom);
  for (const dummy_atom* mate : atom.mates) {
    if (mate->id > 0) add_atom(*mate, &atom);
  }
}

void graph_list::remove(const dummy_atom& atom) {
  remove_atom(atom, &atom);
  for (const dummy_atom* mate : atom.mates) {
    if (mate->id > 0) remove_atom(*mate, &atom);
  }
}

}  // namespace pelmo::fastshape
