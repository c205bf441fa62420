// Test helpers for grown dummy-atom models: a breadth-first particle growth from the first
// atom (as the start-up growth does) and brute-force counts over the model.
#pragma once

#include <deque>
#include <set>
#include <vector>

#include "class_dummy_atom_model_impl.hpp"

namespace pelmo::fastshape::testing {

// The small grid and order the structural tests use (amplitudes are not looked at).
inline const std::vector<double> coarse_grid = {0.0, 0.1};
inline constexpr int coarse_order = 1;

inline configuration model_configuration(double radius, int n, int k) {
  configuration config;
  config.atom_radius = radius;
  config.symmetry = symmetry_make(n, k);
  return config;
}

// Expands and flips atoms into the particle, breadth first from the first atom, until the
// particle holds at least `count` atoms (mates included).
inline void grow_particle(dummy_atom_model& model, int count, int order = coarse_order,
                          const std::vector<double>& grid = coarse_grid) {
  std::deque<dummy_atom*> queue = {model.atoms().get(1)};
  std::set<const dummy_atom*> seen = {queue.front()};
  while (!queue.empty() && model.particle_count() < count) {
    dummy_atom* a = queue.front();
    queue.pop_front();
    model.expand(a, order, grid);
    if (a->phase == phase_solvent) model.flip(a);
    for (dummy_atom* n : a->neighbours) {
      // Only independent atoms move; mates follow their owner.
      if (!model.atoms().contains(n) || !seen.insert(n).second) continue;
      queue.push_back(n);
    }
  }
}

// Every atom the model stores: the independent atoms and their real mates.
inline std::vector<dummy_atom*> stored_atoms(const dummy_atom_model& model) {
  std::vector<dummy_atom*> all;
  for (dummy_atom* a : model.atoms()) {
    all.push_back(a);
    for (dummy_atom* m : a->mates) {
      if (m != model.void_atom()) all.push_back(m);
    }
  }
  return all;
}

// The connected pieces of the particle by a breadth-first walk over the neighbour links.
inline int particle_components(const dummy_atom_model& model) {
  std::vector<char> visited(model.tree().count() + 1, 0);
  std::vector<const dummy_atom*> queue;
  int pieces = 0;
  auto visit_from = [&](const dummy_atom* start) {
    if (start->phase != phase_particle || visited[start->id]) return;
    ++pieces;
    queue.assign(1, start);
    visited[start->id] = 1;
    for (std::size_t next = 0; next < queue.size(); ++next) {
      for (const dummy_atom* n : queue[next]->neighbours) {
        if (n->phase == phase_particle && !visited[n->id]) {
          visited[n->id] = 1;
          queue.push_back(n);
        }
      }
    }
  };
  for (const dummy_atom* a : model.particle_atoms()) {
    visit_from(a);
    for (const dummy_atom* m : a->mates) {
      if (m != model.void_atom()) visit_from(m);
    }
  }
  return pieces;
}

}  // namespace pelmo::fastshape::testing
