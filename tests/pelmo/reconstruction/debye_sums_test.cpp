// The Debye sums of the reconstruction: closed forms for one and two residues, the update after
// random moves against the full sum of the moved model, the pairs it hands on, and the sum
// against an exact Debye sum computed by numpy.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>

#include "reconstruction_bead_models.hpp"
#include "debye_sums.hpp"
#include "residue_penalties.hpp"
#include "numpy_debye.hpp"

namespace pelmo::reconstruction::test {
namespace {

DebyeTables tables_of(const BeadModel& m, double radius) {
  return debyetab(2 * (1.9 + radius) * m.grid.back(), m.grid, m.ff_water, m.ff_residue);
}

// One residue at the origin gives ff²; two at distance d give 2·ff²·(1 + T(i·C)).
TEST(DebyeSums, OneAndTwoResidues) {
  BeadModel m = bead_model({0, 0, 0}, 2, 30, 0.3);
  m.xyz.resize(3);
  m.radius.resize(1);
  m.type.resize(1);
  const DebyeTables t = tables_of(m, 20.0);
  std::vector<double> distances, intensity(30);
  debyehist(m.beads(), t, distances, intensity);
  for (int i = 0; i < 30; ++i) {
    EXPECT_NEAR(intensity[i], m.ff_residue[i] * m.ff_residue[i], 1e-12 * intensity[0]) << i;
  }
  m.xyz = {0, 0, 0, 0, 0, 7.3};
  m.radius = {0, 7.3};
  m.type = {residue_type, residue_type};
  const double largest = debyehist(m.beads(), t, distances, intensity);
  EXPECT_DOUBLE_EQ(largest, 7.3);
  ASSERT_EQ(distances.size(), 1u);
  const int c = t.bin_of(7.3);
  for (int i = 0; i < 30; ++i) {
    const double f2 = m.ff_residue[i] * m.ff_residue[i];
    EXPECT_NEAR(intensity[i], 2 * f2 * (1 + t.sinc.value[i * c]), 1e-12 * intensity[0]) << i;
    // The bin stands for the exact distance to the table's resolution.
    const double x = m.grid[i] * 7.3;
    EXPECT_NEAR(t.sinc.value[i * c], x == 0 ? 1.0 : std::sin(x) / x, 2e-4) << i;
  }
  // Beyond the last bin the distance is capped there; no read passes the table.
  EXPECT_EQ(t.bin_of(1e6), t.max_bin);
  EXPECT_LE(static_cast<long long>(t.max_bin) * 29, sinc_points - 1);
}

// 500 random moves of one or two residues with their changed waters, accepted or rejected:
// the updated intensity equals the full sum of the moved model, and the updated histogram
// state the full one.
TEST(DebyeSums, UpdateEqualsFullAfterRandomMoves) {
  std::vector<double> trace = pelmo::testing::lysozyme_ca();
  centre(trace);
  trace.resize(3 * 60);
  BeadModel m = bead_model(trace, 8, 40, 0.35);
  const int n = m.residues + m.waters;
  const DebyeTables t = tables_of(m, 30.0);
  std::vector<double> distances, intensity(t.knots), trial(t.knots), fresh(t.knots);
  debyehist(m.beads(), t, distances, intensity);
  ChainState chain;
  histpen(m.residues, distances, chain);
  std::mt19937 random(46);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  std::vector<int> moved;
  std::vector<double> new_xyz;
  std::vector<ChangedDistance> changed;
  for (int move = 0; move < 500; ++move) {
    moved.clear();
    new_xyz.clear();
    const int count = move % 3 == 0 ? 2 : 1;
    while (static_cast<int>(moved.size()) < count) {
      const int r = static_cast<int>(u(random) * m.residues);
      if (std::find(moved.begin(), moved.end(), r) != moved.end()) continue;
      moved.push_back(r);
      for (int c = 0; c < 3; ++c) new_xyz.push_back(m.xyz[3 * r + c] + 3.8 * (u(random) - 0.5));
    }
    // Two waters move radially.
    std::vector<double> old_radius = m.radius;
    for (int w = 0; w < 2; ++w) {
      const int j = static_cast<int>(u(random) * m.waters);
      if (std::find(moved.begin(), moved.end(), m.residues + j) != moved.end()) continue;
      const double r = m.radius[m.residues + j] + 2 * (u(random) - 0.5);
      moved.push_back(m.residues + j);
      for (int c = 0; c < 3; ++c) new_xyz.push_back(r * m.directions[j][c]);
      m.radius[m.residues + j] = r;
    }
    debyeupd(m.beads(), t, distances, intensity, moved, new_xyz, changed, trial);
    // Every pair with a moved bead once.
    std::size_t expected_pairs = 0;
    for (std::size_t q = 0; q < moved.size(); ++q) expected_pairs += n - 1 - q;
    ASSERT_EQ(changed.size(), expected_pairs);
    ChainState trial_chain = chain;
    histupd(m.residues, distances, changed, trial_chain);
    if (u(random) < 0.5) {
      m.radius = old_radius;  // rejected: nothing changes
      continue;
    }
    setsel(m.xyz, distances, moved, new_xyz, changed);
    intensity = trial;
    chain = trial_chain;
    std::vector<double> fresh_distances;
    debyehist(m.beads(), t, fresh_distances, fresh);
    for (int i = 0; i < t.knots; ++i) {
      ASSERT_NEAR(intensity[i], fresh[i], 1e-12 * std::abs(fresh[0])) << "move " << move;
    }
    for (std::size_t p = 0; p < distances.size(); ++p) {
      ASSERT_NEAR(distances[p], fresh_distances[p], 1e-12) << p;
    }
    ChainState full;
    histpen(m.residues, fresh_distances, full);
    ASSERT_NEAR(chain.his, full.his, 1e-12 * full.his) << "move " << move;
    ASSERT_NEAR(chain.bnd, full.bnd, 1e-12 * std::max(1.0, full.bnd)) << "move " << move;
    for (int i = 0; i < m.residues; ++i) {
      ASSERT_EQ(chain.shell_count[i], full.shell_count[i]) << i;
      ASSERT_EQ(chain.neighbours.count[i], full.neighbours.count[i]) << i;
    }
  }
}

// Moving a residue and moving it back restores the intensity; two moved partners make one pair.
TEST(DebyeSums, MoveAndBackAndPartnersOnce) {
  std::vector<double> trace = pelmo::testing::lysozyme_ca();
  centre(trace);
  trace.resize(3 * 20);
  BeadModel m = bead_model(trace, 5, 30, 0.3);
  const DebyeTables t = tables_of(m, 30.0);
  std::vector<double> distances, intensity(t.knots), there(t.knots), back(t.knots);
  debyehist(m.beads(), t, distances, intensity);
  const std::vector<double> before = intensity;
  std::vector<ChangedDistance> changed;
  const std::vector<int> moved = {3};
  const std::vector<double> away = {m.xyz[9] + 2, m.xyz[10] - 1, m.xyz[11]};
  const std::vector<double> home = {m.xyz[9], m.xyz[10], m.xyz[11]};
  debyeupd(m.beads(), t, distances, intensity, moved, away, changed, there);
  setsel(m.xyz, distances, moved, away, changed);
  debyeupd(m.beads(), t, distances, there, moved, home, changed, back);
  for (int i = 0; i < t.knots; ++i) EXPECT_NEAR(back[i], before[i], 1e-12 * before[0]);
  const std::vector<int> pair = {1, 2};
  const std::vector<double> both = {0, 0, 1, 0, 0, -1};
  debyeupd(m.beads(), t, distances, intensity, pair, both, changed, there);
  const std::size_t partners = pair_slot(2, 1);
  EXPECT_EQ(std::count_if(changed.begin(), changed.end(),
                          [&](const ChangedDistance& c) { return c.index == partners; }),
            1);
}

// The full sum of a start model (the lysozyme trace with its shell) against the exact Debye sum
// of the same beads, weights and form factors in numpy.
TEST(DebyeSums, FullSumAgainstNumpy) {
  namespace fs = std::filesystem;
  std::vector<double> trace = pelmo::testing::lysozyme_ca();
  centre(trace);
  BeadModel m = bead_model(trace, 10, 50, 0.4);
  const DebyeTables t = tables_of(m, 25.0);
  std::vector<double> distances, intensity(t.knots);
  debyehist(m.beads(), t, distances, intensity);
  const fs::path folder = fs::current_path() / "numpy-debye";
  fs::create_directories(folder);
  {
    std::ofstream out(folder / "beads.txt");
    out.precision(17);
    for (int b = 0; b < m.residues + m.waters; ++b) {
      const double w = m.type[b] == water_type ? m.radius[b] * m.radius[b] : 1.0;
      out << m.xyz[3 * b] << ' ' << m.xyz[3 * b + 1] << ' ' << m.xyz[3 * b + 2] << ' ' << m.type[b]
          << ' ' << w << '\n';
    }
    std::ofstream grid(folder / "grid.txt");
    grid.precision(17);
    for (int k = 0; k < t.knots; ++k) {
      grid << m.grid[k] << ' ' << m.ff_water[k] << ' ' << m.ff_residue[k] << '\n';
    }
  }
  std::string errors;
  const std::vector<double> exact = pelmo::testing::numpy_debye_sum(
      std::string(PELMO_TEST_DATA_DIR) + "/debye_sum.py", folder, errors);
  ASSERT_EQ(static_cast<int>(exact.size()), t.knots) << errors;
  // At s = 0 the sum is the square of the total amplitude, exactly.
  EXPECT_NEAR(intensity[0], exact[0], 1e-9 * exact[0]);
  for (int k = 0; k < t.knots; ++k) {
    EXPECT_NEAR(intensity[k], exact[k], 1e-3 * exact[0]) << "s = " << m.grid[k];
  }
}

}  // namespace
}  // namespace pelmo::reconstruction::test
