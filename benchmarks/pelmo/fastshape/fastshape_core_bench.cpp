// The bookkeeping of one annealing move on a grown particle of about 2000 atoms with 40 s
// points: the summed-amplitude update of one atom at L = 15 and L = 20, the intensity, the
// discrepancy, the graph-list add and remove, the inertia update and the looseness re-count
// (flip, neighbour terms, flip back); and one expansion (up to 12 new atoms with mates, the
// partial amplitudes of the expanded atom).
#include <benchmark/benchmark.h>

#include <cmath>
#include <deque>
#include <map>
#include <memory>
#include <set>

#include "class_dummy_atom_model_impl.hpp"
#include "class_graph_list_impl.hpp"
#include "class_intensity_impl.hpp"
#include "class_summed_amplitude_impl.hpp"
#include "class_weights_impl.hpp"

namespace pelmo::fastshape {
namespace {

constexpr int grid_points = 40;
constexpr int particle_size = 2000;

// Dividing by grid_points - 1 puts both ends on the grid: k = 0 gives 0 and k = 39 gives 0.3.
std::vector<double> s_grid() {
  std::vector<double> s;
  for (int k = 0; k < grid_points; ++k) s.push_back(0.3 * k / (grid_points - 1));
  return s;
}

// A particle grown breadth first from the origin, with its amplitudes, graph and curves.
struct grown_particle {
  dummy_atom_model model;
  std::vector<double> s = s_grid();
  summed_amplitude amplitude;
  graph_list graph;
  intensity target, model_curve;
  weights w;
  // Points into the model's own atoms, so it is valid only as long as this object's model is.
  dummy_atom* boundary = nullptr;  // an expanded particle atom on the surface

