// Speed of the PDB reader against gemmi's (Debian's gemmi-dev, header-only) on one file of
// 99 980 atoms: 20 copies of a generated protein of 4 999 atoms with distinct chains A..T and
// serials. loapdb reads coordinates only and every field; before timing, the atom counts and
// every coordinate of the two readers are checked equal. The ratio of the times is the figure
// (the machine is shared: only readings of one run compare).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "bench_folder.hpp"
#include "sasdata/pdb_io.hpp"
#include "sys/units.hpp"

#if __has_include(<gemmi/pdb.hpp>)
#include <gemmi/pdb.hpp>
#define PELMO_HAVE_GEMMI 1
#endif

namespace {

constexpr int chain_count = 20;
constexpr int atoms_per_chain = 4999;
constexpr int atom_count = chain_count * atoms_per_chain;
// Writes the model once per run of the program, in a folder of its own removed at the end.
const std::string& model_file() {
  static const pelmo::benchmarks::BenchFolder folder("pelmo-pdb-io-bench");
  static const std::string name = [] {
    const std::string file_name = folder.file("loapdb_bench.pdb").string();
    std::ofstream out(file_name);
    const char* names[] = {" N  ", " CA ", " C  ", " O  ", " CB ", " CG ", " OD1"};
    const char* residues[] = {"ALA", "ASP", "LEU", "SER", "GLY", "LYS", "VAL"};
    const char elements[] = {'N', 'C', 'C', 'O', 'C', 'C', 'O'};
    char line[100];
    int serial = 0;
    for (int chain = 0; chain < chain_count; ++chain) {
      for (int i = 0; i < atoms_per_chain; ++i) {
        const int k = i % 7, residue = i / 7 + 1;
        std::snprintf(line, sizeof line, "ATOM  %5d %4s %3s %c%4d    %8.3f%8.3f%8.3f%6.2f%6.2f",
                      ++serial, names[k], residues[residue % 7], 'A' + chain, residue,
                      0.013 * (i % 7001) - 45 + 3.5 * chain, 0.0021 * (i % 9001) - 9,
                      0.0017 * ((i + 97 * chain) % 30011) - 25, 1.0, 20.0 + i % 50);
        out << line << "           " << elements[k] << "\n";
      }
      out << "TER\n";
    }
    out << "END\n";
    return file_name;
  }();
  return name;
}

pelmo::AtomList read_with_loapdb(const pelmo::PdbFields& fields) {
  pelmo::AtomList atoms;
  pelmo::OpenSpec spec;
  spec.status = pelmo::FileStatus::existing;
  pelmo::open_unit(51, model_file(), spec);
  pelmo::loapdb("READ", 51, -1, "", fields, atoms);
  pelmo::close_unit(51);
  return atoms;
}

pelmo::PdbFields all_fields() {
  pelmo::PdbFields fields;
  fields.centre = fields.labels = fields.occupancy = fields.b_factor = true;
  return fields;
}

void read_model(benchmark::State& state, const pelmo::PdbFields& fields) {
  model_file();
  for (auto _ : state) {
    pelmo::AtomList atoms = read_with_loapdb(fields);
    benchmark::DoNotOptimize(atoms.xyz.data());
  }
  state.SetItemsProcessed(state.iterations() * atom_count);
}

void BM_LoaPdbCoordinates(benchmark::State& state) { read_model(state, pelmo::PdbFields{}); }
BENCHMARK(BM_LoaPdbCoordinates)->Unit(benchmark::kMillisecond);

void BM_LoaPdbAllFields(benchmark::State& state) { read_model(state, all_fields()); }
BENCHMARK(BM_LoaPdbAllFields)->Unit(benchmark::kMillisecond);

#ifdef PELMO_HAVE_GEMMI
// The same atoms from both readers, in the same order, with the same coordinates.
bool readers_agree() {
  const pelmo::AtomList ours = read_with_loapdb(all_fields());
  const gemmi::Structure structure = gemmi::read_pdb_file(model_file());
  std::size_t k = 0;
  for (const gemmi::Chain& chain : structure.models.at(0).chains) {
    for (const gemmi::Residue& residue : chain.residues) {
      for (const gemmi::Atom& atom : residue.atoms) {
        if (k + 1 > static_cast<std::size_t>(ours.count)) return false;
        if (ours.xyz[3 * k] != atom.pos.x || ours.xyz[3 * k + 1] != atom.pos.y ||
            ours.xyz[3 * k + 2] != atom.pos.z) {
          return false;
        }
        ++k;
      }
    }
  }
  return k == static_cast<std::size_t>(ours.count) && ours.count == atom_count;
}

void BM_GemmiReadPdb(benchmark::State& state) {
  if (!readers_agree()) {
    state.SkipWithError("loapdb and gemmi read different atoms");
    return;
  }
  for (auto _ : state) {
    gemmi::Structure structure = gemmi::read_pdb_file(model_file());
    benchmark::DoNotOptimize(structure.models.data());
  }
  state.SetItemsProcessed(state.iterations() * atom_count);
}
BENCHMARK(BM_GemmiReadPdb)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
