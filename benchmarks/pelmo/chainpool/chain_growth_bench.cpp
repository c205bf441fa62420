// Growth of one 500-point segment, random coil and native-like (goal: 5 ms each), with the
// candidates tried per point; and one model of the two-domain lysozyme construct (residues
// 1-40 and 60-129 rigid) without its curve.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "chain_growth.hpp"
#include "model_building.hpp"
#include "sasdata/residues.hpp"

namespace pelmo::chainpool {
namespace {

void grow_segment(benchmark::State& state) {
  constexpr int n = 500;
  ChainGrowth growth(static_cast<ChainType>(state.range(0)));
  std::vector<double> points(3 * n);
  std::int32_t seed = -271828;
  for (auto _ : state) {
    growth.s_dumloop1(n, points, seed);
    benchmark::DoNotOptimize(points.data());
  }
  state.counters["attempts_per_point"] =
      static_cast<double>(growth.attempts()) / (static_cast<double>(state.iterations()) * (n - 2));
}
BENCHMARK(grow_segment)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Writes lysozyme's sequence and domain files into the working folder.
void write_lysozyme_construct() {
  std::ifstream pdb(std::string(PELMO_SOURCE_DIR) + "/examples/lysozyme.pdb");
  std::ofstream first("bench_first.pdb"), second("bench_second.pdb");
  std::string line, sequence;
  while (std::getline(pdb, line)) {
    if (line.rfind("ATOM", 0) != 0) continue;
    const int residue = std::stoi(line.substr(22, 4));
    if (line.substr(13, 2) == "CA") {
      for (int c = 0; c < 20; ++c) {
        if (residue_names[c] == line.substr(17, 3)) sequence += residue_letters[c];
      }
    }
    (residue <= 40 ? first : second) << (residue <= 40 || residue >= 60 ? line + "\n" : "");
  }
  std::ofstream("bench_lysozyme.seq") << sequence << "\n";
}

void build_lysozyme_model(benchmark::State& state) {
  write_lysozyme_construct();
  ChainResidues residues = read_sequence("bench_lysozyme.seq");
  std::vector<RigidDomain> domains;
  domains.push_back(read_domain("bench_first.pdb", 1, 0, residues));
  domains.push_back(read_domain("bench_second.pdb", 2, domains[0].end, residues));
  for (const char* name : {"bench_lysozyme.seq", "bench_first.pdb", "bench_second.pdb"}) std::remove(name);
  ModelBuilder builder(static_cast<ChainType>(state.range(0)));
  std::vector<DomainPlacement> placements;
  std::int32_t seed = -314159;
  int structure = 0;
  for (auto _ : state) {
    builder.build(residues, domains, placements, seed, ++structure);
    benchmark::DoNotOptimize(residues.xyz.data());
  }
}
BENCHMARK(build_lysozyme_model)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pelmo::chainpool
