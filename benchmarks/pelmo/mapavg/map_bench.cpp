// The averaging of ten bead models of about 2000 beads each (a map of about 20 000 atoms):
// the occupancy of the lattice knots, the largest connected part, and the core search of the
// filter on the map; the neighbour lists on the cell grid beside the every-pair search.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>
#include <vector>

#include "bead_lattice.hpp"
#include "map_average.hpp"
#include "map_filter.hpp"
#include "neighbour_table.hpp"
#include "sasdata/dummy_atom_contacts.hpp"  // for nbrcount

namespace {

using namespace pelmo::mapavg;

// Ten copies of the beads of radius 1.5 Å packed in an ellipsoid of semi-axes 32, 21 and
// 16 Å (about 2400 beads), each with a tenth of the beads dropped and the others jittered by
// 0.3 of the radius: already superimposed models, as the averaging receives them.
struct Models {
  std::vector<double> atoms;
  std::vector<double> knots;
  double r = 0;
  double volume = 0;
};

const Models& models() {
  static const Models m = [] {
    Models result;
    std::mt19937 random(7);
    std::normal_distribution<double> jitter(0, 0.3 * 1.5 / std::sqrt(3.0));
    std::uniform_real_distribution<double> uniform(0, 1);
    double half = 40;
    int n = 0, status = 0;
    std::vector<double> beads;
    damprlpd(half, 1.5, n, 100000, beads, {-34, 34, -23, 23, -18, 18}, status);
    int inside = 0;
    for (int copy = 0; copy < 10; ++copy) {
      for (int i = 0; i < n; ++i) {
        const double x = beads[3 * i], y = beads[3 * i + 1], z = beads[3 * i + 2];
        if (x * x / 1024 + y * y / 441 + z * z / 256 > 1) continue;
        if (copy == 0) ++inside;
        if (uniform(random) < 0.1) continue;
        result.atoms.insert(result.atoms.end(), {x + jitter(random), y + jitter(random), z + jitter(random)});
      }
    }
    result.volume = inside * bead_excluded_volume(1.5);
    Box box = box_of(result.atoms);
    result.r = packing_radius((box.xmax - box.xmin) * (box.ymax - box.ymin) * (box.zmax - box.zmin), 5000);
    const double r = result.r;
    box = {box.xmin - r, box.xmax + r, box.ymin - r, box.ymax + r, box.zmin - r, box.zmax + r};
    double lattice_half = std::max({std::abs(box.xmin), std::abs(box.xmax), std::abs(box.ymin),
                                    std::abs(box.ymax), std::abs(box.zmin), std::abs(box.zmax)}) + r;
    damprlpd(lattice_half, r, n, 150000, result.knots, box, status);
    return result;
  }();
  return m;
}

void BM_occupancy_20000_atoms(benchmark::State& state) {
  const Models& m = models();
  for (auto _ : state) benchmark::DoNotOptimize(occupancy_of(m.atoms, m.knots, m.r));
  state.counters["atoms"] = static_cast<double>(m.atoms.size() / 3);
  state.counters["knots"] = static_cast<double>(m.knots.size() / 3);
}
BENCHMARK(BM_occupancy_20000_atoms)->Unit(benchmark::kMillisecond);

void BM_largest_component(benchmark::State& state) {
  const Models& m = models();
  const Occupancy occupancy = occupancy_of(m.atoms, m.knots, m.r);
  for (auto _ : state) {
    std::vector<double> values = occupancy.occupancy;
    keep_largest_component(m.knots, m.r, values);
    benchmark::DoNotOptimize(values);
  }
}
BENCHMARK(BM_largest_component)->Unit(benchmark::kMillisecond);

// The map's beads, most occupied first, as modelavg writes them.
std::vector<Bead> map_beads() {
  const Models& m = models();
  const Occupancy occupancy = occupancy_of(m.atoms, m.knots, m.r);
  std::vector<std::size_t> order(occupancy.occupancy.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return occupancy.occupancy[a] > occupancy.occupancy[b];
  });
  std::vector<Bead> beads;
  for (std::size_t k : order) {
    if (occupancy.occupancy[k] == 0) break;
    Bead b;
    b.xyz = {m.knots[3 * k], m.knots[3 * k + 1], m.knots[3 * k + 2]};
    b.occupancy = occupancy.occupancy[k];
    b.phase = 2;
    b.flag_count = 2;
    b.flags = {0, 1, 0, 0, 0};
    beads.push_back(b);
  }
  return beads;
}

void BM_core_search(benchmark::State& state) {
  const std::vector<Bead> beads = map_beads();
  const double r = models().r;
  const pelmo::NeighbourTable all = bead_neighbours(beads, 2.53 * r);
  const int smallest = *std::min_element(all.count.begin(), all.count.end());
  for (auto _ : state)
    benchmark::DoNotOptimize(select_core(beads, r, models().volume, smallest + 2, smallest));
  state.counters["beads"] = static_cast<double>(beads.size());
}
BENCHMARK(BM_core_search)->Unit(benchmark::kMillisecond);

void BM_neighbours_cell_grid(benchmark::State& state) {
  const Models& m = models();
  for (auto _ : state)
    benchmark::DoNotOptimize(neighbour_table(m.knots, m.knots.size() / 3, 2.53 * m.r));
}
BENCHMARK(BM_neighbours_cell_grid)->Unit(benchmark::kMillisecond);

void BM_neighbours_every_pair(benchmark::State& state) {
  const Models& m = models();
  for (auto _ : state) {
    pelmo::NeighbourTable table;
    pelmo::nbrcount(static_cast<int>(m.knots.size() / 3), m.knots, 2.53 * m.r, table);
    benchmark::DoNotOptimize(table);
  }
}
BENCHMARK(BM_neighbours_every_pair)->Unit(benchmark::kMillisecond);

}  // namespace
