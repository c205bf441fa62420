// Contact measures kept with the states. A symmetric neighbour table (every listed neighbour
// lists the atom back; so it is whenever no atom has more than 20 contacts) makes the graphs
// of damgra the connected components of the member atoms, and they are kept atom by atom: a
// joining atom starts a graph or merges those of its member neighbours (the smaller relabelled
// into the largest); a leaving atom shrinks its graph, and only when its member neighbours are
// not linked through themselves and the members beside them are they searched from, in turn,
// for the pieces it falls into. While the model has no phase above 1 the graphs of all
// non-solvent atoms are those of phase 1 and are not kept twice. The
// numbers of graphs, of member atoms and the largest size (from a histogram of the sizes)
// give the values of damgra exactly. Without a symmetric table the breadth-first search of
// damgra depends on the order of the start atoms, so a changed member set is searched again
// as damgra does it. Centres are summed again, over each phase's ascending atom list (kept
// from the first query of centres on), for the phases that changed.
#include "sasdata/dummy_atom_penalties.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace pelmo {

void DummyAtomPenalties::reset(const NeighbourTable& table, const DummyAtomModel& model) {
  count_ = model.count;
  list_.assign(static_cast<std::size_t>(count_) * max_neighbours, 0);
  listed_.assign(count_, 0);
  std::vector<int> listers_count(count_ + 1, 0);
  for (int i = 0; i < count_; ++i) {
    listed_[i] = table.count[i];
    for (int j = 0; j < table.count[i]; ++j) {
      const int k = table.list[i][j] - 1;
      list_[static_cast<std::size_t>(i) * max_neighbours + j] = k;
      ++listers_count[k + 1];
    }
  }
  lister_at_.assign(count_ + 1, 0);
  for (int i = 0; i < count_; ++i) lister_at_[i + 1] = lister_at_[i] + listers_count[i + 1];
  listers_.assign(lister_at_[count_], 0);
  std::vector<int> fill(lister_at_.begin(), lister_at_.end() - 1);
  for (int i = 0; i < count_; ++i) {
    for (int j = 0; j < listed_[i]; ++j) listers_[fill[neighbours(i)[j]]++] = i;
  }
  symmetric_ = true;
  for (int i = 0; i < count_ && symmetric_; ++i) {
    // Atom i is listed back by every atom it lists exactly when its listers are its list.
    symmetric_ = lister_at_[i + 1] - lister_at_[i] == listed_[i];
    for (int j = 0; j < listed_[i] && symmetric_; ++j) {
      const int k = neighbours(i)[j];
      symmetric_ =
          std::find(neighbours(k), neighbours(k) + listed_[k], i) != neighbours(k) + listed_[k];
    }
  }
  state_.assign(model.current.begin(), model.current.begin() + count_);
  code_.assign(count_, 0);
  for (int i = 0; i < count_; ++i) code_[i] = static_cast<signed char>(model.code(i));
  contacts_.assign(count_, ContactCounts{});
  counted_like_.assign(count_, -1);
  like_histogram_.fill(0);
  counted_term_.assign(count_, -1);
  contact_scale_.reset();  // the kept terms are summed once the contacts are counted
  for (int i = 0; i < count_; ++i) count_contacts(i);
  seen_.assign(count_, 0);
  position_.assign(count_, 0);
  generation_ = 0;
  queue_.assign(count_, 0);
  // While no atom has a phase code above 1 the graphs of all non-solvent atoms are those of
  // phase 1; they are searched only once another phase turns up.
  one_phase_ = std::all_of(code_.begin(), code_.end(), [](signed char c) { return c <= 1; });
  for (int t = 0; t < code_count; ++t) {
    if (t == all_target && one_phase_) {
      graphs_[t].stale = true;
    } else {
      rebuild(t);
    }
  }
  for (int c = 0; c <= max_neighbours; ++c) like_terms_[c] = like_looseness(c);
  like_scale_ = ExactSumScale::for_values(like_terms_, static_cast<std::size_t>(count_));
  if (like_scale_) {
    for (int c = 0; c <= max_neighbours; ++c) like_units_[c] = like_scale_->units(like_terms_[c]);
  }
  for (Centre& c : centres_) c.stale = true;
  code_atoms_.fill(0);
  for (int i = 0; i < count_; ++i) ++code_atoms_[code_[i]];
  members_kept_ = false;
  if (static_cast<int>(value_units_.size()) != count_) values_kept_ = false;
  if (values_kept_) sum_kept_values();
  if (!contact_terms_.empty()) sum_contact_terms();
  centre_sums_asked_ = centre_sums_kept_ = false;
}

