// The Debye sums of the dummy-residue model: I(0) is the squared weighted amplitude sum, the
// binned sum stays within 0.5 % of the exact Debye sum, the update after a move equals the
// full sum of the moved model (and the same on 8 threads), and the chain penalties updated
// from the changed pairs equal those computed afresh.
#include "residue_scattering.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "chain_penalties.hpp"

namespace pelmo::beadchain {
namespace {

// Sets the range of the sinc tables: 2 · (5 + 20) = 50 Å times the largest s, so an argument of 25
// at s = 0.5.
constexpr double search_radius = 20.0;

// The curves stay beside the tables built from them, so that exact_debye can sum without the
// binned distances.
struct Model {
  ResiduePoints points;
  DebyeTables tables;
  std::vector<double> s, water_ff, residue_ff;
};

// Residues in a sphere of the radius and waters at random directions and radii (a few at 0).
Model random_model(int residues, int waters, double radius, int knots, unsigned seed) {
  // Residues take the first indices and waters follow, an order random_move and the penalty tests
  // rely on. At least two knots and one water are needed, since both counts end up in divisors.
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  Model m;
  for (int i = 0; i < residues + waters; ++i) {
    std::array<double, 3> x;
    // Points of the cube outside the unit ball are drawn again, which leaves the residues uniform
    // in the ball.
    do {
      x = {u(random), u(random), u(random)};
    } while (x[0] * x[0] + x[1] * x[1] + x[2] * x[2] > 1);
    const bool water = i >= residues;
    // A water off the origin lies from radius to radius + 5. With 60 residues and 40 waters,
    // indices 63, 70, ... 98 sit at the origin.
    const double scale = water ? (i % 7 == 0 ? 0.0 : radius + 5.0 * (1 + u(random)) / 2) : radius;
    if (water) {
      const double n = std::sqrt(x[0] * x[0] + x[1] * x[1] + x[2] * x[2]);
      // With the direction at unit length, scale becomes the water's polar radius.
      for (double& c : x) c /= n;
    }
    for (double& c : x) c *= scale;
    m.points.xyz.push_back(x);
    m.points.radius.push_back(std::sqrt(x[0] * x[0] + x[1] * x[1] + x[2] * x[2]));
    m.points.type.push_back(water ? water_type : residue_type);
  }
  for (int k = 0; k < knots; ++k) {
    m.s.push_back(0.5 * k / (knots - 1));
    m.residue_ff.push_back(12.785 * std::exp(-m.s.back() * m.s.back()));
    // Only the part of the amplitude that all waters share: the sums multiply it by the squared
    // polar radius of each water. With 40 waters it is 1.131 / 40 = 0.0283, so a water at 20 Å
    // weighs 11.3.
    m.water_ff.push_back(12 * M_PI * 0.03 / waters);
  }
  m.tables = sinctab(2 * (5.0 + search_radius) * m.s.back(), knots, m.s, m.water_ff, m.residue_ff);
  return m;
}

// Runs over ordered pairs, so each distinct pair counts twice and each point once with itself. The
// x == 0 branch covers these self terms, s = 0 and waters that coincide at the origin.
double exact_debye(const Model& m, int k) {
  double sum = 0;
  const ResiduePoints& p = m.points;
  auto amplitude = [&](int i) {
    const double w = p.type[i] == water_type ? p.radius[i] * p.radius[i] : 1.0;
    return w * (p.type[i] == water_type ? m.water_ff[k] : m.residue_ff[k]);
  };
  for (int i = 0; i < p.count(); ++i) {
    for (int j = 0; j < p.count(); ++j) {
      const double dx = p.xyz[i][0] - p.xyz[j][0], dy = p.xyz[i][1] - p.xyz[j][1],
                   dz = p.xyz[i][2] - p.xyz[j][2];
      const double x = m.s[k] * std::sqrt(dx * dx + dy * dy + dz * dz);
      sum += amplitude(i) * amplitude(j) * (x == 0 ? 1.0 : std::sin(x) / x);
    }
  }
  return sum;
}

TEST(Drmint, ForwardValueAndExactDebyeSum) {
  Model m = random_model(60, 40, 15.0, 14, 3);
  PairBins bins;
  // The fill of -1 lets the last loop of the test prove that drmint writes zeros beyond the used
  // knots.
  std::vector<double> intensity(max_knots, -1.0);
  drmint(m.points, m.tables, bins, intensity);
  double amplitude = 0;
  for (int i = 0; i < m.points.count(); ++i) {
    const bool water = m.points.type[i] == water_type;
    amplitude += water ? m.points.radius[i] * m.points.radius[i] * m.water_ff[0] : m.residue_ff[0];
  }
  // At s = 0 every sin(x)/x is 1 and the double sum factorises, so binning the distances costs
  // nothing and the tolerance can be tight.
  EXPECT_NEAR(intensity[0], amplitude * amplitude, 1e-12 * amplitude * amplitude);
  for (int k = 0; k < m.tables.knots; ++k) {
    EXPECT_NEAR(intensity[k], exact_debye(m, k), 5e-3 * exact_debye(m, k)) << "knot " << k;
  }
  for (int k = m.tables.knots; k < max_knots; ++k) EXPECT_EQ(intensity[k], 0.0);
}

// A move: residues (one pair of them both moved) and waters with new radii, one to zero.
struct Move {
  // Entry q of xyz is the new position of point moved[q].
  std::vector<int> moved;
  std::vector<std::array<double, 3>> xyz;
};

Move random_move(const Model& m, int residues, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  Move move;
  for (int i : {3, 4, 17}) {
    move.moved.push_back(i);
    const auto& x = m.points.xyz[i];
    // Each coordinate shifts by up to 3.8 Å, so a residue travels at most 6.6 Å.
    move.xyz.push_back({x[0] + 3.8 * u(random), x[1] + 3.8 * u(random), x[2] + 3.8 * u(random)});
  }
  for (int w : {residues + 1, residues + 5, residues + 9}) {
    move.moved.push_back(w);
    const auto& x = m.points.xyz[w];
    const double r = m.points.radius[w];
    // Waters move only along their own direction, here 2 Å outwards. The floor on r avoids 0 / 0
    // for a water at the origin, which stays there: with 40 residues that is water 49.
    const double factor = w == residues + 5 ? 0.0 : (r + 2.0) / std::max(r, 1e-9);
    move.xyz.push_back({x[0] * factor, x[1] * factor, x[2] * factor});
  }
  return move;
}

// The polar radii of the moved waters set to their trial radii, as the annealing does.
void set_trial_radii(ResiduePoints& p, const Move& move) {
  // Only radii change here; the coordinates stay old until drmput, because drmupdate takes the new
  // ones separately.
  for (std::size_t q = 0; q < move.moved.size(); ++q) {
    const auto& x = move.xyz[q];
    if (p.type[move.moved[q]] == water_type) {
      p.radius[move.moved[q]] = std::sqrt(x[0] * x[0] + x[1] * x[1] + x[2] * x[2]);
    }
  }
}

TEST(Drmupdate, EqualsTheFullSumOfTheMovedModelOnOneAndEightThreads) {
  constexpr int residues = 50;
  Model m = random_model(residues, 30, 14.0, 20, 5);
  PairBins bins;
  std::vector<double> intensity(max_knots);
  drmint(m.points, m.tables, bins, intensity);
  for (unsigned seed : {1u, 2u, 3u}) {
    const Move move = random_move(m, residues, seed);
    ResiduePoints trial_points = m.points;
    set_trial_radii(trial_points, move);
    std::vector<ChangedPair> changed;
    std::vector<double> one(max_knots), eight(max_knots);
    set_update_threads(1);
    drmupdate(trial_points, m.tables, bins, intensity, move.moved, move.xyz, changed, one);
    set_update_threads(8);
    set_update_parallel_floor(0);  // this small model would otherwise run on one thread
    drmupdate(trial_points, m.tables, bins, intensity, move.moved, move.xyz, changed, eight);
    // The floor and thread count outlast the calls, so both are put back for the code that
    // follows.
    set_update_parallel_floor(16384);
    set_update_threads(1);
    // The moved model from scratch with the same bins.
    ResiduePoints moved = trial_points;
    // Committing to a copy leaves bins at the unmoved model, from which the next seed starts
    // again.
    PairBins committed = bins;
    drmput(moved, committed, move.moved, move.xyz, changed);
    PairBins fresh;
    std::vector<double> full(max_knots);
    drmint(moved, m.tables, fresh, full);
    EXPECT_EQ(committed, fresh) << "seed " << seed;
    // Each pair with a moved point once: 6 moved points, 15 pairs among them.
    const int n = m.points.count();
    // For 80 points this is 6 · 79 − 15 = 459. The same vector went through two updates, so the
    // second must replace the list, not append to it.
    EXPECT_EQ(changed.size(), static_cast<std::size_t>(6 * (n - 1) - 15));
    for (int k = 0; k < m.tables.knots; ++k) {
      EXPECT_NEAR(one[k], full[k], 1e-12 * std::fabs(full[k])) << "knot " << k;
      // Looser than the check above, since threads may add the terms in another order and round
      // differently.
      EXPECT_NEAR(eight[k], one[k], 1e-10 * std::fabs(one[k])) << "knot " << k;
    }
  }
}

// Only the first count entries are valid, and their order may differ between an update and a full
// pass.
std::vector<int> sorted_list(const ChainState& s, int i) {
  std::vector<int> list(s.neighbours.list[i].begin(),
                        s.neighbours.list[i].begin() + s.neighbours.count[i]);
  std::sort(list.begin(), list.end());
  return list;
}

TEST(Drmchainpenupd, EqualsTheFullPenaltiesAfterRandomMoves) {
  constexpr int residues = 40;
  Model m = random_model(residues, 10, 8.0, 10, 9);
  PairBins bins;
  std::vector<double> intensity(max_knots);
  drmint(m.points, m.tables, bins, intensity);
  ChainState accepted;
  drmchainpen(residues, bins, m.tables, accepted);
  for (unsigned seed = 1; seed <= 5; ++seed) {
    const Move move = random_move(m, residues, seed);
    std::vector<ChangedPair> changed;
    std::vector<double> trial_intensity(max_knots);
    ResiduePoints trial_points = m.points;
    set_trial_radii(trial_points, move);
    drmupdate(trial_points, m.tables, bins, intensity, move.moved, move.xyz, changed,
              trial_intensity);
    ChainState trial = accepted;
    // Must come before drmput, while bins still holds the distances from before the move.
    drmchainpenupd(residues, bins, changed, m.tables, trial);
    drmput(trial_points, bins, move.moved, move.xyz, changed);
    ChainState fresh;
    drmchainpen(residues, bins, m.tables, fresh);
    EXPECT_NEAR(trial.his, fresh.his, 1e-9 * fresh.his);
    EXPECT_NEAR(trial.bnd, fresh.bnd, 1e-9 * std::max(fresh.bnd, 1.0));
    for (int i = 0; i < residues; ++i) {
      EXPECT_EQ(trial.shell_count[i], fresh.shell_count[i]) << "residue " << i;
      EXPECT_NEAR(trial.histogram[i], fresh.histogram[i], 1e-9);
      EXPECT_NEAR(trial.bond[i], fresh.bond[i], 1e-9);
      // A full list may have kept a different choice of neighbours, so only lists below the cap
      // are compared.
      if (fresh.neighbours.count[i] < max_neighbours) {
        EXPECT_EQ(sorted_list(trial, i), sorted_list(fresh, i)) << "residue " << i;
      }
    }
    // Each accepted state feeds the next move, so an error in one update would carry into the
    // later comparisons.
    accepted = trial;
    m.points = trial_points;
    drmint(m.points, m.tables, bins, intensity);
  }
}

// Two residues 3.8 Å apart: one neighbour each, no bond penalty, shell 4 against 1.9844961;
// a third 0.5 Å from the first lands in shell 1 (weight 5, expected 0).
TEST(Drmchainpen, HandComputedPairs) {
  // The one water keeps the water amplitude finite; the three residue positions are overwritten
  // below.
  Model m = random_model(3, 1, 1.0, 10, 1);
  m.points.xyz[0] = {0, 0, 0};
  m.points.xyz[1] = {3.8, 0, 0};
  m.points.xyz[2] = {50, 0, 0};
  PairBins bins;
  std::vector<double> intensity(max_knots);
  drmint(m.points, m.tables, bins, intensity);
  ChainState s;
  drmchainpen(3, bins, m.tables, s);
  // Penalties are computed from binned distances, so the expected values use d instead of 3.8.
  const double d = m.tables.bin_distance(bins[pair_index(1, 0)]);
  EXPECT_NEAR(d, 3.8, m.tables.bin_width);
  EXPECT_EQ(s.neighbours.count[0], 1);
  // Neighbour lists hold 1-based numbers: the 2 stands for index 1.
  EXPECT_EQ(s.neighbours.list[0][0], 2);
  EXPECT_NEAR(s.bond[0], (d - 3.8) * (d - 3.8), 1e-15);
  double expected = 0;
  for (int k = 0; k < chain_shells; ++k) {
    const double c = k == 3 ? 1.0 : 0.0;
    expected += shell_weight(k) * (c - expected_shell_counts[k]) * (c - expected_shell_counts[k]);
  }
  EXPECT_NEAR(s.histogram[0], expected, 1e-12);
  EXPECT_EQ(s.shell_count[2], (std::array<int, counted_shells>{}));
  m.points.xyz[2] = {0.5, 0, 0};
  // drmchainpen sees positions only through the bins, so these are refilled after the residue is
  // moved.
  drmint(m.points, m.tables, bins, intensity);
  drmchainpen(3, bins, m.tables, s);
  EXPECT_EQ(s.shell_count[2][0], 1);
  const double close = m.tables.bin_distance(bins[pair_index(2, 0)]);
  // The pair at 0.5 Å alone gives about 3.3² = 10.9; other neighbours can only add to it.
  EXPECT_GT(s.bond[2], std::pow(close - 3.8, 2) - 1e-12);
  double dis = 0;
  const DummyAtomModel graph = residue_graph_model(3);
  // All three residues are now linked, so they form one graph and no gap between graphs is
  // penalised.
  EXPECT_EQ(chain_graphs(3, s, graph, dis), 1);
  EXPECT_EQ(dis, 0.0);
}

}  // namespace
}  // namespace pelmo::beadchain
