// Atom-reference lists, the generic linked list, dummy atoms and the k-d tree (against a brute
// force search of random cubes, in in-order order).
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>

#include "class_dummy_atom_impl.hpp"
#include "class_dummy_atom_kdtree_impl.hpp"
#include "class_dummy_atom_list_impl.hpp"
#include "class_linked_list_impl.hpp"
#include "class_particle_atom_list_impl.hpp"
#include "util_init_random_seed.hpp"

namespace pelmo::fastshape {
namespace {

// Checks the building blocks of the fast-shape model one at a time, from single atoms through the
// atom lists and the generic linked list to the k-d tree. The atoms belong to unique pointers in
// each test, while the lists and the tree are handed raw pointers, so results are compared by
// address. The randomised tests drive a plain vector alongside the container and demand equal
// contents in equal order. Expected stops are checked through the helper here, which turns a
// thrown Failure into its message and lets other exceptions through to gtest.
std::string failure_text(auto&& f) {
  try {
    f();
  } catch (const Failure& failure) {
    return failure.what();
  }
  return "(no stop)";
}

// The atoms sit on the x axis at 0, 1, 2 and so on with radius 0.4. Each has its own heap
// allocation, so the raw pointers given to lists stay valid when this vector is moved or grows.
std::vector<std::unique_ptr<dummy_atom>> make_atoms(int n) {
  std::vector<std::unique_ptr<dummy_atom>> atoms;
  for (int i = 0; i < n; ++i) atoms.push_back(dummy_atom_create(i, 0, 0, 0.4));
  return atoms;
}

TEST(FastshapeDummyAtom, CreationPhaseAndNeighbourSelection) {
  auto a = dummy_atom_create(3, 4, 0, 2.0);
  auto b = dummy_atom_create(0, 0, 0, 0.0);
  // Only the difference of the identifiers is fixed, because tests that ran earlier in the same
  // process may have created atoms too.
  EXPECT_EQ(b->id, a->id + 1);
  EXPECT_TRUE(a->phase == phase_solvent);
  // The factor is 4/3 pi and 8 is the cube of radius 2.0.
  EXPECT_DOUBLE_EQ(a->volume, 4.1887902047863905 * 8);
  EXPECT_EQ(b->volume, 0.0);
  // The first spherical coordinate is the distance from the origin: sqrt(3*3 + 4*4) = 5.
  EXPECT_DOUBLE_EQ(a->spherical.x, 5.0);
  EXPECT_EQ(a->expanded, 0);
  EXPECT_EQ(a->neighbours.capacity(), 16);
  EXPECT_DOUBLE_EQ(dummy_atom_distance(*a, *b), 5.0);

  // Without a phase argument the call toggles between solvent and particle. From a phase that is
  // neither, such as number 5 below, it goes to solvent.
  dummy_atom_set_phase(a.get());
  EXPECT_TRUE(a->phase == phase_particle);
  dummy_atom_set_phase(a.get());
  EXPECT_TRUE(a->phase == phase_solvent);
  dummy_atom_set_phase(a.get(), phase_make(5, "odd"));
  dummy_atom_set_phase(a.get());
  EXPECT_TRUE(a->phase == phase_solvent);
  dummy_atom_set_phase(nullptr);  // nothing happens

  auto c = dummy_atom_create(1, 1, 1, 1.0);
  dummy_atom_add_neighbour(*a, b.get());
  dummy_atom_add_neighbour(*a, c.get());
  // Changing c after it was linked still affects the selection below, so the filter reads the
  // phase from the atom itself rather than from a copy made when the link was added.
  dummy_atom_set_phase(c.get(), phase_particle);
  EXPECT_EQ(dummy_atom_neighbours(*a).size(), 2);
  const auto particle = dummy_atom_neighbours(*a, phase_particle);
  ASSERT_EQ(particle.size(), 1);
  // List positions start at 1, here and in the other list tests.
  EXPECT_EQ(particle.get(1), c.get());
  EXPECT_TRUE(dummy_atom_neighbours(*a, phase_make(3, "none")).is_empty());
  dummy_atom_destroy(a);
  EXPECT_EQ(a, nullptr);
  dummy_atom_destroy(a);  // an empty reference
}

TEST(FastshapeAtomList, GrowthRemovalCountsAndStorage) {
  auto atoms = make_atoms(40);
  dummy_atom_list list;
  EXPECT_EQ(list.capacity(), 16);
  for (int i = 0; i < 16; ++i) list.append(atoms[i].get());
  EXPECT_EQ(list.capacity(), 16);
  // The seventeenth entry no longer fits into 16 places, so the capacity doubles and the entries
  // keep their positions.
  list.append(atoms[16].get());
  EXPECT_EQ(list.capacity(), 32);
  for (int i = 1; i <= 17; ++i) EXPECT_EQ(list.get(i), atoms[i - 1].get());

  list.append(atoms[3].get());  // a second occurrence
  // Removal takes out the first occurrence only and closes the gap. Of 18 entries, position 4
  // goes, atoms[4] moves from 5 to 4, and the second atoms[3] moves from 18 to 17.
  list.remove(atoms[3].get());
  EXPECT_EQ(list.size(), 17);
  EXPECT_EQ(list.get(4), atoms[4].get());
  EXPECT_EQ(list.get(17), atoms[3].get());
  list.remove(atoms[30].get());  // not in the list
  EXPECT_EQ(list.size(), 17);
  EXPECT_TRUE(list.contains(atoms[3].get()));
  EXPECT_FALSE(list.contains(atoms[30].get()));

  dummy_atom_set_phase(atoms[0].get(), phase_particle);
  dummy_atom_set_phase(atoms[5].get(), phase_particle);
  // Of the 17 entries, atoms 0 and 5 are now particle, which leaves 15 in solvent.
  EXPECT_EQ(list.size(phase_particle), 2);
  EXPECT_EQ(list.size(phase_solvent), 15);

  list.clear();
  EXPECT_TRUE(list.is_empty());
  // Clearing drops the entries but keeps the storage, so the capacity is still 32 after this
  // append.
  list.append(atoms[9].get());
  EXPECT_EQ(list.capacity(), 32);

  dummy_atom_list other;
  for (int i = 20; i < 23; ++i) other.append(atoms[i].get());
  list.extend(other);
  EXPECT_EQ(list.to_array(), (std::vector<dummy_atom*>{atoms[9].get(), atoms[20].get(),
                                                       atoms[21].get(), atoms[22].get()}));
  // The limit is the capacity, not the number of entries: 32 is accepted, while 31 stops although
  // only four entries are in use.
  list.reserve(32);  // the current capacity
  EXPECT_EQ(failure_text([&] { list.reserve(31); }),
            " internal error: dummy_atom_list_reserve: attempt to shrink");

  dummy_atom_list exact;
  // Assigning sizes the storage to the source exactly, 3 instead of the usual 16, and extending a
  // full list adds just the missing places: 3 + 3 = 6.
  exact.assign(other);
  EXPECT_EQ(exact.capacity(), 3);
  exact.extend(other);
  EXPECT_EQ(exact.capacity(), 6);
  EXPECT_EQ(exact.size(), 6);
}

TEST(FastshapeAtomList, ReleasedStorageGrowsAgainOnAppend) {
  auto atoms = make_atoms(20);
  dummy_atom_list list;
  list.destroy();
  EXPECT_EQ(list.capacity(), 0);
  // Doubling a capacity of 0 would give 0 again, so growth from released storage has to restart at
  // 16.
  list.append(atoms[0].get());
  EXPECT_EQ(list.capacity(), 16);
  dummy_atom_list empty_source, copied;
  empty_source.clear();
  // Copying an empty list also leaves capacity 0, a second way to reach that state. The 20 appends
  // then cross both the restart and the next growth step.
  copied.assign(empty_source);
  EXPECT_EQ(copied.capacity(), 0);
  for (int i = 0; i < 20; ++i) copied.append(atoms[i].get());
  EXPECT_EQ(copied.size(), 20);
  EXPECT_EQ(copied.get(20), atoms[19].get());
}

TEST(FastshapeAtomList, RandomPicksCoverTheListAndAnEmptyEntryStops) {
  auto atoms = make_atoms(5);
  dummy_atom_list one;
  one.append(atoms[2].get());
  init_random_seed(3);
  // With a single entry, an index that is off by one at either end would show up as a wrong atom
  // or a stop.
  for (int i = 0; i < 50; ++i) EXPECT_EQ(one.random_atom(), atoms[2].get());
  dummy_atom_list five;
  for (auto& a : atoms) five.append(a.get());
  std::vector<int> hits(5);
  // Atoms from one make_atoms call have consecutive identifiers, so the difference to the first
  // one is the index 0 to 4.
  for (int i = 0; i < 5000; ++i) ++hits[five.random_atom()->id - atoms[0]->id];
  // Each atom is expected 5000 / 5 = 1000 times with a standard deviation of about 28, so 850 lies
  // more than five deviations below the mean.
  for (int h : hits) EXPECT_GT(h, 850);
  dummy_atom_list holes;
  // A null entry may be appended; the stop comes only when it is picked.
  holes.append(nullptr);
  EXPECT_EQ(failure_text([&] { holes.random_atom(); }),
            " internal error: dummy_atom_list_random_atom: no such atom");
}

// The particle list against a vector kept in joining order: random joins and leaves (first,
// last, inner and unlisted atoms), then positions, the array copy and membership.
TEST(FastshapeParticleList, RandomJoinsAndLeavesKeepTheJoiningOrder) {
  auto atoms = make_atoms(40);
  particle_atom_list list;
  std::vector<dummy_atom*> expected;
  std::mt19937 random(3);
  for (int step = 0; step < 3000; ++step) {
    dummy_atom* a = atoms[random() % atoms.size()].get();
    const auto at = std::find(expected.begin(), expected.end(), a);
    // An atom joins when absent and leaves when present, so the list never holds duplicates here.
    if (at == expected.end()) {
      list.append(a);
      expected.push_back(a);
    } else {
      list.remove(a);
      expected.erase(at);
      if (step % 7 == 0) list.remove(a);  // leaving twice changes nothing
    }
    ASSERT_EQ(list.size(), static_cast<int>(expected.size())) << step;
    ASSERT_EQ(list.to_array(), expected) << step;
  }
  for (int i = 1; i <= list.size(); ++i) EXPECT_EQ(list.get(i), expected[i - 1]);
  for (const auto& a : atoms) {
    EXPECT_EQ(list.contains(a.get()),
              std::find(expected.begin(), expected.end(), a.get()) != expected.end());
  }
  EXPECT_FALSE(list.contains(nullptr));
  EXPECT_NE(failure_text([&] { list.get(list.size() + 1); }), "(no stop)");
  // Emptied from both ends.
  while (!list.is_empty()) {
    // An odd size removes the first atom and an even size the last, so from three atoms the order
    // is first, last, first.
    list.remove(list.size() % 2 ? list.get(1) : list.get(list.size()));
  }
  EXPECT_EQ(list.begin(), list.end());
  EXPECT_TRUE(list.to_array().empty());
  // Appending after the list was emptied shows that both ends were reset.
  list.append(atoms[5].get());
  EXPECT_EQ(list.get(1), atoms[5].get());
}

TEST(FastshapeLinkedList, QueueOrderFrontInsertionAndEmptyErrors) {
  linked_list<std::array<double, 3>> rows;
  EXPECT_TRUE(rows.is_empty());
  rows.push_back({1, 2, 3});
  rows.push_back({4, 5, 6});
  rows.push_front({0, 0, 0});
  EXPECT_EQ(rows.size(), 3);
  EXPECT_EQ(rows.front()[0], 0.0);
  rows.pop_front();
  EXPECT_EQ(rows.front()[0], 1.0);
  linked_list<std::array<double, 3>> copy;
  copy.push_back({9, 9, 9});
  // Assigning replaces the old contents: were the row of nines kept, the array's second row would
  // not be {4, 5, 6}.
  copy.assign(rows);
  std::vector<std::array<double, 3>> array(2);
  copy.to_array(array);
  EXPECT_EQ(array[1][2], 6.0);
  rows.append(copy);
  EXPECT_EQ(rows.size(), 4);
  rows.pop_front();
  rows.pop_front();
  rows.pop_front();
  rows.pop_front();
  EXPECT_TRUE(rows.is_empty());
  rows.push_back({7, 7, 7});  // head and tail again
  EXPECT_EQ(rows.front()[0], 7.0);
  rows.clear();
  EXPECT_EQ(failure_text([&] { rows.pop_front(); }),
            " internal error: list implementation: attempt to remove first element of empty "
            "list");
  EXPECT_EQ(failure_text([&] { rows.front(); }),
            " internal error: list implementation: attempt to read first element of empty list");
  linked_list<int> long_list;
  for (int i = 0; i < 200000; ++i) long_list.push_back(i);  // released without deep recursion
}

TEST(FastshapeKdTree, InsertionCoincidenceAndAxisHandOver) {
  dummy_atom_kdtree tree;
  tree.init();
  auto root = dummy_atom_create(0, 0, 0, 1.0);
  // Insert returns the atom that holds the place: the argument itself if it was stored, otherwise
  // the atom already there. Callers compare the two to learn which happened.
  EXPECT_EQ(tree.insert(root.get()), root.get());
  EXPECT_EQ(tree.count(), 1);
  EXPECT_EQ(tree.height(), 1);
  // Closer than 1.1 radii: the same place.
  auto twin = dummy_atom_create(0.5, 0.5, 0.5, 1.0);
  // The distance is sqrt(0.75), about 0.87, which is below 1.1, so the twin is not stored and the
  // count stays.
  EXPECT_EQ(tree.insert(twin.get()), root.get());
  EXPECT_EQ(tree.count(), 1);
  // x within 0.001 of the root's: the y difference decides (lower child for negative y).
  auto low = dummy_atom_create(0.0005, -2.0, 0, 1.0);
  auto high = dummy_atom_create(-0.0005, 2.0, 0, 1.0);
  EXPECT_EQ(tree.insert(low.get()), low.get());
  EXPECT_EQ(tree.insert(high.get()), high.get());
  EXPECT_EQ(tree.height(), 2);
  const auto all = tree.query({0, 0, 0}, 5.0);
  EXPECT_EQ(all, (std::vector<dummy_atom*>{low.get(), root.get(), high.get()}));
  // Closed bounds: an atom exactly half_width away is found.
  EXPECT_EQ(tree.query({0, -1.0, 0}, 1.0), (std::vector<dummy_atom*>{low.get(), root.get()}));
  EXPECT_TRUE(tree.query({10, 10, 10}, 1.0).empty());
  dummy_atom_set_phase(high.get(), phase_particle);
  EXPECT_EQ(tree.count(phase_particle), 1);
  EXPECT_EQ(tree.count(phase_make(4, "none")), 0);
  EXPECT_EQ(tree.count(), 3);
  tree.destroy();
  EXPECT_TRUE(tree.empty());
  // Destroying the tree leaves the count as it was, so empty() and not count() tells whether nodes
  // remain.
  EXPECT_EQ(tree.count(), 3);
}

TEST(FastshapeKdTree, RandomCubesEqualBruteForceInInOrderOrder) {
  std::mt19937 random(21);
  std::uniform_real_distribution<double> coordinate(-50.0, 50.0);
  std::vector<std::unique_ptr<dummy_atom>> atoms;
  std::vector<dummy_atom*> stored;
  dummy_atom_kdtree tree;
  for (int i = 0; i < 3000; ++i) {
    atoms.push_back(dummy_atom_create(coordinate(random), coordinate(random), coordinate(random), 0.5));
    // An atom closer than 1.1 * 0.5 = 0.55 to a stored one is turned away; the brute-force
    // reference must leave it out as well.
    if (tree.insert(atoms.back().get()) == atoms.back().get()) stored.push_back(atoms.back().get());
  }
  EXPECT_EQ(tree.count(), static_cast<int>(stored.size()));
  // The in-order position of every stored atom: the order of a query over everything.
  const auto everything = tree.query({0, 0, 0}, 1e300);
  ASSERT_EQ(everything.size(), stored.size());
  std::map<const dummy_atom*, std::size_t> order;
  for (std::size_t i = 0; i < everything.size(); ++i) order[everything[i]] = i;
  std::uniform_real_distribution<double> width(0.0, 15.0);
  for (int q = 0; q < 10000; ++q) {
    const vector3 c{coordinate(random), coordinate(random), coordinate(random)};
    const double h = width(random);
    std::vector<dummy_atom*> expected;
    for (dummy_atom* a : stored) {
      if (std::fabs(a->position.x - c.x) <= h && std::fabs(a->position.y - c.y) <= h &&
          std::fabs(a->position.z - c.z) <= h) {
        expected.push_back(a);
      }
    }
    // Sorting by in-order position makes the comparison below check the order of the result as
    // well as its members.
    std::sort(expected.begin(), expected.end(),
              [&](auto* a, auto* b) { return order[a] < order[b]; });
    ASSERT_EQ(tree.query(c, h), expected) << q;
  }
  // In-order order is the lower-node-upper order: along the root's axis x, the atoms found in
  // the root's lower subtree all come before it.
  const dummy_atom* root_atom = stored.front();
  for (std::size_t i = 0; i < order[root_atom]; ++i) {
    // The 0.001 allows for atoms whose x nearly equals the root's: y decides their side, so they
    // may lie slightly above it in x.
    EXPECT_LE(everything[i]->position.x, root_atom->position.x + 0.001);
  }
}

}  // namespace
}  // namespace pelmo::fastshape