bool DummyAtomPenalties::keep_contact_terms(std::span<const double> terms) {
  if (terms.size() != static_cast<std::size_t>(contact_term_count)) return false;
  contact_terms_.assign(terms.begin(), terms.end());
  sum_contact_terms();
  return true;
}

void DummyAtomPenalties::sum_contact_terms() {
  contact_scale_ = ExactSumScale::for_values(contact_terms_, static_cast<std::size_t>(count_));
  contact_total_ = 0;
  std::fill(counted_term_.begin(), counted_term_.end(), -1);
  if (!contact_scale_) return;
  contact_units_.resize(contact_terms_.size());
  for (std::size_t e = 0; e < contact_terms_.size(); ++e) {
    contact_units_[e] = contact_scale_->units(contact_terms_[e]);
  }
  for (int i = 0; i < count_; ++i) {
    if (code_[i] == 0) continue;
    counted_term_[i] = contact_term_index(contacts_[i]);
    contact_total_ += contact_units_[counted_term_[i]];
  }
}

double DummyAtomPenalties::contact_term_mean(const DummyAtomModel& model, int& particles) {
  if (contact_terms_.empty() || !contact_scale_) {
    const double sum = particle_sum(
        model,
        [this](const ContactCounts& c) {
          return contact_terms_.empty() ? 0.0 : contact_terms_[contact_term_index(c)];
        },
        particles);
    return sum / std::max(particles, 1);
  }
  follow(model);
  particles = count_ - code_atoms_[0];
  return contact_scale_->value(contact_total_) / std::max(particles, 1);
}

bool DummyAtomPenalties::keep_value_sums(const DummyAtomModel& model,
                                         std::span<const double> values) {
  values_kept_ = false;
  if (!ready(model) || static_cast<int>(values.size()) != count_) return false;
  const std::optional<ExactSumScale> scale =
      ExactSumScale::for_values(values, static_cast<std::size_t>(count_));
  if (!scale) return false;
  follow(model);
  value_scale_ = *scale;
  value_units_.resize(values.size());
  for (std::size_t i = 0; i < values.size(); ++i) value_units_[i] = scale->units(values[i]);
  values_kept_ = true;
  sum_kept_values();
  return true;
}

void DummyAtomPenalties::sum_kept_values() {
  code_value_units_.fill(0);
  for (int i = 0; i < count_; ++i) code_value_units_[code_[i]] += value_units_[i];
}

unsigned DummyAtomPenalties::next_generation() {
  if (++generation_ == 0) {
    std::fill(seen_.begin(), seen_.end(), 0u);
    generation_ = 1;
  }
  return generation_;
}

void DummyAtomPenalties::set_contacts(int i, const ContactCounts& c) {
  if (counted_like_[i] >= 0) --like_histogram_[counted_like_[i]];
  counted_like_[i] = static_cast<signed char>(code_[i] != 0 ? c.like : -1);
  if (code_[i] != 0) ++like_histogram_[c.like];
  contacts_[i] = c;
  if (contact_scale_) {
    if (counted_term_[i] >= 0) contact_total_ -= contact_units_[counted_term_[i]];
    counted_term_[i] = code_[i] != 0 ? contact_term_index(c) : -1;
    if (counted_term_[i] >= 0) contact_total_ += contact_units_[counted_term_[i]];
  }
}

