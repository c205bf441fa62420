// Growth of one 500-point segment, random coil and native-like (goal: 5 ms each), with the
// candidates tried per point; one model of the two-domain lysozyme construct (residues 1-40
// and 60-129 rigid) without its curve; and one whole structure of it as the run makes it
// (model, file, curve at order 15, 51 points, s max 0.5), and the same without the curve.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "../../../tests/pelmo/chainpool/lysozyme_construct.hpp"
#include "chain_growth.hpp"
#include "model_building.hpp"
#include "model_output.hpp"
#include "sasdata/model_scattering.hpp"
#include "num/random.hpp"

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
  pelmo::testing::write_lysozyme_construct("bench_lysozyme.seq", "bench_first.pdb",
                                           "bench_second.pdb");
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

// The construct read from its files, which are removed again.
struct LysozymeConstruct {
  ChainResidues residues;
  std::vector<RigidDomain> domains;
};
LysozymeConstruct read_lysozyme_construct() {
  write_lysozyme_construct();
  LysozymeConstruct construct;
  construct.residues = read_sequence("bench_lysozyme.seq");
  construct.domains.push_back(read_domain("bench_first.pdb", 1, 0, construct.residues));
  construct.domains.push_back(
      read_domain("bench_second.pdb", 2, construct.domains[0].end, construct.residues));
  for (const char* name : {"bench_lysozyme.seq", "bench_first.pdb", "bench_second.pdb"}) std::remove(name);
  return construct;
}

// The curve of the model file at the run's defaults.
void model_curve(const std::string& name, std::vector<double>& s, std::vector<double>& intensity) {
  double rg = 0.0, max_size = 0.0;
  int n = 51, order = 15;
  modelscat(name, 0.5, rg, max_size, s, intensity, n, order, ModelScatteringForm::chain_pool);
  benchmark::DoNotOptimize(rg);
}

// One structure: the seed restarts the generator, the model is built, written and (with
// range(1) = 1) its curve computed, as the run does for each structure; without the curve the
// figure is the run's own share of a structure.
void whole_lysozyme_structure(benchmark::State& state) {
  LysozymeConstruct construct = read_lysozyme_construct();
  ModelBuilder builder(static_cast<ChainType>(state.range(0)));
  const bool with_curve = state.range(1) == 1;
  std::vector<DomainPlacement> placements;
  std::vector<double> s, intensity;
  std::int32_t generator = 134530250;
  int structure = 0;
  for (auto _ : state) {
    start_random_sequence(generator, generator);
    builder.build(construct.residues, construct.domains, placements, generator, ++structure);
    write_model_file("bench_model.pdb",
                     model_records(construct.residues, construct.domains, placements));
    if (with_curve) model_curve("bench_model.pdb", s, intensity);
  }
  std::remove("bench_model.pdb");
}
BENCHMARK(whole_lysozyme_structure)
    ->ArgNames({"native", "curve"})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Unit(benchmark::kMillisecond);

// The records and the file of one model, the writing part of a structure.
void write_lysozyme_model(benchmark::State& state) {
  LysozymeConstruct construct = read_lysozyme_construct();
  ModelBuilder builder(ChainType::random_coil);
  std::vector<DomainPlacement> placements;
  std::int32_t generator = -134530250;
  builder.build(construct.residues, construct.domains, placements, generator, 1);
  for (auto _ : state) {
    write_model_file("bench_model.pdb",
                     model_records(construct.residues, construct.domains, placements));
  }
  std::remove("bench_model.pdb");
}
BENCHMARK(write_lysozyme_model)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pelmo::chainpool
