// loopfill's scattering: the sin(x)/x line and its end, the contact ramp and chain neighbours,
// and the update after moves of residues and waters equal to the full sums of the moved model.
#include "residue_scattering.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "loopfill.hpp"  // for residue_form_factors
#include "loopfill_test_chains.hpp"
#include "numpy_debye.hpp"

#include "num/bessel.hpp"  // for sinxx
#include "num/packed.hpp"  // for indxij

namespace pelmo::loopfill {
namespace {

constexpr int grid_points = 12;

// Made-up smooth form factors per type and a potential that tells the type pairs apart.
struct Tables {
  std::vector<double> s, form_factors, potential;
  SincLine sinc;
  ScatteringTables view() const { return {grid_points, s, form_factors, potential, &sinc}; }
};
Tables make_tables(double xmax) {
  Tables t;
  for (int k = 0; k < grid_points; ++k) t.s.push_back(0.02 + 0.03 * k);
  for (int type = 0; type <= 20; ++type) {
    for (double s : t.s) t.form_factors.push_back(type == 0 ? 0.05 : (1 + 0.1 * type) * std::exp(-s * s * type));
  }
  for (int u = 1; u <= 20; ++u) {
    for (int v = 1; v <= u; ++v) t.potential.push_back(-1.0 + 0.01 * indxij(u, v));
  }
  t.sinc = sinclin(xmax);
  return t;
}

TEST(ResidueScattering, SincLineAndItsEnd) {
  const SincLine line = sinclin(100.0);
  for (double x : {0.0, 0.37, 5.0, 42.1, 99.9}) EXPECT_NEAR(line(x), sinxx(x), 1e-6) << x;
  // Beyond the table: computed directly, not the last segment's line.
  for (double x : {101.0, 250.0, 1000.0}) EXPECT_EQ(line(x), sinxx(x)) << x;
}

TEST(ResidueScattering, ContactRampAndChainNeighbours) {
  const Tables t = make_tables(50.0);
  const double e = t.potential[indxij(11, 1) - 1];  // LEU–ALA
  struct Case {
    double d, share;
  };
  for (const Case& c : {Case{6.0, 1.0}, Case{7.5, 0.5}, Case{9.0, 0.0}}) {
    // Residues 1 and 3 at d, residue 2 between them at 3 Å from residue 1 (one apart: never).
    const std::vector<double> xyz = {0, 0, 0, 3, 0, 0, c.d, 0, 0};
    ScatteringState state;
    scatpot(3, 3, xyz, std::vector<double>(3, 0.0), std::vector<int>{1, 11, 11}, t.view(), state);
    EXPECT_NEAR(state.energy[2], c.share * e, 1e-12) << c.d;
    EXPECT_EQ(state.energy[1], 0.0);
    EXPECT_NEAR(state.pot, c.share * e / 3, 1e-12);
  }
}

TEST(ResidueScattering, UpdateEqualsFullSumsAfterRandomMoves) {
  // 30 residues on a rough helix and 20 waters on a sphere of 15 Å.
  const int n = 30, waters = 20, total = n + waters;
  std::vector<double> xyz, radius(total, 0.0), directions;
  std::vector<int> types;
  for (int i = 0; i < n; ++i) {
    xyz.insert(xyz.end(), {2.3 * std::cos(1.745 * i), 2.3 * std::sin(1.745 * i), 1.5 * i - 22});
    types.push_back(1 + (7 * i) % 20);
  }
  for (int l = 0; l < waters; ++l) {
    const double z = -1 + (2 * l + 1.0) / waters, phi = 2.4 * l, rho = std::sqrt(1 - z * z);
    directions.insert(directions.end(), {rho * std::cos(phi), rho * std::sin(phi), z});
    radius[n + l] = 15.0;
    for (int c = 0; c < 3; ++c) xyz.push_back(15.0 * directions[3 * l + c]);
    types.push_back(0);
  }
  // The table reaches what the chain spans at the last grid point; the waters pass it.
  const Tables t = make_tables(n * 3.8 * (0.02 + 0.03 * (grid_points - 1)));
  ScatteringState current;
  scatpot(n, total, xyz, radius, types, t.view(), current);
  std::mt19937 random(116);
  std::uniform_int_distribution<int> residue(1, n), water(n + 1, total);
  std::normal_distribution<double> step(0.0, 1.0);
  ChangedPairs changed;
  ScatteringState trial;
  for (int move = 0; move < 500; ++move) {
    // One residue and two waters along their directions (the waters after the residue, as the
    // envelope appends them).
    const int first_water = water(random);
    int second_water = water(random);
    if (second_water == first_water) second_water = first_water == total ? n + 1 : first_water + 1;
    const std::vector<int> moved = {residue(random), first_water, second_water};
    std::vector<double> new_xyz, new_radius = radius;
    for (int c = 0; c < 3; ++c) new_xyz.push_back(xyz[3 * (moved[0] - 1) + c] + step(random));
    for (int q = 1; q < 3; ++q) {
      const int l = moved[q] - n - 1;
      new_radius[moved[q] - 1] = std::max(8.0, radius[moved[q] - 1] + step(random));
      for (int c = 0; c < 3; ++c) new_xyz.push_back(new_radius[moved[q] - 1] * directions[3 * l + c]);
    }
    scatupd(n, total, xyz, new_radius, types, t.view(), current, moved, new_xyz, changed, trial);
    // Accept: positions, radii, the trial sums and the changed pairs become current.
    for (std::size_t q = 0; q < moved.size(); ++q) {
      for (int c = 0; c < 3; ++c) xyz[3 * (moved[q] - 1) + c] = new_xyz[3 * q + c];
    }
    radius = new_radius;
    current.intensity = trial.intensity;
    current.energy = trial.energy;
    for (std::size_t k = 0; k < changed.index.size(); ++k) {
      current.pair_distance[changed.index[k] - 1] = changed.distance[k];
    }
    if (move % 100 != 99) continue;
    ScatteringState full;
    scatpot(n, total, xyz, radius, types, t.view(), full);
    for (int k = 0; k < grid_points; ++k) {
      ASSERT_NEAR(current.intensity[k], full.intensity[k], 1e-10 * full.intensity[k]) << move;
    }
    double pot = 0;
    for (double c : trial.energy) pot += c;
    ASSERT_NEAR(trial.pot, full.pot, 1e-10 * std::abs(full.pot)) << move;
    ASSERT_NEAR(pot / n, full.pot, 1e-10 * std::abs(full.pot)) << move;
    ASSERT_EQ(current.pair_distance, full.pair_distance) << move;
  }
}

// Lysozyme's CA trace with its sequence and 90 waters on a sphere against the exact Debye sum
// of the same beads, weights and form factors in numpy.
TEST(ResidueScattering, FullSumAgainstNumpy) {
  namespace fs = std::filesystem;
  std::vector<double> xyz;
  std::vector<int> types;
  testing::lysozyme_trace(xyz, types);
  const int n = static_cast<int>(types.size()), waters = 90, total = n + waters;
  std::vector<double> radius(n, 0.0);
  for (int l = 0; l < waters; ++l) {
    const double z = -1 + (2 * l + 1.0) / waters, phi = 2.399963 * l, rho = std::sqrt(1 - z * z);
    const double r = 24.0 + 0.05 * l;
    xyz.insert(xyz.end(), {r * rho * std::cos(phi) + 2, r * rho * std::sin(phi) + 15, r * z + 5});
    const double* p = &xyz[3 * (n + l)];
    radius.push_back(std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]));
    types.push_back(0);
  }
  // The program's own form factors: fftable's residue curves on the grid, the water's from the
  // default contrast.
  Tables t = make_tables(n * 3.8 * (0.02 + 0.03 * (grid_points - 1)));
  std::vector<double> phi;
  residue_form_factors(t.s, 0.03, waters, t.form_factors, phi);
  ScatteringState state;
  scatpot(n, total, xyz, radius, types, t.view(), state);
  const fs::path folder = fs::current_path() / "numpy-residue-debye";
  fs::create_directories(folder);
  {
    std::ofstream beads(folder / "beads.txt");
    beads.precision(17);
    for (int b = 0; b < total; ++b) {
      beads << xyz[3 * b] << ' ' << xyz[3 * b + 1] << ' ' << xyz[3 * b + 2] << ' ' << types[b]
            << ' ' << (b < n ? 1.0 : radius[b] * radius[b]) << '\n';
    }
    std::ofstream grid(folder / "grid.txt");
    grid.precision(17);
    for (int k = 0; k < grid_points; ++k) {
      grid << t.s[k];
      for (int type = 0; type <= 20; ++type) grid << ' ' << t.form_factors[type * grid_points + k];
      grid << '\n';
    }
  }
  std::string errors;
  const std::vector<double> exact = pelmo::testing::numpy_debye_sum(
      std::string(PELMO_TEST_DATA_DIR) + "/residue_debye.py", folder, errors);
  ASSERT_EQ(static_cast<int>(exact.size()), grid_points) << errors;
  for (int k = 0; k < grid_points; ++k) {
    EXPECT_NEAR(state.intensity[k], exact[k], 1e-5 * exact[k]) << "s = " << t.s[k];
  }
}

}  // namespace
}  // namespace pelmo::loopfill