void DummyAtomPenalties::shift_contacts(int a, int moved, int old_state, int old_code) {
  // Atom a keeps its state; only what its listed neighbour `moved` adds to its counts changes.
  ContactCounts c = contacts_[a];
  const int state = state_[a], code = code_[a];
  const int new_state = state_[moved], new_code = code_[moved];
  c.like += (new_code == code) - (old_code == code);
  c.same_state += (new_state == state) - (old_state == state);
  c.other_non_solvent +=
      (new_state != state && new_code != 0) - (old_state != state && old_code != 0);
  set_contacts(a, c);
}

void DummyAtomPenalties::count_contacts(int i) {
  ContactCounts c;
  c.listed = listed_[i];
  const int* nb = neighbours(i);
  for (int j = 0; j < c.listed; ++j) {
    const int k = nb[j];
    c.like += code_[k] == code_[i];
    if (state_[k] == state_[i]) {
      ++c.same_state;
    } else if (code_[k] != 0) {
      ++c.other_non_solvent;
    }
  }
  set_contacts(i, c);
}

void DummyAtomPenalties::resize_graph(Graphs& g, int id, int size) {
  const int old = g.size[id];
  if (old > 0) --g.of_size[old];
  if (size > 0) ++g.of_size[size];
  g.size[id] = size;
  g.largest = std::max(g.largest, size);
  while (g.largest > 0 && g.of_size[g.largest] == 0) --g.largest;
}

int DummyAtomPenalties::new_graph(Graphs& g, int size) {
  const int id = g.free_id.back();
  g.free_id.pop_back();
  g.size[id] = 0;
  ++g.graphs;
  resize_graph(g, id, size);
  return id;
}

void DummyAtomPenalties::drop_graph(Graphs& g, int id) {
  resize_graph(g, id, 0);
  --g.graphs;
  g.free_id.push_back(id);
}

int DummyAtomPenalties::flood(int target, int start, int from_label, int to_label) {
  std::vector<int>& label = graphs_[target].label;
  label[start] = to_label;
  int head = 0, tail = 0;
  queue_[tail++] = start;
  while (head < tail) {
    const int i = queue_[head++];
    const int* nb = neighbours(i);
    for (int j = 0; j < listed_[i]; ++j) {
      const int k = nb[j];
      if (label[k] != from_label || (from_label == 0 && !member(target, k))) continue;
      label[k] = to_label;
      queue_[tail++] = k;
    }
  }
  return tail;
}

void DummyAtomPenalties::rebuild(int target) {
  Graphs& g = graphs_[target];
  g.label.assign(count_, 0);
  g.size.assign(count_ + 1, 0);
  g.of_size.assign(count_ + 1, 0);
  g.free_id.resize(count_);
  for (int k = 0; k < count_; ++k) g.free_id[k] = count_ - k;  // ids 1, 2, ... first
  g.graphs = g.members = g.largest = 0;
  for (int start = 0; start < count_; ++start) {
    if (g.label[start] != 0 || !member(target, start)) continue;
    const int id = new_graph(g, 0);
    const int size = flood(target, start, 0, id);
    resize_graph(g, id, size);
    g.members += size;
  }
  g.stale = false;
}

