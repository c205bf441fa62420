// The graph list of particle components: the labelling cases on small hand-made graphs,
// random flips of grown models (P1, P3 where mates touch their owner, P22) against a
// breadth-first count of the pieces, and lists that follow a kept one against its copy.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "class_graph_list_impl.hpp"
#include "model_growth.hpp"
#include "util_init_random_seed.hpp"

namespace pelmo::fastshape {
namespace {

// Atoms with identifiers 1..n linked by the given pairs (both ways, in pair order).
struct small_graph {
  std::vector<std::unique_ptr<dummy_atom>> atoms;
  small_graph(int n, std::initializer_list<std::pair<int, int>> links) {
    for (int i = 1; i <= n; ++i) {
      atoms.push_back(dummy_atom_create(i, 0, 0, 0.5));
      atoms.back()->id = i;
    }
    for (const auto& [a, b] : links) {
      dummy_atom_add_neighbour(*atoms[a - 1], atoms[b - 1].get());
      dummy_atom_add_neighbour(*atoms[b - 1], atoms[a - 1].get());
    }
  }
  dummy_atom& operator[](int id) { return *atoms[id - 1]; }
  // Joins as the annealing does: labels first, then the phase.
  void join(graph_list& g, int id) {
    g.add_atom((*this)[id]);
    dummy_atom_set_phase(&(*this)[id], phase_particle);
  }
  void leave(graph_list& g, int id) {
    g.remove_atom((*this)[id]);
    dummy_atom_set_phase(&(*this)[id], phase_solvent);
  }
};

TEST(FastshapeGraphList, JoiningLabelsAndMerges) {
  small_graph atoms(4, {{1, 3}, {2, 3}, {3, 4}});
  graph_list g;
  g.init(4);
  atoms.join(g, 1);
  EXPECT_EQ(g.label(1), 1);
  EXPECT_EQ(g.components(), 1);
  EXPECT_EQ(g.atoms(), 1);
  atoms.join(g, 2);
  EXPECT_EQ(g.label(2), 2);
  EXPECT_EQ(g.components(), 2);
  // Atom 3 touches both pieces: a fresh label for all three.
  atoms.join(g, 3);
  EXPECT_EQ(g.label(3), 3);
  EXPECT_EQ(g.label(1), 3);
  EXPECT_EQ(g.label(2), 3);
  EXPECT_EQ(g.components(), 1);
  EXPECT_EQ(g.last_label(), 3);
  // Neighbours of one label: the label is reused.
  atoms.join(g, 4);
  EXPECT_EQ(g.label(4), 3);
  EXPECT_EQ(g.last_label(), 3);
}

TEST(FastshapeGraphList, LeavingSplitsChainsAndCountsPieces) {
  small_graph chain(3, {{2, 1}, {2, 3}});
  graph_list g;
  g.init(3);
  for (int id : {1, 2, 3}) chain.join(g, id);
  ASSERT_EQ(g.last_label(), 1);
  chain.leave(g, 2);
  EXPECT_EQ(g.label(1), 2);  // first in atom 2's neighbour list
  EXPECT_EQ(g.label(3), 1);  // flooded with 3, then given 1 back
  EXPECT_EQ(g.label(2), 0);
  EXPECT_EQ(g.last_label(), 3);
  EXPECT_EQ(g.components(), 2);
  EXPECT_EQ(g.atoms(), 2);
  // The only atom of a piece leaves: one piece fewer.
  chain.leave(g, 1);
  EXPECT_EQ(g.components(), 1);

  small_graph ends(3, {{1, 2}, {2, 3}});
  graph_list h;
  h.init(3);
  for (int id : {1, 2, 3}) ends.join(h, id);
  ends.leave(h, 3);  // an end: one particle neighbour
  EXPECT_EQ(h.components(), 1);
  EXPECT_EQ(h.last_label(), 1);

  // A ring stays one piece when one atom leaves.
  small_graph ring(4, {{1, 2}, {2, 3}, {3, 4}, {4, 1}});
  graph_list k;
  k.init(4);
  for (int id : {1, 2, 3, 4}) ring.join(k, id);
  ring.leave(k, 1);
  EXPECT_EQ(k.components(), 1);
  EXPECT_EQ(k.label(2), k.label(4));
}

TEST(FastshapeGraphList, AnAtomAndTheMateItTouchesChangeAsOneSet) {
  // Atom 1 owns atom 2 as its mate, and they touch (an atom next to the symmetry axis). Both
  // are solvent in the model while they join, and particle while they leave.
  small_graph atoms(3, {{1, 2}, {2, 3}});
  dummy_atom_add_mate(atoms[1], &atoms[2]);
  graph_list g;
  g.init(3);
  g.add(atoms[1]);
  EXPECT_EQ(g.components(), 1);
  EXPECT_EQ(g.label(1), g.label(2));
  dummy_atom_set_phase(&atoms[1], phase_particle);
  dummy_atom_set_phase(&atoms[2], phase_particle);
  atoms.join(g, 3);
  EXPECT_EQ(g.components(), 1);
  g.remove(atoms[1]);
  EXPECT_EQ(g.components(), 1);  // atom 3 is left
  EXPECT_EQ(g.atoms(), 1);
  EXPECT_NE(g.label(3), 0);
  dummy_atom_set_phase(&atoms[1], phase_solvent);
  dummy_atom_set_phase(&atoms[2], phase_solvent);
  atoms.leave(g, 3);
  EXPECT_EQ(g.components(), 0);
}

TEST(FastshapeGraphList, LabelsGrowAndAssignCopies) {
  small_graph atoms(1, {});
  atoms[1].id = 100;
  graph_list g;
  g.init(50);
  g.add_atom(atoms[1]);
  EXPECT_EQ(g.size(), 110);
  EXPECT_EQ(g.label(100), 1);
  graph_list copy;
  copy.init(3);
  copy.assign(g);
  EXPECT_EQ(copy.size(), 110);
  EXPECT_EQ(copy.components(), 1);
  EXPECT_EQ(copy.label(100), 1);
  g.destroy();
  EXPECT_EQ(g.size(), 0);
  EXPECT_EQ(g.components(), 0);
  copy.reset();
  EXPECT_EQ(copy.atoms(), 0);
}

class GraphFlips : public ::testing::TestWithParam<std::pair<int, int>> {};

// Every label, the last label used and the counts of two lists agree (`at` names the moment).
void expect_same_labels(const graph_list& a, const graph_list& b, const std::string& at) {
  ASSERT_EQ(a.size(), b.size()) << at;
  for (int id = 1; id <= b.size(); ++id) {
    ASSERT_EQ(a.label(id), b.label(id)) << "atom " << id << ", " << at;
  }
  ASSERT_EQ(a.last_label(), b.last_label()) << at;
  ASSERT_EQ(a.components(), b.components()) << at;
  ASSERT_EQ(a.atoms(), b.atoms()) << at;
}

TEST_P(GraphFlips, ComponentCountFollowsRandomFlips) {
  const auto [n, q] = GetParam();
  dummy_atom_model model;
  model.init(testing::model_configuration(1.0, n, q));
  testing::grow_particle(model, 40);
  graph_list g;
  g.init(model.tree().count());
  // Label the grown particle: take it out, then put it back one atom at a time.
  std::vector<dummy_atom*> particle = model.particle_atoms().to_array();
  for (dummy_atom* a : particle) model.flip(a);
  for (dummy_atom* a : particle) {
    g.add(*a);
    model.flip(a);
  }
  ASSERT_EQ(g.components(), testing::particle_components(model));
  init_random_seed(2024 + n);
  int pieces_seen = 1;
  int flips = 0;
  for (int step = 0; flips < 10000; ++step) {
    dummy_atom* a = model.random_atom();
    if (a->phase == phase_particle && model.particle_atoms().size() == 1) continue;
    // Keep the particle near a few hundred atoms, so that it breaks up and joins often.
    if (a->phase == phase_solvent && model.particle_count() > 300) continue;
    model.expand(a, testing::coarse_order, testing::coarse_grid);
    if (a->phase == phase_particle) {
      g.remove(*a);
    } else {
      g.add(*a);
    }
    model.flip(a);
    ++flips;
    ASSERT_EQ(g.components(), testing::particle_components(model)) << "step " << step;
    ASSERT_EQ(g.atoms(), model.particle_count());
    pieces_seen = std::max(pieces_seen, g.components());
  }
  EXPECT_GT(pieces_seen, 3);
}

// The short local search of a removal must leave every label, the last label used and the
// count exactly as the flood alone leaves them, through splits, joins and mates changing along.
TEST_P(GraphFlips, LocalSearchLeavesTheFloodsLabels) {
  const auto [n, q] = GetParam();
  dummy_atom_model model;
  model.init(testing::model_configuration(1.0, n, q));
  testing::grow_particle(model, 60);
  graph_list searched, flooded;
  searched.init(model.tree().count());
  flooded.init(model.tree().count());
  flooded.set_local_search(false);
  auto same = [&](int step) {
    expect_same_labels(searched, flooded, "step " + std::to_string(step));
  };
  std::vector<dummy_atom*> particle = model.particle_atoms().to_array();
  for (dummy_atom* a : particle) model.flip(a);
  for (dummy_atom* a : particle) {
    searched.add(*a);
    flooded.add(*a);
    model.flip(a);
  }
  same(0);
  init_random_seed(7 + n + q);
  int flips = 0, splits = 0;
  for (int step = 0; flips < 8000; ++step) {
    dummy_atom* a = model.random_atom();
    if (a->phase == phase_particle && model.particle_atoms().size() == 1) continue;
    if (a->phase == phase_solvent && model.particle_count() > 400) continue;
    model.expand(a, testing::coarse_order, testing::coarse_grid);
    const int pieces = flooded.components();
    if (a->phase == phase_particle) {
      searched.remove(*a);
      flooded.remove(*a);
      splits += flooded.components() > pieces;
    } else {
      searched.add(*a);
      flooded.add(*a);
    }
    model.flip(a);
    ++flips;
    same(step);
    if (HasFatalFailure()) return;
  }
  EXPECT_GT(splits, 20);
}

// The rounds of the annealing: each candidate list takes a move of its own (at times a
// refused one taken back first) while the model keeps its phases, one of them may be kept and
// leads, and every other list follows it. After every round each list holds the labels, the
// last label and the counts of a whole copy of the leader, also when the model grows, when a
// merge relabels a large piece, and when a list started afresh has no record to follow by.
TEST_P(GraphFlips, FollowersOfTheKeptListHoldItsCopy) {
  const auto [n, q] = GetParam();
  dummy_atom_model model;
  model.init(testing::model_configuration(1.0, n, q));
  testing::grow_particle(model, 60);
  std::vector<graph_list> lists(3);
  for (graph_list& g : lists) g.init(model.tree().count());
  std::vector<dummy_atom*> particle = model.particle_atoms().to_array();
  for (dummy_atom* a : particle) model.flip(a);
  for (dummy_atom* a : particle) {
    for (graph_list& g : lists) g.add(*a);
    model.flip(a);
  }
  auto move = [&](graph_list& g, dummy_atom& a) {
    if (a.phase == phase_particle) {
      g.remove(a);
    } else {
      g.add(a);
    }
  };
  init_random_seed(31 + n + q);
  int leader = 0, kept = 0, grown = 0, merges = 0;
  for (int round = 1; round <= 3000; ++round) {
    std::vector<dummy_atom*> moved(lists.size(), nullptr);
    for (std::size_t c = 0; c < lists.size(); ++c) {
      if (static_cast<int>(c) == leader) continue;
      dummy_atom* a = model.random_atom();
      if (a->phase == phase_particle && model.particle_atoms().size() == 1) continue;
      if (a->phase == phase_solvent && model.particle_count() > 300) continue;
      const int before = model.tree().count();
      model.expand(a, testing::coarse_order, testing::coarse_grid);
      grown += model.tree().count() > before;
      if (round % 4 == 0) {  // a refused try, taken back
        const bool joining = a->phase == phase_solvent;
        move(lists[c], *a);
        if (joining) {
          lists[c].remove(*a);
        } else {
          lists[c].add(*a);
        }
      }
      const int pieces = lists[c].components();
      move(lists[c], *a);
      merges += a->phase == phase_solvent && lists[c].components() < pieces;
      moved[c] = a;
    }
    const int chosen = round % 3 == 0 ? -1 : static_cast<int>(random_real() * lists.size());
    if (chosen >= 0 && chosen != leader && moved[chosen] != nullptr) {
      model.flip(moved[chosen]);
      leader = chosen;
      ++kept;
    }
    if (round % 97 == 0) lists[(leader + 1) % lists.size()].init(model.tree().count());
    graph_list copy;
    copy.assign(lists[leader]);
    std::vector<graph_list*> followers;
    for (std::size_t c = 0; c < lists.size(); ++c) {
      if (static_cast<int>(c) != leader) followers.push_back(&lists[c]);
    }
    lists[leader].lead(followers);
    for (const graph_list& g : lists) {
      expect_same_labels(g, copy, "round " + std::to_string(round));
      if (HasFatalFailure()) return;
    }
    ASSERT_EQ(copy.components(), testing::particle_components(model)) << "round " << round;
  }
  EXPECT_GT(kept, 500);
  EXPECT_GT(grown, 0);
  EXPECT_GT(merges, 10);
}

INSTANTIATE_TEST_SUITE_P(Groups, GraphFlips,
                         ::testing::Values(std::pair{1, 1}, std::pair{3, 1}, std::pair{2, 2}),
                         [](const auto& info) {
                           std::string name(1, 'P');
                           name.append(std::to_string(info.param.first));
                           if (info.param.second == 2) name.push_back('2');
                           return name;
                         });

}  // namespace
}  // namespace pelmo::fastshape