  // Each atom taken from the queue is expanded first, because its partial amplitude and neighbour
  // links are needed by the steps after it. The graph takes the atom while it is still solvent,
  // and only then does flip make it particle; the benchmarks below keep the same order.
  explicit grown_particle(int order) {
    configuration config;
    config.atom_radius = 1.8;
    model.init(config);
    std::deque<dummy_atom*> queue = {model.atoms().get(1)};
    std::set<dummy_atom*> seen = {queue.front()};
    graph.init(1);
    // Growth stops at the size limit with atoms still queued. Those stay outside the particle,
    // which is what gives it a surface.
    while (!queue.empty() && model.particle_count() < particle_size) {
      dummy_atom* a = queue.front();
      queue.pop_front();
      model.expand(a, order, s);
      graph.add(*a);
      model.flip(a);
      summed_amplitude_add_atom(amplitude, a->amplitude);
      for (dummy_atom* n : a->neighbours) {
        // An atom is reached from several neighbours, but insert reports success only the first
        // time, so it is queued and flipped once. A second flip would take it out of the particle
        // again.
        if (seen.insert(n).second) queue.push_back(n);
      }
    }
    // Keeps the last surface atom met. Particle atoms were expanded before they were flipped, so
    // its amplitude is ready for the benchmarks that remove it.
    for (dummy_atom* a : model.particle_atoms()) {
      if (is_boundary_atom(*a, phase_particle)) boundary = a;
    }
    intensity_from_amplitudes(target, amplitude);
    // The factor makes the target differ in scale from model_curve, which comes from the same
    // amplitudes. The weights are set up from the target after this scaling.
    intensity_scale(target, 1.3);
    weights_init(w, weighting_emphasised_porod, s, target);
    intensity_from_amplitudes(model_curve, amplitude);
  }
};

// Grows one particle per order on first use and keeps it for the whole process. The benchmarks of
// an order share it, so whatever they change they must put back.
grown_particle& particle(int order) {
  static std::map<int, std::unique_ptr<grown_particle>> particles;
  auto& p = particles[order];
  if (!p) p = std::make_unique<grown_particle>(order);
  return *p;
}

void BM_AmplitudeUpdate(benchmark::State& state) {
  grown_particle& p = particle(static_cast<int>(state.range(0)));
  summed_amplitude candidate;
  for (auto _ : state) {
    // Copying the accepted amplitudes anew keeps the removals from piling up over the iterations;
    // the cost of the copy is part of the measured time.
    summed_amplitude_assign(candidate, p.amplitude);
    summed_amplitude_remove_atom(candidate, p.boundary->amplitude);
    benchmark::DoNotOptimize(candidate.values.data());
  }
  state.SetLabel("one atom, 40 s points");
}
BENCHMARK(BM_AmplitudeUpdate)->Arg(15)->Arg(20);

void BM_Intensity(benchmark::State& state) {
  grown_particle& p = particle(static_cast<int>(state.range(0)));
  intensity curve;
  for (auto _ : state) {
    intensity_free(curve);
    intensity_from_amplitudes(curve, p.amplitude);
    benchmark::DoNotOptimize(curve.values.data());
  }
}
BENCHMARK(BM_Intensity)->Arg(15)->Arg(20);

// A turned-down move as the annealing now takes it: the curve after one atom leaves, from the
// accepted amplitudes, without writing the candidate's (compare update plus intensity).
void BM_IntensityAfterMove(benchmark::State& state) {
  grown_particle& p = particle(static_cast<int>(state.range(0)));
  summed_amplitude candidate;
  summed_amplitude_assign(candidate, p.amplitude);
  // The weight -1 subtracts the atom's amplitude, so the change describes an atom leaving. It
  // holds a pointer to the atom's amplitude, not a copy.
  const amplitude_change change{&p.boundary->amplitude, -1.0};
  std::vector<double> curve(p.amplitude.points);
  for (auto _ : state) {
    summed_amplitude_intensity_after(candidate, {&change, 1}, curve);
    benchmark::DoNotOptimize(curve.data());
  }
}
BENCHMARK(BM_IntensityAfterMove)->Arg(15)->Arg(20);

void BM_Discrepancy(benchmark::State& state) {
  grown_particle& p = particle(15);
  for (auto _ : state) {
    benchmark::DoNotOptimize(intensity_discrepancy(p.target, p.model_curve, p.w));
  }
}
BENCHMARK(BM_Discrepancy);

void BM_GraphAddRemove(benchmark::State& state) {
  grown_particle& p = particle(15);
  // A solvent atom touching the surface: joining and leaving again.
  dummy_atom* outside = nullptr;
  // Ends on the last solvent neighbour. The loop below dereferences it, so the boundary atom must
  // have at least one.
  for (dummy_atom* n : p.boundary->neighbours) {
    if (n->phase == phase_solvent) outside = n;
  }
  for (auto _ : state) {
    // The graph is updated before the phase both times: add sees the atom as solvent, remove sees
    // it as particle. The pair leaves graph and phase as they were for the next iteration.
    p.graph.add(*outside);
    dummy_atom_set_phase(outside, phase_particle);
    p.graph.remove(*outside);
    dummy_atom_set_phase(outside, phase_solvent);
  }
  state.SetLabel("add + remove of one atom");
}
BENCHMARK(BM_GraphAddRemove);

void BM_GraphRemoveSurfaceAtom(benchmark::State& state) {
  grown_particle& p = particle(15);
  for (auto _ : state) {
    // The reverse of the benchmark above: the atom leaves while still marked particle and rejoins
    // while marked solvent, so the shared particle ends unchanged.
    p.graph.remove(*p.boundary);
    dummy_atom_set_phase(p.boundary, phase_solvent);
    p.graph.add(*p.boundary);
    dummy_atom_set_phase(p.boundary, phase_particle);
  }
  state.SetLabel("remove + add of a particle atom (flood)");
}
BENCHMARK(BM_GraphRemoveSurfaceAtom);

void BM_Inertia(benchmark::State& state) {
  grown_particle& p = particle(15);
  // Computed once from the whole model. Each iteration derives its candidate from this constant
  // tensor, so the removals do not accumulate.
  const inertia_tensor accepted = p.model.inertia();
  for (auto _ : state) {
    inertia_tensor candidate = inertia_tensor_remove(accepted, p.boundary->position);
    benchmark::DoNotOptimize(inertia_tensor_rg(candidate));
    benchmark::DoNotOptimize(inertia_tensor_center(candidate));
    benchmark::DoNotOptimize(inertia_tensor_principal_moments(candidate));
  }
  state.SetLabel("update, Rg, centre, principal moments");
}
BENCHMARK(BM_Inertia);

// Zero for a solvent atom and for a particle atom with all its neighbours in the particle, larger
// the fewer it has. With most = 12, six particle neighbours give exp(-3) - exp(-6) = 0.0473 and
// none give 0.9975.
double looseness_term(const dummy_atom& a, int most) {
  if (!(a.phase == phase_particle)) return 0.0;
  return std::exp(-a.neighbours.size(phase_particle) / 2.0) - std::exp(-most / 2.0);
}

// A flip changes the particle-neighbour count of the atoms around it, so their terms must be
// summed again too; solvent neighbours add nothing.
double neighbour_terms(const dummy_atom& a, int most) {
  double sum = 0;
  for (const dummy_atom* n : a.neighbours) sum += looseness_term(*n, most);
  return sum;
}

void BM_Looseness(benchmark::State& state) {
  grown_particle& p = particle(15);
  const int most = p.model.max_neighbours();
  for (auto _ : state) {
    const double before = looseness_term(*p.boundary, most) + neighbour_terms(*p.boundary, most);
    // The atom becomes solvent here, so its own term drops to zero and its particle neighbours
    // each count one fewer. The second flip must wait until the after terms are read; it restores
    // the shared model.
    p.model.flip(p.boundary);
    const double after = looseness_term(*p.boundary, most) + neighbour_terms(*p.boundary, most);
    p.model.flip(p.boundary);
    benchmark::DoNotOptimize(after - before);
  }
  state.SetLabel("terms of the atom and its neighbours, two flips");
}
BENCHMARK(BM_Looseness);

void BM_Expansion(benchmark::State& state) {
  grown_particle& p = particle(static_cast<int>(state.range(0)));
  // Atom numbers start at 1. The position is carried over between iterations, so atoms already
  // passed are not searched again; the search itself is timed.
  int next = 1;
  for (auto _ : state) {
    while (p.model.atoms().get(next)->expanded) ++next;
    p.model.expand(p.model.atoms().get(next), static_cast<int>(state.range(0)), p.s);
  }
  state.SetLabel("new lattice atoms, links and one atom's partial amplitude");
}
// An expansion is not undone, so every iteration uses up an unexpanded atom and enlarges the
// shared model. The fixed count bounds that growth and gives both orders the same number of
// expansions. Registered last, it leaves the model of the benchmarks above as grown.
BENCHMARK(BM_Expansion)->Arg(15)->Arg(20)->Iterations(500);

}  // namespace
}  // namespace pelmo::fastshape