bool DummyAtomPenalties::meet_nearby(int target, int label) {
  // The leaving atom's member neighbours (around_, at most 20) still meet when a path through
  // themselves, or else through them and the members next to them, links them all: each of
  // them gets the bits of the neighbours it touches, each member beside them the bits of those
  // it touches, and the bits reached from the first spread until they stop growing.
  static_assert(max_neighbours <= 32);
  // Two marks of one round of generations: the atoms around and the members beside them.
  unsigned mark = next_generation(), beside_mark = next_generation();
  if (beside_mark < mark) mark = next_generation(), beside_mark = next_generation();
  const int n = static_cast<int>(around_.size());
  for (int p = 0; p < n; ++p) {
    seen_[around_[p]] = mark;
    position_[around_[p]] = p;
  }
  std::array<unsigned, max_neighbours> touches{};
  for (int p = 0; p < n; ++p) {
    const int i = around_[p];
    const int* nb = neighbours(i);
    for (int j = 0; j < listed_[i]; ++j) {
      if (seen_[nb[j]] == mark) touches[p] |= 1u << position_[nb[j]];
    }
  }
  const unsigned all = n == 32 ? ~0u : (1u << n) - 1;
  beside_.clear();
  auto spread = [&] {
    unsigned reached = 1u;
    for (;;) {
      unsigned next = reached;
      for (int p = 0; p < n; ++p) {
        if (next >> p & 1u) next |= touches[p];
      }
      for (unsigned b : beside_) {
        if (b & next) next |= b;
      }
      if (next == all || next == reached) return next == all;
      reached = next;
    }
  };
  if (spread()) return true;
  const std::vector<int>& label_of = graphs_[target].label;
  for (int p = 0; p < n; ++p) {
    const int i = around_[p];
    const int* nb = neighbours(i);
    for (int j = 0; j < listed_[i]; ++j) {
      const int k = nb[j];
      if (seen_[k] == mark || label_of[k] != label) continue;
      // A member beside them: its bits are kept at its place in beside_.
      if (seen_[k] != beside_mark) {
        seen_[k] = beside_mark;
        position_[k] = static_cast<int>(beside_.size());
        beside_.push_back(0u);
      }
      beside_[position_[k]] |= 1u << p;
    }
  }
  return spread();
}

void DummyAtomPenalties::join(int target, int atom) {
  Graphs& g = graphs_[target];
  around_.clear();
  int keep = 0;
  const int* nb = neighbours(atom);
  for (int j = 0; j < listed_[atom]; ++j) {
    const int l = g.label[nb[j]];
    if (l == 0 || std::find(around_.begin(), around_.end(), l) != around_.end()) continue;
    around_.push_back(l);
    if (keep == 0 || g.size[l] > g.size[keep]) keep = l;
  }
  if (keep == 0) {
    keep = new_graph(g, 0);
  } else {
    for (int l : around_) {
      if (l == keep) continue;
      // The merged graph is relabelled from one of its atoms next to the joining one.
      int start = -1;
      for (int j = 0; j < listed_[atom] && start < 0; ++j) {
        if (g.label[nb[j]] == l) start = nb[j];
      }
      const int moved = flood(target, start, l, keep);
      drop_graph(g, l);
      resize_graph(g, keep, g.size[keep] + moved);
    }
  }
  g.label[atom] = keep;
  resize_graph(g, keep, g.size[keep] + 1);
  ++g.members;
}

void DummyAtomPenalties::leave(int target, int atom) {
  Graphs& g = graphs_[target];
  const int l = g.label[atom];
  g.label[atom] = 0;
  --g.members;
  around_.clear();
  const int* nb = neighbours(atom);
  for (int j = 0; j < listed_[atom]; ++j) {
    if (g.label[nb[j]] == l) around_.push_back(nb[j]);
  }
  if (around_.empty()) {
    drop_graph(g, l);
    return;
  }
  if (around_.size() == 1 || meet_nearby(target, l)) {
    resize_graph(g, l, g.size[l] - 1);
    return;
  }
  split_if_apart(target, l);
}

