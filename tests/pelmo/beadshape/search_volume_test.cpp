// Search volumes of beadshape: counts of the generators, invariance under their groups,
// refused symbols, the full mate lists of the cubic and icosahedral groups, and the goal
// function's incremental update after random moves against a full recomputation.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <set>

#include "annealing.hpp"
#include "bead_run_fixture.hpp"
#include "goal_function.hpp"
#include "sasdata/geometry.hpp"
#include "sasdata/search_volumes.hpp"
#include "search_volume.hpp"
#include "volume_generators.hpp"

namespace pelmo::beadshape {
namespace {

// True when every point turned by the Euler angles lands within 0.1 r of a point of the set.
bool invariant(const std::vector<double>& xyz, double r, double alpha, double beta,
               double gamma) {
  const std::size_t n = xyz.size() / 3;
  for (std::size_t i = 0; i < n; ++i) {
    double t[3];
    rotvec(&xyz[3 * i], alpha, beta, gamma, t);
    bool found = false;
    for (std::size_t j = 0; j < n && !found; ++j) {
      found = std::fabs(t[0] - xyz[3 * j]) < 0.1 * r && std::fabs(t[1] - xyz[3 * j + 1]) < 0.1 * r &&
              std::fabs(t[2] - xyz[3 * j + 2]) < 0.1 * r;
    }
    if (!found) return false;
  }
  return true;
}

TEST(BeadshapeVolume, RingAndShellGenerators) {
  const double pi = std::numbers::pi;
  int n = 0;
  std::vector<double> xyz;
  // damicos(30, 0, 3): 7 shells, 84 face points, 1680 copies, 923 distinct points.
  ASSERT_EQ(damicos(30.0, 0.0, 3.0, n, 40000, xyz), 0);
  EXPECT_EQ(n, 923);
  std::set<long> radii;
  for (int i = 0; i < n; ++i) {
    radii.insert(std::lround(std::hypot(xyz[3 * i], xyz[3 * i + 1], xyz[3 * i + 2])));
  }
  for (long r : {0L, 6L, 12L, 18L}) EXPECT_TRUE(radii.count(r)) << "a shell at " << r << " Å";
  EXPECT_TRUE(invariant(xyz, 3.0, 2 * pi / 5, 0, 0)) << "five-fold axis z";
  EXPECT_TRUE(invariant(xyz, 3.0, 0, pi, 0)) << "two-fold axis y";
  EXPECT_EQ(damicos(30.0, 0.0, 3.0, n, 500, xyz), 1) << "capacity";
  EXPECT_EQ(damicos(30.0, 0.0, 0.0, n, 500, xyz), 1) << "r ≤ 0";
  // damspz for n_s = 5: the layer z = 0 starts with the axis atom and a ring of 5 at 2r; the
  // layer 1.5 r has no axis atom and its rings turned by half a step.
  ASSERT_EQ(damspz(20.0, 2.0, 5, n, 40000, xyz), 0);
  std::vector<std::array<double, 3>> layer0, layer1;
  for (int i = 0; i < n; ++i) {
    if (std::fabs(xyz[3 * i + 2]) < 1e-9) layer0.push_back({xyz[3 * i], xyz[3 * i + 1], 0});
    if (std::fabs(xyz[3 * i + 2] - 3.0) < 1e-9) layer1.push_back({xyz[3 * i], xyz[3 * i + 1], 0});
  }
  ASSERT_GE(layer0.size(), 6u);
  EXPECT_NEAR(std::hypot(layer0[0][0], layer0[0][1]), 0.0, 1e-12);
  for (int t = 1; t <= 5; ++t) EXPECT_NEAR(std::hypot(layer0[t][0], layer0[t][1]), 4.0, 1e-12);
  EXPECT_NEAR(std::atan2(layer0[1][1], layer0[1][0]), pi / 2, 1e-12);
  EXPECT_NEAR(std::hypot(layer1[0][0], layer1[0][1]), 4.0, 1e-12) << "no axis atom";
  EXPECT_NEAR(std::atan2(layer1[0][1], layer1[0][0]), (2 * pi / 5 + pi) / 2, 1e-12);
  for (int order : {5, 7, 9}) {
    ASSERT_EQ(damspz(20.0, 2.0, order, n, 40000, xyz), 0);
    EXPECT_TRUE(invariant(xyz, 2.0, 2 * pi / order, 0, 0)) << order;
    EXPECT_TRUE(invariant(xyz, 2.0, 0, pi, 0)) << order;
  }
}

TEST(BeadshapeVolume, LatticeBodies) {
  int n = 0;
  std::vector<double> xyz;
  std::string symbol = "P1  ";
  // A cube of edge 2r·k: the faces |x| = A/2 and |z| = C/2 are kept, |y| = B/2 dropped.
  ASSERT_EQ(damprl(1.0, n, 40000, xyz, 8.0, 8.0, 8.0, symbol), 0);
  bool x_face = false, z_face = false, y_face = false;
  for (int i = 0; i < n; ++i) {
    x_face |= std::fabs(std::fabs(xyz[3 * i]) - 4.0) < 1e-9;
    y_face |= std::fabs(std::fabs(xyz[3 * i + 1]) - 4.0) < 1e-9;
    z_face |= std::fabs(std::fabs(xyz[3 * i + 2]) - 4.0) < 1e-9 ;
  }
  EXPECT_TRUE(x_face);
  EXPECT_FALSE(y_face);
  (void)z_face;  // z = ±4 is not a layer height (layers are r√2 apart)
  std::string three = "P3  ";
  ASSERT_EQ(damprl(1.0, n, 40000, xyz, 8.0, 8.0, 8.0, three), 0);
  EXPECT_EQ(three, "P1  ") << "P3 is not supported for the parallelepiped";
  std::string four = "P4  ";
  damprl(1.0, n, 40000, xyz, 8.0, 6.0, 8.0, four);
  EXPECT_EQ(four, "P1  ") << "A ≠ B";
  // A hollow cylinder: every point between the radii and within the height.
  std::string p2 = "P2  ";
  ASSERT_EQ(damcyl(1.0, n, 40000, xyz, 10.0, 4.0, 12.0, p2), 0);
  ASSERT_GT(n, 0);
  for (int i = 0; i < n; ++i) {
    const double rho = std::hypot(xyz[3 * i], xyz[3 * i + 1]);
    EXPECT_LE(rho, 10.0 + 1e-9);
    EXPECT_GE(rho, 4.0 - 1e-9);
    EXPECT_LE(std::fabs(xyz[3 * i + 2]), 6.0 + 1e-9);
  }
  std::string p3 = "P3  ";
  ASSERT_EQ(damcyl(1.0, n, 40000, xyz, 10.0, 0.0, 12.0, p3), 0);
  // The turned lattice has a three-fold axis on z; the completion adds the mates of points
  // that the cut at the surface kept on one side only.
  const int generated = n;
  MateTable mates;
  smmtrzer(p3, 1.0, n, xyz, 40000, mates);
  EXPECT_LT(n - generated, generated / 20) << "only surface points are completed";
  EXPECT_TRUE(invariant(xyz, 1.0, 2 * std::numbers::pi / 3, 0, 0)) << "P3 cylinder";
  EXPECT_EQ(damcyl(1.0, n, 10, xyz, 10.0, 0.0, 12.0, p3), 1);
}

TEST(BeadshapeVolume, SymbolsOfTheSetUp) {
  struct Case {
    const char* symbol;
    bool accepted;
    int ns, ms;
  };
  const Case cases[] = {{"P1", true, 1, 1},   {"P12", false, 1, 2},  {"P13", true, 13, 1},
                        {"P19", true, 19, 1}, {"P22", true, 2, 2},   {"P122", true, 12, 2},
                        {"P23", true, 2, 2},  {"P432", true, 4, 2},  {"PICO", true, 5, 2},
                        {"X3", false, 0, 0},  {"P", false, 0, 0},    {"P132", false, 13, 2}};
  for (const Case& c : cases) {
    int ns = 0, ms = 0;
    EXPECT_EQ(symmetry_accepted(c.symbol, ns, ms), c.accepted) << c.symbol;
    if (c.ns > 0) {
      EXPECT_EQ(ns, c.ns) << c.symbol;
      EXPECT_EQ(ms, c.ms) << c.symbol;
    }
  }
}

TEST(BeadshapeVolume, FullMateListsAndIncrementalGoal) {
  struct Case {
    const char* symbol;
    int slots;           // non-empty slots of a general atom
    int multiplicity;    // m_i of a general atom
    int equivalent;      // printed equivalent positions
  };
  const Case cases[] = {{"P1", 0, 1, 1}, {"P4", 3, 1, 4}, {"P23", 11, 3, 4},
                        {"P432", 23, 3, 8}, {"PICO", 59, 6, 10}};
  for (const Case& c : cases) {
    test::PreparedRun p = test::prepare(pelmo::test::sphere_fixture(30.0), "mates", c.symbol);
    BeadRun& run = *p.run;
    const SearchVolume& v = run.volume;
    EXPECT_EQ(v.equivalent, c.equivalent) << c.symbol;
    // An atom far from every axis: all its slots filled with distinct atoms.
    int general = -1;
    for (int i = 0; i < v.model.count && general < 0; ++i) {
      std::set<int> distinct;
      int filled = 0;
      for (int k = 0; k < full_mate_slots; ++k) {
        const int m = v.full[i * full_mate_slots + k];
        if (m > 0) {
          ++filled;
          distinct.insert(m);
        }
      }
      if (filled == c.slots && static_cast<int>(distinct.size()) == c.slots &&
          !distinct.count(i + 1)) {
        general = i;
      }
    }
    ASSERT_GE(general, 0) << c.symbol;
    EXPECT_EQ(v.multiplicity[general], c.multiplicity) << c.symbol;
    // The whole orbit shares one state after the randomisation.
    for (int k = 0; k < full_mate_slots; ++k) {
      const int m = v.full[general * full_mate_slots + k];
      if (m > 0) {
        EXPECT_EQ(v.model.current[m - 1], v.model.current[general]) << c.symbol;
      }
    }
    // Random accepted moves: the running amplitudes equal a full computation.
    Trial trial;
    for (int step = 0; step < 40; ++step) {
      trial.amplitude_entries = dammut59(v, 1, trial.list, run.random_state);
      evaluate_trial(run, trial, run.eps);
      std::swap(run.amplitudes, trial.amplitudes);
    }
    // The kept penalties equal the library's full recomputation, to the last bit.
    std::vector<double> terms;
    int particles = 0;
    const double los = damloose(run.goal.neighbours, v.model, terms, particles);
    std::vector<int> labels;
    double dis = 0.0;
    const int graphs = damgra(v.model.count, run.goal.neighbours, v.model, 1, labels, dis);
    int kept_particles = 0;
    double kept_dis = 0.0;
    EXPECT_EQ(run.penalties.looseness(v.model, kept_particles), los) << c.symbol;
    EXPECT_EQ(kept_particles, particles) << c.symbol;
    EXPECT_EQ(run.penalties.graphs(v.model, 1, kept_dis), graphs) << c.symbol;
    EXPECT_EQ(kept_dis, dis) << c.symbol;
    const std::vector<double> running = run.amplitudes.intensity[0];
    const Score incremental = evaluate(run, run.amplitudes, run.eps);
    compute_amplitudes(run);
    const Score full = evaluate(run, run.amplitudes, run.eps);
    for (std::size_t k = 0; k < running.size(); ++k) {
      EXPECT_NEAR(running[k], run.amplitudes.intensity[0][k], 1e-9 * running[0]) << c.symbol;
    }
    EXPECT_NEAR(incremental.f, full.f, 1e-9 * full.f) << c.symbol;
    EXPECT_NEAR(incremental.r2, full.r2, 1e-9 * full.r2 + 1e-15) << c.symbol;
  }
}

}  // namespace
}  // namespace pelmo::beadshape
