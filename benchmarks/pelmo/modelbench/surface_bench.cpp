// The model bench's surface bodies and mates on the window layer (offscreen), in the
// three-dimensional window at its first zoom size: reading a body of 5098 vertices and 10 192
// faces (a latitude-longitude sphere, the largest of that kind the stores take) from its byte
// streams, drawing it flat (drawbody) and smooth (smoothbody, far to near), and the P62 mates
// of a scene of 1600 atom-store entries with their redraw.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <numbers>
#include <sstream>

#include "../../../tests/pelmo/modelbench/surface_files.hpp"  // for topology_of, topology_bytes
#include "../../support/window_benchmarks.hpp"
#include "bench_window.hpp"
#include "bench.hpp"
#include "key_loop.hpp"
#include "mates.hpp"
#include "pdb_bodies.hpp"
#include "rendering.hpp"
#include "surface_bodies.hpp"
#include "sys/window_services.hpp"

namespace {

using namespace pelmo::modelbench;
namespace testing = pelmo::modelbench::testing;

using benchmarks::open_bench;

// A sphere of radius r of 49 rings of 104 vertices and the two poles, faces clockwise seen from
// outside as the bench's files run.
testing::SurfaceShape latitude_sphere(double r) {
  constexpr int rings = 49, segments = 104;
  testing::SurfaceShape s;
  s.vertices.push_back({0, 0, r});
  for (int i = 1; i <= rings; ++i) {
    const double theta = std::numbers::pi * i / (rings + 1);
    for (int j = 0; j < segments; ++j) {
      const double phi = 2 * std::numbers::pi * j / segments;
      s.vertices.push_back({r * std::sin(theta) * std::cos(phi), r * std::sin(theta) * std::sin(phi),
                            r * std::cos(theta)});
    }
  }
  s.vertices.push_back({0, 0, -r});
  const int south = static_cast<int>(s.vertices.size());
  auto at = [&](int i, int j) { return 2 + (i - 1) * segments + (j % segments); };
  for (int j = 0; j < segments; ++j) {
    s.faces.push_back({1, at(1, j + 1), at(1, j)});
    for (int i = 1; i < rings; ++i) {
      s.faces.push_back({at(i, j), at(i, j + 1), at(i + 1, j)});
      s.faces.push_back({at(i, j + 1), at(i + 1, j + 1), at(i + 1, j)});
    }
    s.faces.push_back({south, at(rings, j), at(rings, j + 1)});
  }
  return s;
}

struct Streams {
  std::string body, topology;
};

const Streams& sphere_streams() {
  static const Streams streams = [] {
    const testing::SurfaceShape shape = latitude_sphere(30.0);
    return Streams{pelmo::envelope_sld_bytes("sphere", "sphere.ph", {120.0f, 0, 0, 0}, shape.vertices),
                   testing::topology_bytes(testing::topology_of(shape))};
  }();
  return streams;
}

void read_body_of_5098_vertices(benchmark::State& state) {
  Scene scene;
  clearbodies(scene);
  const StoreRoom room = store_room(scene, 0);
  const Streams& s = sphere_streams();
  std::size_t faces = 0;
  for (auto _ : state) {
    std::istringstream body_in(s.body), topology_in(s.topology);
    BodyStream body;
    TopologyStream topology;
    if (read_body_stream(body_in, room, body) != SurfaceRead::ok ||
        read_topology_stream(topology_in, static_cast<int>(body.vertices.size()), room, topology) !=
            SurfaceRead::ok)
      state.SkipWithError("the sphere does not read");
    faces = topology.facep.size() - 1;
    benchmark::DoNotOptimize(topology);
  }
  state.counters["faces"] = static_cast<double>(faces);
}
BENCHMARK(read_body_of_5098_vertices)->Unit(benchmark::kMillisecond);

// The sphere loaded as body 1 of a bench whose view it fills.
std::unique_ptr<Bench> bench_with_sphere() {
  auto bench = open_bench();
  const std::string folder = "/tmp/modelbench-surface-bench";
  std::filesystem::create_directories(folder);
  std::ofstream(folder + "/sphere.ph", std::ios::binary) << sphere_streams().topology;
  const testing::SurfaceShape shape = latitude_sphere(30.0);
  pelmo::write_envelope_sld(folder + "/sphere.sld", "sphere", folder + "/sphere.ph",
                            {120.0f, 0, 0, 0}, shape.vertices);
  int status = 0;
  loadsld(*bench, folder + "/sphere.sld", status);
  std::filesystem::remove_all(folder);
  bench->scene.iactive = 1;
  setview(bench->scene, bench->graphics, 40.0f);
  return bench;
}

void drawbody_of_the_sphere(benchmark::State& state) {
  auto bench = bench_with_sphere();
  for (auto _ : state) drawbody(*bench, 1);
}
BENCHMARK(drawbody_of_the_sphere)->Unit(benchmark::kMillisecond);

void smoothbody_of_the_sphere(benchmark::State& state) {
  auto bench = bench_with_sphere();
  for (auto _ : state) smoothbody(*bench, 1);
}
BENCHMARK(smoothbody_of_the_sphere)->Unit(benchmark::kMillisecond);

void p62_mates_of_1600_entries_and_redraw(benchmark::State& state) {
  auto bench = open_bench();
  Scene& s = bench->scene;
  // Two bodies of 799 atoms and their centres on a helix: 1600 entries.
  for (int b = 0; b < 2; ++b) {
    const int first = s.lastatom[s.nbody], n = s.nbody + 1;
    for (int k = 1; k <= 799; ++k) {
      float* p = s.atxyz[first + k];
      p[0] = 20.0f + 8.0f * std::cos(0.3f * k) + 10.0f * b;
      p[1] = 8.0f * std::sin(0.3f * k);
      p[2] = 0.05f * k;
    }
    s.lastatom[n] = first + 800;
    s.bodycen[n] = {20.0f + 10.0f * b, 0, 20};
    for (int j = 0; j < 3; ++j) s.atxyz[s.lastatom[n]][j] = s.bodycen[n][static_cast<std::size_t>(j)];
    register_body(*bench, 1, 80.0f);
  }
  s.matemode = symmetry_mates;
  s.nsymbase = 2;
  s.symgroup = "P62 ";
  KeyLoop loop;
  loop_start(*bench, loop);
  for (auto _ : state) {
    s.nbody = 2;
    light_redraw(*bench, loop);
  }
  state.counters["entries"] = s.lastatom[s.nbody];
}
BENCHMARK(p62_mates_of_1600_entries_and_redraw)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return pelmo::benchmarks::run_window_benchmarks(argc, argv, qw::Size{1280, 1024});
}
