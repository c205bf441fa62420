// The growing dummy-atom model: the first expansion, the asymmetric unit and mates under
// symmetry, flips, the move candidate, the atom lookup, and grown models against brute force
// (nearest distances, mates as rotations, neighbour lists, maximum diameter).
#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <map>
#include <numbers>
#include <sstream>

#include "class_log_impl.hpp"
#include "model_growth.hpp"
#include "sys/units.hpp"
#include "util_die.hpp"
#include "util_init_random_seed.hpp"

namespace pelmo::fastshape {
namespace {

using testing::coarse_grid;
using testing::coarse_order;
using testing::grow_particle;
using testing::model_configuration;
using testing::stored_atoms;

constexpr double pi = std::numbers::pi;

// The group element of mate slot j of a Pn or Pn2 group, as (z turns m, y turn o) in the
// order of the slots: y turns first, then each z turn followed by its y turns.
std::vector<std::pair<int, int>> slot_elements(int n, int q) {
  std::vector<std::pair<int, int>> slots;
  for (int o = 1; o < q; ++o) slots.push_back({0, o});
  for (int m = 1; m < n; ++m) {
    slots.push_back({m, 0});
    for (int o = 1; o < q; ++o) slots.push_back({m, o});
  }
  return slots;
}

// The position turned clockwise by m 2pi/n about z (the sense of the model's matrices), then
// by pi about y when o = 1: written with polar angles, independently of the model's matrices.
vector3 expected_mate(const vector3& p, int n, int m, int o) {
  const double rho = std::hypot(p.x, p.y);
  const double phi = std::atan2(p.y, p.x) - m * 2 * pi / n;
  vector3 turned{rho * std::cos(phi), rho * std::sin(phi), p.z};
  if (o == 1) turned = {-turned.x, turned.y, -turned.z};
  return turned;
}

TEST(FastshapeModel, InitHoldsTheFirstAtomAndTheVoidAtom) {
  dummy_atom_model model;
  dummy_atom* first = model.init(model_configuration(2.0, 1, 1));
  EXPECT_EQ(first->id, 1);
  EXPECT_EQ(vector3_distance(first->position, {}), 0.0);
  EXPECT_TRUE(first->phase == phase_solvent);
  EXPECT_TRUE(first->neighbours.is_empty());
  EXPECT_TRUE(first->mates.is_empty());
  EXPECT_EQ(model.void_atom()->id, -1);
  EXPECT_EQ(model.void_atom()->radius, 0.0);
  EXPECT_EQ(model.tree().count(), 1);
  EXPECT_EQ(model.atoms().size(), 1);
  EXPECT_EQ(model.max_neighbours(), 12);
  // An atom without links is always a candidate.
  EXPECT_EQ(model.random_atom(), first);
}

TEST(FastshapeModel, FirstExpansionInP1MakesTheTwelveNeighbours) {
  dummy_atom_model model;
  dummy_atom* first = model.init(model_configuration(1.5, 1, 1));
  model.expand(first, coarse_order, coarse_grid);
  ASSERT_EQ(model.atoms().size(), 13);
  EXPECT_EQ(first->neighbours.size(), 12);
  for (int i = 2; i <= 13; ++i) {
    const dummy_atom* a = model.atoms().get(i);
    EXPECT_EQ(a->id, i);
    EXPECT_NEAR(dummy_atom_distance(*a, *first), 3.0, 1e-12);
    EXPECT_EQ(a->neighbours.size(), 5) << i;
    EXPECT_TRUE(a->neighbours.contains(first));
    EXPECT_EQ(a->expanded, 0);
  }
  EXPECT_EQ(first->expanded, 1);
  EXPECT_EQ(first->amplitude.order, coarse_order);
  EXPECT_EQ(model.void_atom()->expanded, 1);
  for (const auto& h : model.void_atom()->amplitude.harmonics) EXPECT_EQ(std::abs(h), 0.0);
  // A second expansion does nothing.
  model.expand(first, coarse_order, coarse_grid);
  EXPECT_EQ(model.atoms().size(), 13);
  EXPECT_EQ(model.tree().count(), 13);
  EXPECT_EQ(first->neighbours.size(), 12);
}

TEST(FastshapeModel, P2KeepsTheWedgeAndAnAxisAtomGetsTheVoidMate) {
  dummy_atom_model model;
  model.init(model_configuration(0.5, 2, 1));
  grow_particle(model, 400);
  bool axis_atom_seen = false;
  for (const dummy_atom* a : model.atoms()) {
    // Independent atoms lie in -pi < phi <= 0: never y > 0.
    EXPECT_LE(a->position.y, 1e-12) << a->id;
    ASSERT_EQ(a->mates.size(), a->id == 1 ? 0 : 1);
    if (a->id != 1 && std::hypot(a->position.x, a->position.y) < 1e-9) {
      axis_atom_seen = true;
      EXPECT_EQ(a->mates.get(1), model.void_atom());
    }
  }
  EXPECT_TRUE(axis_atom_seen);
}

TEST(FastshapeModel, P22MatesComeInTheOrderOfTheGroupElements) {
  dummy_atom_model model;
  model.init(model_configuration(1.0, 2, 2));
  grow_particle(model, 200);
  int checked = 0;
  for (const dummy_atom* a : model.atoms()) {
    if (a->id == 1) continue;
    ASSERT_EQ(a->mates.size(), 3);
    EXPECT_GE(a->position.z, -1e-12);  // theta <= pi/2
    const vector3 p = a->position;
    const vector3 expected[3] = {{-p.x, p.y, -p.z}, {-p.x, -p.y, p.z}, {p.x, -p.y, -p.z}};
    for (int j = 0; j < 3; ++j) {
      const dummy_atom* mate = a->mates.get(j + 1);
      if (mate == model.void_atom()) continue;
      EXPECT_NEAR(vector3_distance(mate->position, expected[j]), 0, 1e-9);
      ++checked;
    }
  }
  EXPECT_GT(checked, 100);
}

TEST(FastshapeModel, FlipAndFlipBackRestoreTheModel) {
  dummy_atom_model model;
  model.init(model_configuration(1.0, 3, 1));
  grow_particle(model, 60);
  dummy_atom* outside = nullptr;
  for (dummy_atom* a : model.atoms()) {
    if (a->phase == phase_solvent && a->mates.size() == 2 && a->mates.get(1) != model.void_atom()) {
      outside = a;
      break;
    }
  }
  ASSERT_NE(outside, nullptr);
  const auto particle_before = model.particle_atoms().to_array();
  const int count_before = model.particle_count();
  const inertia_tensor inertia_before = model.inertia();
  model.flip(outside);
  EXPECT_TRUE(outside->phase == phase_particle);
  EXPECT_TRUE(outside->mates.get(1)->phase == phase_particle);
  EXPECT_EQ(model.particle_count(), count_before + 3);
  EXPECT_EQ(model.tree().count(phase_particle), count_before + 3);
  EXPECT_EQ(model.particle_atoms().get(model.particle_atoms().size()), outside);
  // Flip an earlier particle atom out and back: the order of the others is kept.
  dummy_atom* inner = model.particle_atoms().get(2);
  model.flip(inner);
  model.flip(outside);
  model.flip(inner);
  std::vector<dummy_atom*> expected = particle_before;
  expected.erase(expected.begin() + 1);
  expected.push_back(inner);
  EXPECT_EQ(model.particle_atoms().to_array(), expected);
  EXPECT_EQ(model.particle_count(), count_before);
  const inertia_tensor after = model.inertia();
  EXPECT_EQ(after.count, inertia_before.count);
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(after.tensor[i], inertia_before.tensor[i], 1e-9);
  // The solvent accumulator mirrors the particle one.
  const inertia_tensor solvent = model.inertia(phase_solvent);
  EXPECT_EQ(solvent.count, -after.count);
  EXPECT_NEAR(vector3_distance(model.center(phase_solvent), model.center()), 0, 1e-9);
  EXPECT_DOUBLE_EQ(model.rg(), inertia_tensor_rg(after));
}

TEST(FastshapeModel, CandidatesTouchTheParticleAndLookupsStop) {
  dummy_atom_model model;
  model.init(model_configuration(1.0, 1, 1));
  grow_particle(model, 30);
  init_random_seed(99);
  for (int i = 0; i < 2000; ++i) {
    const dummy_atom* a = model.random_atom();
    EXPECT_TRUE(a->phase == phase_particle || a->neighbours.size(phase_particle) > 0);
  }
  EXPECT_EQ(dummy_atom_model_find_atom(model.atoms(), 7)->id, 7);
  try {
    dummy_atom_model_find_atom(model.atoms(), 100000);
    FAIL();
  } catch (const StatusStop& stop) {
    EXPECT_EQ(std::string(stop.what()), " error: atom not found:      100000");
    EXPECT_EQ(stop.status(), 110);
  }
  // An identifier held by a mate only is not an independent atom.
  dummy_atom_model p2;
  p2.init(model_configuration(1.0, 2, 1));
  grow_particle(p2, 20);
  int mate_id = 0;
  for (const dummy_atom* a : p2.atoms()) {
    if (!a->mates.is_empty() && a->mates.get(1) != p2.void_atom()) mate_id = a->mates.get(1)->id;
  }
  ASSERT_GT(mate_id, 0);
  EXPECT_THROW(dummy_atom_model_find_atom(p2.atoms(), mate_id), StatusStop);
  // Wrong phases for the statistics stop with the routine's name.
  try {
    model.center(phase_make(4, "other"));
    FAIL();
  } catch (const Failure& failure) {
    EXPECT_EQ(std::string(failure.what()),
              " internal error: unknown phase in dummy_atom_model_center()");
  }
  EXPECT_THROW(model.inertia(phase_make(4, "other")), Failure);
  std::istringstream in;
  std::ostringstream out;
  {
    ConsoleRedirect redirect(in, out);
    log run_log;
    model.write_log(run_log);
  }
  EXPECT_EQ(out.str(), "Atom radius " + std::string(38, '.') + " : 1.00\n");
}

TEST(FastshapeModel, NoCandidateAtAllStops) {
  dummy_atom_model model;
  dummy_atom* first = model.init(model_configuration(1.0, 1, 1));
  model.expand(first, coarse_order, coarse_grid);
  // Every atom has links now and the particle is empty.
  try {
    model.random_atom();
    FAIL();
  } catch (const Failure& failure) {
    EXPECT_EQ(std::string(failure.what()),
              " internal error: dummy_atom_model_random_atom: no atom can move");
  }
}

struct growth_case {
  int n, q;
  bool on_lattice;  // the group maps the close packing onto itself
};

class GrownModel : public ::testing::TestWithParam<growth_case> {};

TEST_P(GrownModel, MatchesBruteForce) {
  const auto [n, q, on_lattice] = GetParam();
  const double r = 1.3;
  dummy_atom_model model;
  model.init(model_configuration(r, n, q));
  grow_particle(model, 700);
  const auto all = stored_atoms(model);
  EXPECT_EQ(static_cast<int>(all.size()), model.tree().count());
  EXPECT_EQ(model.particle_count(), model.tree().count(phase_particle));

  // Nearest distances: 2r on the lattice; symmetry that does not map the lattice onto itself
  // puts mates off it, closer than 2r but never within the coincidence distance 1.1 r.
  double nearest = 1e300;
  for (std::size_t i = 0; i < all.size(); ++i) {
    for (std::size_t j = i + 1; j < all.size(); ++j) {
      nearest = std::min(nearest, dummy_atom_distance(*all[i], *all[j]));
    }
  }
  int close_pairs = 0;
  for (std::size_t i = 0; i < all.size(); ++i) {
    for (std::size_t j = i + 1; j < all.size(); ++j) {
      if (dummy_atom_distance(*all[i], *all[j]) < 2 * r - 1e-9) ++close_pairs;
    }
  }
  std::cout << "P" << n << (q == 2 ? "2" : "") << ": " << all.size() << " atoms, nearest "
            << nearest / r << " r, " << close_pairs << " pairs closer than 2r\n";
  if (on_lattice) {
    EXPECT_NEAR(nearest, 2 * r, 1e-9);
  } else {
    EXPECT_LT(nearest, 2 * r);
  }

  // Mates: rotations of their owner in slot order; a void slot's image coincides with a
  // stored atom.
  const auto slots = slot_elements(n, q);
  for (const dummy_atom* a : model.atoms()) {
    if (a->id == 1) continue;
    ASSERT_EQ(a->mates.size(), static_cast<int>(slots.size()));
    for (std::size_t j = 0; j < slots.size(); ++j) {
      const vector3 image = expected_mate(a->position, n, slots[j].first, slots[j].second);
      const dummy_atom* mate = a->mates.get(static_cast<int>(j) + 1);
      if (mate != model.void_atom()) {
        ASSERT_NEAR(vector3_distance(mate->position, image), 0, 1e-9);
        EXPECT_TRUE(mate->phase == a->phase);
      } else {
        const auto near = model.tree().query(image, 1.1 * r);
        EXPECT_FALSE(near.empty());
      }
    }
  }

  // Neighbour lists: every stored atom within 2.1 r (the single-precision factor).
  const double reach = static_cast<double>(2.1f) * r;
  int most = 0;
  for (const dummy_atom* a : all) {
    std::set<const dummy_atom*> expected, found(a->neighbours.begin(), a->neighbours.end());
    for (const dummy_atom* b : all) {
      if (b != a && dummy_atom_distance(*a, *b) <= reach) expected.insert(b);
    }
    ASSERT_EQ(found, expected) << a->id;
    ASSERT_EQ(static_cast<int>(found.size()), a->neighbours.size()) << "duplicate links";
    most = std::max(most, a->neighbours.size());
  }
  EXPECT_EQ(model.max_neighbours(), std::max(12, most));

  // Maximum diameter: the largest distance between particle atoms (mates included) + 2r.
  double widest = 0;
  std::vector<const dummy_atom*> particle;
  for (const dummy_atom* a : all) {
    if (a->phase == phase_particle) particle.push_back(a);
  }
  for (std::size_t i = 0; i < particle.size(); ++i) {
    for (std::size_t j = i + 1; j < particle.size(); ++j) {
      widest = std::max(widest, dummy_atom_distance(*particle[i], *particle[j]));
    }
  }
  EXPECT_NEAR(dummy_atom_model_dmax(model.atoms(), phase_particle, r), widest + 2 * r, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Groups, GrownModel,
                         ::testing::Values(growth_case{1, 1, true}, growth_case{3, 1, true},
                                           growth_case{4, 1, false}, growth_case{2, 2, false}),
                         [](const auto& info) {
                           std::string name(1, 'P');
                           name.append(std::to_string(info.param.n));
                           if (info.param.q == 2) name.push_back('2');
                           return name;
                         });

}  // namespace
}  // namespace pelmo::fastshape
