// The model bench's redraws on the window layer (offscreen), in the three-dimensional window at
// its first zoom size (844 × 675 pixels of a 1181 × 945 frame on a 1280 × 1024 screen): a full
// redraw after one motion key with 19 traced bodies filling the 20 000-entry atom store, the
// shaded spheres of one 5000-atom body at 8 pixels, and lysozyme's 129 CA atoms at 25 pixels.
// The benchmarks run on the layer's program thread, as the bench's drawing does.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>

#include "../../support/window_benchmarks.hpp"
#include "bench_window.hpp"
#include "bench.hpp"
#include "key_loop.hpp"
#include "pdb_bodies.hpp"
#include "rendering.hpp"
#include "sys/window_services.hpp"

namespace {

using namespace pelmo::modelbench;

using benchmarks::open_bench;
using benchmarks::window_height;

// A chain of n CA-like atoms 3.8 Å apart, a random walk kept within a box of ±half Å.
std::vector<Vec3> random_chain(int n, float half, std::mt19937& generator) {
  std::normal_distribution<float> normal(0.0f, 1.0f);
  std::vector<Vec3> atoms;
  Vec3 p{0, 0, 0};
  for (int k = 0; k < n; ++k) {
    Vec3 step{normal(generator), normal(generator), normal(generator)};
    const float length = std::sqrt(step[0] * step[0] + step[1] * step[1] + step[2] * step[2]);
    for (int j = 0; j < 3; ++j) {
      p[static_cast<std::size_t>(j)] += 3.8f * step[static_cast<std::size_t>(j)] / length;
      if (std::abs(p[static_cast<std::size_t>(j)]) > half) p[static_cast<std::size_t>(j)] *= -0.9f;
    }
    atoms.push_back(p);
  }
  return atoms;
}

// Appends an atomic body from its atoms about their mean, shifted by `offset`.
void add_body(Bench& bench, const std::vector<Vec3>& atoms, Vec3 offset, float size) {
  Scene& s = bench.scene;
  const int first = s.lastatom[s.nbody], b = s.nbody + 1;
  Vec3 centre{0, 0, 0};
  for (std::size_t k = 0; k < atoms.size(); ++k)
    for (int j = 0; j < 3; ++j) {
      const float x = atoms[k][static_cast<std::size_t>(j)] + offset[static_cast<std::size_t>(j)];
      s.atxyz[first + 1 + static_cast<int>(k)][j] = x;
      centre[static_cast<std::size_t>(j)] += x / static_cast<float>(atoms.size());
    }
  s.lastatom[b] = first + static_cast<int>(atoms.size()) + 1;
  s.bodycen[b] = centre;
  for (int j = 0; j < 3; ++j) s.atxyz[s.lastatom[b]][j] = centre[static_cast<std::size_t>(j)];
  register_body(bench, 1, size);
}

void full_redraw_19_traced_bodies(benchmark::State& state) {
  auto bench = open_bench();
  std::mt19937 generator(19);
  // 19 bodies of 1051 atoms and their centres: 19 988 of the store's 20 000 entries.
  for (int b = 0; b < most_bodies; ++b) {
    const float x = -80.0f + 40.0f * (b % 5), y = -60.0f + 40.0f * (b / 5);
    add_body(*bench, random_chain(1051, 15.0f, generator), {x, y, 0.0f}, 200.0f);
  }
  Scene& s = bench->scene;
  s.ibodypanel = 3;
  s.ingroup[3] = 1;
  KeyLoop loop;
  loop_start(*bench, loop);
  for (auto _ : state) act_on_word(*bench, loop, "LEFT", [] { return carriage_return; });
  state.counters["atoms"] = s.lastatom[s.nbody];
  // The segments the trace joins (neighbours closer than rmaxca).
  int segments = 0;
  for (int b = 1; b <= s.nbody; ++b)
    for (int e = s.lastatom[b - 1] + 1; e + 1 < s.lastatom[b]; ++e) {
      const float dx = s.atxyz[e][0] - s.atxyz[e + 1][0], dy = s.atxyz[e][1] - s.atxyz[e + 1][1];
      const float dz = s.atxyz[e][2] - s.atxyz[e + 1][2];
      segments += std::sqrt(dx * dx + dy * dy + dz * dz) < s.rmaxca[b];
    }
  state.counters["segments"] = segments;
}
BENCHMARK(full_redraw_19_traced_bodies)->Unit(benchmark::kMillisecond);

// The darad that gives a sphere radius of r pixels in the view of half-height v.
double radius_in_angstrom(int r, double v) { return (r + 0.5) * 2.0 * v / window_height; }

// Paints body 1 of the bench as shaded spheres of r pixels in the view of its own size.
void paint_spheres(benchmark::State& state, Bench& bench, int r) {
  Scene& s = bench.scene;
  s.scenesized = s.scenesize;
  setview(s, bench.graphics, s.scenesize);
  s.drawmode[1] = sphere_drawing;
  s.darad[1] = radius_in_angstrom(r, s.scenesized);
  for (auto _ : state) phrbvi(bench, 2, 2, 1);
  state.counters["atoms"] = s.atom_count(1);
  state.counters["pixels"] = static_cast<double>(bench.scratch.painted.size());
}

void spheres_5000_atoms_at_8_pixels(benchmark::State& state) {
  auto bench = open_bench();
  std::mt19937 generator(5000);
  add_body(*bench, random_chain(5000, 40.0f, generator), {0, 0, 0}, 100.0f);
  paint_spheres(state, *bench, 8);
}
BENCHMARK(spheres_5000_atoms_at_8_pixels)->Unit(benchmark::kMillisecond);

void spheres_of_lysozyme_at_25_pixels(benchmark::State& state) {
  auto bench = open_bench();
  int status = 0;
  loadpdb(*bench, std::string(PELMO_SOURCE_DIR) + "/examples/lysozyme.pdb", status);
  paint_spheres(state, *bench, 25);
}
BENCHMARK(spheres_of_lysozyme_at_25_pixels)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return pelmo::benchmarks::run_window_benchmarks(argc, argv, qw::Size{1280, 1024});
}
