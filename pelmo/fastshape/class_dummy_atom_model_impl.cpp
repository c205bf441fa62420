// The growing dummy-atom model. Symmetry mates are rotations of their owner: for each element
// of the group Pn or Pn2 (n-fold axis along z, two-fold axes along y) in the order y turns,
// then each z turn followed by its y turns; a mate that falls on a stored atom is replaced by
// the void atom, so every mate list keeps one slot per group element.
#include "class_dummy_atom_model_impl.hpp"

#include <cmath>
#include <numbers>

#include "class_log_impl.hpp"  // for log
#include "sys/format.hpp"      // for list_directed_text
#include "util_die.hpp"        // for util_die, util_die_message, StatusStop

namespace pelmo::fastshape {
namespace {

constexpr double sqrt3_2 = 0.8660254037844386;
constexpr double sqrt3_6 = 0.28867513459481287;
constexpr double sqrt3_3 = 0.5773502691896257;
constexpr double sqrt6_3 = 0.816496580927726;
// The contact distance in radii, a single-precision 2.1.
constexpr double contact_factor = static_cast<double>(2.1f);
constexpr double pi = std::numbers::pi;
constexpr int atom_not_found_status = 110;

// A quarter turn takes (1, 0, 0) to (0, 0, -1). The half turn used for a two-fold axis takes (x,
// y, z) to (-x, y, -z).
vector3 turn_about_y(const vector3& v, double angle) {
  const double c = std::cos(angle), s = std::sin(angle);
  return {c * v.x + s * v.z, v.y, -s * v.x + c * v.z};
}

vector3 turn_about_z(const vector3& v, double angle) {
  const double c = std::cos(angle), s = std::sin(angle);
  return {c * v.x + s * v.y, -s * v.x + c * v.y, v.z};
}

// The positions of the mates of a position, one per non-identity group element.
std::vector<vector3> mate_positions(const vector3& p, int n, int q) {
  // The result has n·q - 1 positions. For n = 3 and q = 2 that is one y turn, then two z turns
  // with one y turn each, five in all; for n = q = 1 it is empty.
  std::vector<vector3> positions;
  for (int o = 1; o < q; ++o) positions.push_back(turn_about_y(p, o * 2 * pi / q));
  for (int m = 1; m < n; ++m) {
    const vector3 turned = turn_about_z(p, m * 2 * pi / n);
    positions.push_back(turned);
    for (int o = 1; o < q; ++o) positions.push_back(turn_about_y(turned, o * 2 * pi / q));
  }
  return positions;
}

// The polar angle must not exceed pi/q and the azimuth must not exceed 2 pi/n - pi, a wedge of
// width 2 pi/n counted from -pi. For n = 4 and q = 2 the limits are pi/2 and -pi/2.
bool in_asymmetric_unit(const dummy_atom& atom, int n, int q) {
  const vector3 polar = spherical_coordinates(atom.position);
  return polar.y <= pi / q && polar.z <= 2 * pi / n - pi;
}

}  // namespace

// Unit vectors to the touching spheres of a close packing: six in the plane, three above and three
// below. Each has its opposite in the table, so a step can be retraced. Their order decides the
// order in which expand inserts and numbers new atoms.
const std::array<vector3, 12> lattice_directions = {{
    {1, 0, 0},
    {0.5, sqrt3_2, 0},
    {-0.5, sqrt3_2, 0},
    {-1, 0, 0},
    {-0.5, -sqrt3_2, 0},
    {0.5, -sqrt3_2, 0},
    {0.5, -sqrt3_6, sqrt6_3},
    {0, sqrt3_3, sqrt6_3},
    {-0.5, -sqrt3_6, sqrt6_3},
    {0.5, sqrt3_6, -sqrt6_3},
    {-0.5, sqrt3_6, -sqrt6_3},
    {0, -sqrt3_3, -sqrt6_3},
}};

// storage_ owns the atom from here on, while the tree, the lists and the neighbour links hold
// plain pointers to it. They stay valid until init clears storage_.
dummy_atom* dummy_atom_model::keep(std::unique_ptr<dummy_atom> atom) {
  storage_.push_back(std::move(atom));
  return storage_.back().get();
}

// Only atoms listed here can be drawn by random_atom; symmetry mates are reached through their
// owner's mate list.
void dummy_atom_model::list_independent(dummy_atom* atom) {
  atoms_.append(atom);
  atom->independent = true;
}

dummy_atom* dummy_atom_model::init(const configuration& config) {
  atom_radius_ = config.atom_radius;
  symmetry_ = config.symmetry;
  max_neighbours_ = 12;
  // The links of the particle list are fields of the atoms themselves, so the list is dropped
  // before storage_ releases them.
  particle_atoms_.forget();
  storage_.clear();
  atoms_.init();
  tree_.init();
  inertia_tensor_init(solvent_inertia_);
  inertia_tensor_init(particle_inertia_);
  // The void atom is kept out of the tree and out of atoms_. Its id of -1 is how flip and
  // dummy_atom_model_dmax recognise it in mate lists.
  void_atom_ = keep(dummy_atom_create(0, 0, 0, 0));
  void_atom_->id = -1;
  dummy_atom* first = keep(dummy_atom_create(0, 0, 0, atom_radius_));
  // This equals the tree's count once the atom is inserted, so the ids taken from tree_.count()
  // later continue with 2.
  first->id = 1;
  list_independent(first);
  tree_.insert(first);
  return first;
}

void dummy_atom_model::add_mates(dummy_atom* atom) {
  const int n = symmetry_main_order(symmetry_);
  const int q = symmetry_secondary_order(symmetry_);
  std::vector<std::unique_ptr<dummy_atom>> mates;
  for (const vector3& p : mate_positions(atom->position, n, q)) {
    mates.push_back(dummy_atom_create(p.x, p.y, p.z, atom->radius));
  }
  for (auto& mate : mates) {
    // A different pointer means the place was taken, as for an atom on the rotation axis whose
    // turned copy lands on itself. The tree has not stored the mate then, so it can be destroyed.
    if (tree_.insert(mate.get()) != mate.get()) {
      dummy_atom_destroy(mate);
      dummy_atom_add_mate(*atom, void_atom_);
      continue;
    }
    mate->id = tree_.count();
    dummy_atom_add_mate(*atom, keep(std::move(mate)));
  }
}

// Grows the lattice around p, links the contacts and computes the amplitudes of p and its mates.
// The linking has to come before the expanded marks, because find_neighbours returns at once for
// an expanded atom.
void dummy_atom_model::expand(dummy_atom* p, int harmonics, std::span<const double> s_grid) {
  if (p->expanded) return;
  const int n = symmetry_main_order(symmetry_);
  const int q = symmetry_secondary_order(symmetry_);
  const double step = 2 * p->radius;
  std::vector<std::unique_ptr<dummy_atom>> candidates;
  for (const vector3& d : lattice_directions) {
    const vector3 at = p->position + d * step;
    auto candidate = dummy_atom_create(at.x, at.y, at.z, p->radius);
    // Positions outside the asymmetric unit are left out, since the mates of independent atoms
    // stand for them.
    if (in_asymmetric_unit(*candidate, n, q)) candidates.push_back(std::move(candidate));
  }
  const bool p1 = symmetry_ == symmetry_make(1, 1);
  for (auto& candidate : candidates) {
    if (tree_.insert(candidate.get()) != candidate.get()) continue;  // destroyed below
    candidate->id = tree_.count();
    dummy_atom* kept = keep(std::move(candidate));
    list_independent(kept);
    if (!p1) add_mates(kept);
  }
  candidates.clear();

  auto link_with_mates = [&](dummy_atom* a) {
    find_neighbours(a);
    for (dummy_atom* mate : a->mates) {
      if (mate != void_atom_) find_neighbours(mate);
    }
  };
  link_with_mates(p);
  // By index: the list is read as it stands at each step.
  for (int i = 1; i <= p->neighbours.size(); ++i) link_with_mates(p->neighbours.get(i));

  if (!p->expanded) {
    dummy_atom_compute_amplitude(*p, harmonics, s_grid);
    p->expanded = 1;
    for (dummy_atom* mate : p->mates) {
      if (mate == void_atom_) continue;
      dummy_atom_compute_amplitude(*mate, harmonics, s_grid);
      mate->expanded = 1;
    }
  }
  // Done once per model: computing the amplitude first sets up its arrays, and the zero fill then
  // makes the void atom contribute nothing wherever it takes a mate's slot.
  if (!void_atom_->expanded) {
    dummy_atom_compute_amplitude(*void_atom_, harmonics, s_grid);
    std::fill(void_atom_->amplitude.harmonics.begin(), void_atom_->amplitude.harmonics.end(),
              std::complex<double>{});
    std::fill(void_atom_->amplitude.radial.begin(), void_atom_->amplitude.radial.end(), 0.0);
    void_atom_->expanded = 1;
  }
}

void dummy_atom_model::find_neighbours(dummy_atom* a) {
  if (a->expanded) return;
  // Lattice neighbours stand 2 radii apart and the next shell about 2.83, so 2.1 takes in the
  // first shell with room for rounding. The query returns a cube, whose corners the distance test
  // cuts off.
  const double reach = contact_factor * a->radius;
  for (dummy_atom* b : tree_.query(a->position, reach)) {
    if (b == a || dummy_atom_distance(*a, *b) > reach) continue;
    // Both directions are entered, each after its own duplicate test, because dummy_atom_set_phase
    // relies on contacts being mutual and listed once.
    if (!a->neighbours.contains(b)) dummy_atom_add_neighbour(*a, b);
    if (!b->neighbours.contains(a)) dummy_atom_add_neighbour(*b, a);
  }
  max_neighbours_ = std::max(max_neighbours_, a->neighbours.size());
}

// Moves an atom and its mates to the other phase together, keeping the two inertia accumulators
// and the particle list in step. The mates are toggled rather than set, so they must share the
// atom's phase on entry.
void dummy_atom_model::flip(dummy_atom* a) {
  const bool leaving = a->phase == phase_particle;
  auto move = [&](const vector3& x) {
    if (leaving) {
      solvent_inertia_ = inertia_tensor_add(solvent_inertia_, x);
      particle_inertia_ = inertia_tensor_remove(particle_inertia_, x);
    } else {
      solvent_inertia_ = inertia_tensor_remove(solvent_inertia_, x);
      particle_inertia_ = inertia_tensor_add(particle_inertia_, x);
    }
  };
  if (leaving) {
    particle_atoms_.remove(a);
  } else {
    particle_atoms_.append(a);
  }
  move(a->position);
  for (dummy_atom* mate : a->mates) {
    // The void atom may fill several slots; without this test its position at the origin would
    // enter the tensors and its phase would change.
    if (mate->id == -1) continue;
    move(mate->position);
    dummy_atom_set_phase(mate);
  }
  dummy_atom_set_phase(a);
}

// Draws until an atom qualifies, which makes the choice uniform over the qualifying atoms: those
// in the particle, those touching it, and those not linked yet.
dummy_atom* dummy_atom_model::random_atom() const {
  auto qualifies = [](const dummy_atom* a) {
    return a->phase == phase_particle || a->neighbours.is_empty() ||
           dummy_atom_particle_neighbours(*a) > 0;
  };
  // With no particle atoms, only an atom without neighbours can qualify. If there is none, the
  // loop below would never end, so the run stops here.
  if (particle_atoms_.is_empty()) {
    bool any = false;
    for (const dummy_atom* a : atoms_) any = any || a->neighbours.is_empty();
    if (!any) util_die("internal error", "dummy_atom_model_random_atom: no atom can move");
  }
  while (true) {
    dummy_atom* a = atoms_.random_atom();
    if (qualifies(a)) return a;
  }
}

const inertia_tensor& dummy_atom_model::accumulator(std::optional<phase> of_phase,
                                                    const char* caller) const {
  // No phase means the particle, so center(), inertia() and rg() describe the particle by default.
  if (!of_phase || *of_phase == phase_particle) return particle_inertia_;
  if (*of_phase == phase_solvent) return solvent_inertia_;
  util_die_message(std::string("internal error: unknown phase in ") + caller);
}

vector3 dummy_atom_model::center(std::optional<phase> of_phase) const {
  return inertia_tensor_center(accumulator(of_phase, "dummy_atom_model_center()"));
}

inertia_tensor dummy_atom_model::inertia(std::optional<phase> of_phase) const {
  return accumulator(of_phase, "dummy_atom_model_inertia_tensor()");
}

double dummy_atom_model::rg(std::optional<phase> of_phase) const {
  return inertia_tensor_rg(accumulator(of_phase, "dummy_atom_model_inertia_tensor()"));
}

void dummy_atom_model::write_log(const log& to) const { to.write_real("Atom radius", atom_radius_); }

double dummy_atom_model_dmax(const dummy_atom_list& atoms, const phase& of_phase, double radius) {
  std::vector<const dummy_atom*> boundary;
  for (const dummy_atom* a : atoms) {
    if (is_boundary_atom(*a, of_phase)) boundary.push_back(a);
  }
  double d = 0;
  for (std::size_t i = 0; i < boundary.size(); ++i) {
    // An atom and its own mates: across the symmetry axis they are often the widest pair.
    for (const dummy_atom* mate : boundary[i]->mates) {
      if (mate->id != -1) d = std::max(d, dummy_atom_distance(*boundary[i], *mate));
    }
    // Mates of atom i are not paired with atom j: turning i by g gives the same distance as
    // turning j by the inverse of g, which is also in the group.
    for (std::size_t j = i + 1; j < boundary.size(); ++j) {
      d = std::max(d, dummy_atom_distance(*boundary[i], *boundary[j]));
      for (const dummy_atom* mate : boundary[j]->mates) {
        if (mate->id != -1) d = std::max(d, dummy_atom_distance(*boundary[i], *mate));
      }
    }
  }
  // Centres 30 Å apart with a radius of 2 Å give 34 Å. With no boundary atom the result is one
  // sphere's diameter.
  return d + 2 * radius;
}

dummy_atom* dummy_atom_model_find_atom(const dummy_atom_list& atoms, int id) {
  dummy_atom* found = nullptr;
  int matches = 0;
  // The scan goes on after the first match so that a duplicate id is reported with its count
  // instead of silently giving the first atom.
  for (dummy_atom* a : atoms) {
    if (a->id == id) {
      if (found == nullptr) found = a;
      ++matches;
    }
  }
  if (matches == 0) {
    throw StatusStop(list_directed_text({"error: atom not found:", id}), atom_not_found_status);
  }
  if (matches > 1) {
    throw StatusStop(list_directed_text({"error: atom found multiple times:", id, matches}),
                     atom_not_found_status);
  }
  return found;
}

bool is_boundary_atom(const dummy_atom& atom, std::optional<phase> of_phase) {
  // Without a phase the atom's own phase is ignored: 12 neighbours of which 9 are in the particle
  // make it a boundary atom. An atom with no neighbours is not one in either form.
  if (!of_phase) return atom.neighbours.size() > dummy_atom_particle_neighbours(atom);
  if (!(atom.phase == *of_phase)) return false;
  for (const dummy_atom* n : atom.neighbours) {
    if (!(n->phase == *of_phase)) return true;
  }
  return false;
}

}  // namespace pelmo::fastshape