void DummyAtomPenalties::split_if_apart(int target, int l) {
  // One breadth-first search from each member neighbour of the leaving atom, taken a step at a
  // time in turn: searches that meet join one group; a group whose searches have all ended is
  // a piece of its own and gets a new label; once a single group is left it keeps label l. The
  // work is about the number of searches times the smaller pieces or the distance to meeting,
  // not the size of the graph.
  Graphs& g = graphs_[target];
  const int searches = static_cast<int>(around_.size());
  const unsigned mark = next_generation();
  std::array<int, max_neighbours> group{}, head{};
  for (int s = 0; s < searches; ++s) {
    group[s] = s;
    head[s] = 0;
    search_queue_[s].assign(1, around_[s]);
    seen_[around_[s]] = mark;
    position_[around_[s]] = s;
  }
  auto root = [&group](int s) {
    while (group[s] != s) s = group[s] = group[group[s]];
    return s;
  };
  int groups = searches, split_off = 0;
  std::array<bool, max_neighbours> ended{};
  while (groups > 1) {
    for (int s = 0; s < searches && groups > 1; ++s) {
      if (ended[s]) continue;
      std::vector<int>& queue = search_queue_[s];
      if (head[s] < static_cast<int>(queue.size())) {
        const int i = queue[head[s]++];
        const int* nb = neighbours(i);
        for (int j = 0; j < listed_[i]; ++j) {
          const int k = nb[j];
          if (g.label[k] != l) continue;
          if (seen_[k] != mark) {
            seen_[k] = mark;
            position_[k] = s;
            queue.push_back(k);
          } else if (const int a = root(s), b = root(position_[k]); a != b) {
            group[b] = a;
            --groups;
          }
        }
      }
      if (head[s] < static_cast<int>(queue.size())) continue;
      ended[s] = true;
      const int r = root(s);
      bool whole = true;
      for (int t = 0; t < searches && whole; ++t) whole = ended[t] || root(t) != r;
      if (!whole || groups == 1) continue;
      // Every search of the group has ended: its atoms are a piece apart from the rest.
      const int id = new_graph(g, 0);
      int size = 0;
      for (int t = 0; t < searches; ++t) {
        if (root(t) != r) continue;
        for (int k : search_queue_[t]) g.label[k] = id;
        size += static_cast<int>(search_queue_[t].size());
      }
      resize_graph(g, id, size);
      split_off += size;
      --groups;
    }
  }
  resize_graph(g, l, g.size[l] - 1 - split_off);
}

void DummyAtomPenalties::follow(const DummyAtomModel& model) {
  changed_.clear();
  // Blocks of equal states are passed over with one comparison of their bytes each (the
  // library's, in the widest vectors the processor has).
  constexpr int block = 64;
  const int* now = model.current.data();
  const int* kept = state_.data();
  for (int first = 0; first < count_; first += block) {
    const int last = std::min(first + block, count_);
    if (std::memcmp(now + first, kept + first, sizeof(int) * (last - first)) == 0) continue;
    for (int i = first; i < last; ++i) {
      if (now[i] != kept[i]) changed_.push_back(i);
    }
  }
  if (changed_.empty()) return;
  old_state_.clear();
  old_code_.clear();
  for (int i : changed_) {
    const int before = code_[i];
    old_state_.push_back(state_[i]);
    old_code_.push_back(before);
    state_[i] = model.current[i];
    const int now = model.code(i);
    code_[i] = static_cast<signed char>(now);
    if (before == now) continue;
    if (values_kept_) {
      code_value_units_[before] -= value_units_[i];
      code_value_units_[now] += value_units_[i];
    }
    if (centre_sums_kept_) {
      for (int k = 0; k < 4; ++k) {
        code_centre_units_[before][k] -= centre_units_[i][k];
        code_centre_units_[now][k] += centre_units_[i][k];
      }
    }
    centres_[before].stale = centres_[now].stale = true;
    --code_atoms_[before];
    ++code_atoms_[now];
    if (members_kept_) {
      std::vector<int>& left = members_[before];
      left.erase(std::lower_bound(left.begin(), left.end(), i));
      std::vector<int>& joined = members_[now];
      joined.insert(std::lower_bound(joined.begin(), joined.end(), i), i);
    }
    if (now > 1 && one_phase_) {
      one_phase_ = false;
      graphs_[all_target].stale = true;
    }
    if (!symmetric_) {
      graphs_[before].stale = graphs_[now].stale = true;
      if ((before == 0) != (now == 0)) graphs_[all_target].stale = true;
      continue;
    }
    // Stale graphs are searched again at their next query and do not follow the moves.
    if (before != 0 && !graphs_[before].stale) leave(before, i);
    if (now != 0 && !graphs_[now].stale) join(now, i);
    if (!graphs_[all_target].stale) {
      if (before == 0) join(all_target, i);
      if (now == 0) leave(all_target, i);
    }
  }
  // The changed atoms are counted again; an atom that lists one of them and kept its own
  // state only swaps what that neighbour adds, once for every time it lists it.
  const unsigned mark = next_generation();
  for (int i : changed_) seen_[i] = mark;
  for (std::size_t c = 0; c < changed_.size(); ++c) {
    const int i = changed_[c];
    count_contacts(i);
    // A symmetric table's listers of an atom are the atoms it lists.
    const int* listers = symmetric_ ? neighbours(i) : &listers_[lister_at_[i]];
    const int listers_count = symmetric_ ? listed_[i] : lister_at_[i + 1] - lister_at_[i];
    for (int k = 0; k < listers_count; ++k) {
      const int a = listers[k];
      if (seen_[a] != mark) shift_contacts(a, i, old_state_[c], old_code_[c]);
    }
  }
}

