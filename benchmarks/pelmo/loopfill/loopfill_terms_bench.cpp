// The costliest terms of one loopfill trial on a model of the known-answer size (lysozyme's 129
// CA positions plus 10 loop residues, 90 waters, 50 knots): the scattering update of one moved
// residue and two waters, and the full overlap penalties.
#include <benchmark/benchmark.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "chain_geometry.hpp"
#include "residue_scattering.hpp"
#include "residue_table.hpp"

namespace {

using namespace pelmo::loopfill;

constexpr int knots = 50, waters = 90;

// Residues come first in xyz, radius and types, followed by the waters up to total, with three
// coordinates per entry in xyz. The tables carry a pointer to sinc, so they must not outlive the
// model.
struct Model {
  int n = 0, total = 0;
  std::vector<double> xyz, radius, s, form_factors, potential, cb;
  std::vector<int> types;
  SincLine sinc;
  ScatteringState state;
  ScatteringTables tables() const { return {knots, s, form_factors, potential, &sinc}; }
};

Model make_model() {
  Model m;
  std::ifstream pdb(std::string(PELMO_SOURCE_DIR) + "/examples/lysozyme.pdb");
  for (std::string line; std::getline(pdb, line);) {
    if (line.rfind("ATOM", 0) != 0 || line.substr(12, 4) != " CA ") continue;
    // PDB coordinates stand in fixed columns of eight characters, at offsets 30, 38 and 46.
    for (int c = 0; c < 3; ++c) m.xyz.push_back(std::stod(line.substr(30 + 8 * c, 8)));
    // Types cycle through 1 to 20 in chain order instead of following the residue names: the 20th
    // residue gets 20 and the 21st gets 1 again.
    m.types.push_back(1 + static_cast<int>(m.types.size()) % 20);
  }
  // Ten more residues trailing off the last one, as a loop being built would stand.
  for (int i = 1; i <= 10; ++i) {
    // Taken anew for each residue, so every one continues from the one before. The step of 2.2
    // along each axis is 2.2 · √3 = 3.81 long. At least one CA must have been read.
    const std::size_t last = m.xyz.size() - 3;
    m.xyz.insert(m.xyz.end(), {m.xyz[last] + 2.2, m.xyz[last + 1] + 2.2, m.xyz[last + 2] + 2.2});
    m.types.push_back(11);
  }
  m.n = static_cast<int>(m.types.size());
  m.radius.assign(m.n, 0.0);
  for (int l = 0; l < waters; ++l) {
    // A spiral spreads the waters over a sphere of radius 30. The half-step offset keeps z between
    // -0.989 and 0.989, so the square root never sees a negative value.
    const double z = -1 + (2 * l + 1.0) / waters, phi = 2.399963 * l, rho = std::sqrt(1 - z * z);
    m.xyz.insert(m.xyz.end(), {30 * rho * std::cos(phi), 30 * rho * std::sin(phi), 30 * z});
    m.radius.push_back(30.0);
    m.types.push_back(0);
  }
  m.total = m.n + waters;
  for (int k = 0; k < knots; ++k) m.s.push_back(0.005 + 0.006 * k);
  // One row of knots values per type, with row 0 for the waters, whose type is 0.
  for (int t = 0; t <= 20; ++t) {
    for (double s : m.s) m.form_factors.push_back(t == 0 ? 0.05 : std::exp(-s * s * t));
  }
  m.potential.assign(210, -0.3);
  // The table must reach the largest product of distance and s: for 139 residues, a stretched
  // chain of 528.2 times 0.299, about 158.
  m.sinc = sinclin(m.n * 3.8 * m.s.back());
  // Needs everything filled in above. The resulting state is what scatupd starts from, and its
  // pair distances serve ovlpen.
  scatpot(m.n, m.total, m.xyz, m.radius, m.types, m.tables(), m.state);
  m.cb.assign(3 * m.n, 0.0);
  return m;
}

void BM_ScatteringUpdate(benchmark::State& bench) {
  const Model m = make_model();
  // Numbers count from 1, hence the - 1 at each lookup. With n = 139 these are residue 134 and
  // waters 142 and 179.
  const std::vector<int> moved = {m.n - 5, m.n + 3, m.n + 40};
  std::vector<double> new_xyz;
  for (int q = 0; q < 3; ++q) {
    for (int c = 0; c < 3; ++c) new_xyz.push_back(m.xyz[3 * (moved[q] - 1) + c] * 1.01);
  }
  std::vector<double> radius = m.radius;
  // The two waters moved outward by 1 %, so their radii must grow by the same factor, from 30 to
  // 30.3.
  radius[moved[1] - 1] *= 1.01;
  radius[moved[2] - 1] *= 1.01;
  ChangedPairs changed;
  ScatteringState trial;
  for (auto _ : bench) {
    scatupd(m.n, m.total, m.xyz, radius, m.types, m.tables(), m.state, moved, new_xyz, changed,
            trial);
    benchmark::DoNotOptimize(trial.intensity.data());
  }
}
BENCHMARK(BM_ScatteringUpdate)->Unit(benchmark::kMicrosecond);

void BM_CentroidsAndOverlaps(benchmark::State& bench) {
  Model m = make_model();
  for (auto _ : bench) {
    // Must run before ovlpen, which reads the centroids written here. The pair distances from
    // make_model still hold because xyz does not change.
    cbpos(m.n, m.xyz, m.types, m.cb);
    const Overlaps o = ovlpen(m.n, m.xyz, m.cb, m.types, m.state.pair_distance, true);
    benchmark::DoNotOptimize(o);
  }
}
BENCHMARK(BM_CentroidsAndOverlaps)->Unit(benchmark::kMicrosecond);

}  // namespace
