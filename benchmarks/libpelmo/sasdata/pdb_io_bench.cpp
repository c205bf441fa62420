// Speed of the PDB reader on a generated model of 100 000 atoms (goal: a million atoms per
// second), with coordinates only and with every field.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "sasdata/pdb_io.hpp"
#include "sys/units.hpp"

namespace {

constexpr int atom_count = 100000;
const char* const file_name = "loapdb_bench.pdb";

void write_model() {
  std::ofstream out(file_name);
  const char* names[] = {" N  ", " CA ", " C  ", " O  ", " CB "};
  char line[100];
  for (int i = 0; i < atom_count; ++i) {
    std::snprintf(line, sizeof line, "ATOM  %5d %4s ALA A%4d    %8.3f%8.3f%8.3f%6.2f%6.2f",
                  i % 100000, names[i % 5], i / 5 % 10000, 0.001 * (i % 70000) - 30,
                  0.002 * (i % 9000) - 9, 0.0017 * (i % 30011) - 25, 1.0, 20.0 + i % 50);
    out << line << "           C\n";
  }
}

void read_model(benchmark::State& state, pelmo::PdbFields fields) {
  write_model();
  pelmo::AtomList atoms;
  for (auto _ : state) {
    pelmo::OpenSpec spec;
    spec.status = pelmo::FileStatus::existing;
    pelmo::open_unit(51, file_name, spec);
    pelmo::loapdb("READ", 51, -1, "", fields, atoms);
    pelmo::close_unit(51);
    benchmark::DoNotOptimize(atoms.xyz.data());
  }
  state.SetItemsProcessed(state.iterations() * atom_count);
  std::remove(file_name);
}

void BM_LoaPdbCoordinates(benchmark::State& state) { read_model(state, pelmo::PdbFields{}); }
BENCHMARK(BM_LoaPdbCoordinates)->Unit(benchmark::kMillisecond);

void BM_LoaPdbAllFields(benchmark::State& state) {
  pelmo::PdbFields fields;
  fields.centre = fields.labels = fields.occupancy = fields.b_factor = true;
  read_model(state, fields);
}
BENCHMARK(BM_LoaPdbAllFields)->Unit(benchmark::kMillisecond);

}  // namespace