double DummyAtomPenalties::looseness(const DummyAtomModel& model, int& particles) {
  const double sum = particle_sum(
      model, [this](const ContactCounts& c) { return like_terms_[c.like]; }, particles);
  return sum / std::max(particles, 1);
}

double DummyAtomPenalties::exact_looseness(const DummyAtomModel& model, int& particles) {
  if (!like_scale_) return looseness(model, particles);
  follow(model);
  return exact_looseness_now(particles);
}

double DummyAtomPenalties::exact_looseness_now(int& particles) const {
  particles = count_ - code_atoms_[0];
  ExactUnits total = 0;
  for (int c = 0; c <= max_neighbours; ++c) total += like_histogram_[c] * like_units_[c];
  return like_scale_->value(total) / std::max(particles, 1);
}

double DummyAtomPenalties::value_sum(const DummyAtomModel& model, int code, int& atoms) {
  follow(model);
  return value_sum_now(code, atoms);
}

double DummyAtomPenalties::value_sum_now(int code, int& atoms) const {
  atoms = code >= 0 && code < code_count ? code_atoms_[code] : 0;
  if (!values_kept_ || atoms == 0) return 0.0;
  return value_scale_.value(code_value_units_[code]);
}

int DummyAtomPenalties::graphs(const DummyAtomModel& model, int target, double& fragmentation) {
  follow(model);
  return graphs_now(target, fragmentation);
}

int DummyAtomPenalties::graphs_now(int target, double& fragmentation) {
  fragmentation = 0.0;
  if (target == 0 || target >= code_count) return 0;  // the solvent's graphs are not kept
  const int t = target > 0 ? target : one_phase_ ? 1 : all_target;
  Graphs& g = graphs_[t];
  if (g.stale) rebuild(t);
  if (g.graphs > 0) fragmentation = std::log(static_cast<double>(g.members) / g.largest);
  return g.graphs;
}

DummyAtomPenalties::PhaseMeasures DummyAtomPenalties::phase_measures(const DummyAtomModel& model,
                                                                     int target) {
  PhaseMeasures m;
  if (!like_scale_) {
    m.looseness = looseness(model, m.particles);
  } else {
    follow(model);
    m.looseness = exact_looseness_now(m.particles);
  }
  m.graphs = graphs_now(target, m.fragmentation);
  m.value_sum = value_sum_now(target, m.members);
  return m;
}

