// The contact graph of an icosahedral particle: 60 bodies of 129 CA atoms (one random compact
// subunit off the symmetry axes, centre 60 Å out, and its mates), by the cell search, by its
// first form (cell keys sorted, neighbours found by binary search; kept with the tests) and by
// the comparison of every atom pair.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "../../../tests/libpelmo/sasdata/reference_forms.hpp"
#include "sasdata/body_contacts.hpp"
#include "sasdata/symmetry.hpp"

namespace pelmo {
namespace {

struct Particle {
  std::vector<int> count = std::vector<int>(60, 129);
  std::vector<double> xyz = std::vector<double>(3 * 60 * body_slot_atoms, 0.0);
  Particle() {
    const int atoms = 129;
    std::mt19937 gen(5);
    // A ball of radius 15.6 Å holds 129 residues at the protein's 110 Å³ per residue.
    std::uniform_real_distribution<double> u(-15.6, 15.6);
    std::vector<double> all;
    while (static_cast<int>(all.size()) < 3 * atoms) {
      const double x = u(gen), y = u(gen), z = u(gen);
      if (x * x + y * y + z * z > 15.6 * 15.6) continue;
      all.push_back(26 + x), all.push_back(12 + y), all.push_back(53 + z);
    }
    all.resize(3 * 60 * atoms);
    std::string symbol = "PICO";
    int n = atoms;
    icosym(symbol, n, 60 * atoms, all);
    for (int b = 0; b < 60; ++b)
      for (int i = 0; i < 3 * atoms; ++i) xyz[3 * b * body_slot_atoms + i] = all[3 * b * atoms + i];
  }
};

void BM_ContactGraphCells(benchmark::State& state) {
  const Particle p;
  ContactGraph g;
  for (auto _ : state) {
    contactgraph(60, p.count, p.xyz, contact_distance, g);
    benchmark::DoNotOptimize(g.overlap);
  }
}
BENCHMARK(BM_ContactGraphCells)->Unit(benchmark::kMillisecond);

void BM_ContactGraphSortedCells(benchmark::State& state) {
  const Particle p;
  ContactGraph g;
  for (auto _ : state) {
    reference::contactgraph_sorted_cells(60, p.count, p.xyz, contact_distance, g);
    benchmark::DoNotOptimize(g.overlap);
  }
}
BENCHMARK(BM_ContactGraphSortedCells)->Unit(benchmark::kMillisecond);

void BM_ContactGraphEveryPair(benchmark::State& state) {
  const Particle p;
  ContactGraph g;
  for (auto _ : state) {
    detail::contactgraph_exhaustive(60, p.count, p.xyz, contact_distance, g);
    benchmark::DoNotOptimize(g.overlap);
  }
}
BENCHMARK(BM_ContactGraphEveryPair)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pelmo