void DummyAtomPenalties::centres(const DummyAtomModel& model, int phases, std::vector<int>& count,
                                 std::vector<std::array<double, 3>>& centre,
                                 std::vector<double>& radius) {
  follow(model);
  if (!members_kept_) {
    // The lists are kept from the first query on (a goal without centres needs only counts).
    for (std::vector<int>& atoms : members_) atoms.clear();
    for (int i = 0; i < count_; ++i) members_[code_[i]].push_back(i);
    members_kept_ = true;
  }
  const int top = std::min(phases, code_count - 1);
  const std::vector<double>& xyz = model.xyz;
  for (int p = 1; p <= top; ++p) {
    Centre& c = centres_[p];
    if (!c.stale) continue;
    // The sums of damcen, over the phase's atoms in atom order.
    const std::vector<int>& atoms = members_[p];
    c = Centre{};
    c.count = static_cast<int>(atoms.size());
    for (int i : atoms) {
      for (int k = 0; k < 3; ++k) c.centre[k] += xyz[3 * i + k];
    }
    for (int k = 0; k < 3; ++k) c.centre[k] /= std::max(c.count, 1);
    for (int i : atoms) {
      for (int k = 0; k < 3; ++k) c.radius += std::pow(xyz[3 * i + k] - c.centre[k], 2);
    }
    c.radius = std::sqrt(c.radius / std::max(c.count, 1));
    c.stale = false;
  }
  count.assign(phases, 0);
  centre.assign(phases, {0, 0, 0});
  radius.assign(phases, 0.0);
  for (int p = 1; p <= top; ++p) {
    count[p - 1] = centres_[p].count;
    centre[p - 1] = centres_[p].centre;
    radius[p - 1] = centres_[p].radius;
  }
}

bool DummyAtomPenalties::keep_centre_sums(const DummyAtomModel& model) {
  centre_sums_asked_ = true;
  centre_sums_kept_ = false;
  const auto atoms = static_cast<std::size_t>(count_);
  if (model.xyz.size() < 3 * atoms) return false;
  const std::span<const double> xyz(model.xyz.data(), 3 * atoms);
  std::vector<double> squares(atoms);
  for (std::size_t i = 0; i < atoms; ++i) {
    squares[i] = xyz[3 * i] * xyz[3 * i] + xyz[3 * i + 1] * xyz[3 * i + 1] +
                 xyz[3 * i + 2] * xyz[3 * i + 2];
  }
  const std::optional<ExactSumScale> coordinates = ExactSumScale::for_values(xyz, atoms);
  const std::optional<ExactSumScale> square_sums = ExactSumScale::for_values(squares, atoms);
  if (!coordinates || !square_sums) return false;
  coordinate_scale_ = *coordinates;
  square_scale_ = *square_sums;
  centre_units_.resize(atoms);
  for (CentreUnits& total : code_centre_units_) total.fill(0);
  for (std::size_t i = 0; i < atoms; ++i) {
    CentreUnits& u = centre_units_[i];
    for (int k = 0; k < 3; ++k) u[k] = coordinate_scale_.units(xyz[3 * i + k]);
    u[3] = square_scale_.units(squares[i]);
    for (int k = 0; k < 4; ++k) code_centre_units_[code_[i]][k] += u[k];
  }
  centre_sums_kept_ = true;
  return true;
}

void DummyAtomPenalties::exact_centres(const DummyAtomModel& model, int phases,
                                       std::vector<int>& count,
                                       std::vector<std::array<double, 3>>& centre,
                                       std::vector<double>& radius) {
  follow(model);
  if (!centre_sums_asked_) keep_centre_sums(model);
  if (!centre_sums_kept_) {
    centres(model, phases, count, centre, radius);
    return;
  }
  count.assign(phases, 0);
  centre.assign(phases, {0, 0, 0});
  radius.assign(phases, 0.0);
  // The totals are read in the wider type, the unit being an exact power of two, so that the
  // radius loses little to the difference of the mean square and the squared centre.
  const long double coordinate_unit = coordinate_scale_.value(1);
  const long double square_unit = square_scale_.value(1);
  const int top = std::min(phases, code_count - 1);
  for (int p = 1; p <= top; ++p) {
    const int n = code_atoms_[p];
    count[p - 1] = n;
    if (n == 0) continue;
    const CentreUnits& u = code_centre_units_[p];
    long double centre_square = 0.0L;
    for (int k = 0; k < 3; ++k) {
      const long double c = static_cast<long double>(u[k]) * coordinate_unit / n;
      centre[p - 1][k] = static_cast<double>(c);
      centre_square += c * c;
    }
    const long double mean_square = static_cast<long double>(u[3]) * square_unit / n;
    radius[p - 1] =
        static_cast<double>(std::sqrt(std::max(mean_square - centre_square, 0.0L)));
  }
}

}  // namespace pelmo
