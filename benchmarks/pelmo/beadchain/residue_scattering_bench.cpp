// Speed of the dummy-residue Debye sums: the update after a move of 1 residue and 30 waters
// at 1000 and 8000 points on 1, 2, 4 and 8 threads, the full sum at 8000 points and 256
// knots, and the scattering part of one trial at lysozyme's size (129 residues, 90 waters,
// 14 knots: update, chain penalties, shell update), and the distribution part of a
// beadchainp trial at 2000 points.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

#include "chain_penalties.hpp"
#include "distance_distribution.hpp"
#include "residue_model.hpp"
#include "residue_scattering.hpp"
#include "sasdata/geometry.hpp"  // for agrid

namespace pelmo::beadchain {
namespace {

struct Model {
  ResiduePoints points;
  DebyeTables tables;
  PairBins bins;
  std::vector<double> intensity = std::vector<double>(max_knots);
  int residues = 0;
};

Model random_model(int residues, int waters, int knots) {
  std::mt19937 random(3);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  const double radius = 1.9 * std::cbrt(static_cast<double>(residues)) * 1.3;
  Model m;
  m.residues = residues;
  for (int i = 0; i < residues + waters; ++i) {
    std::array<double, 3> x;
    do {
      x = {u(random), u(random), u(random)};
    } while (x[0] * x[0] + x[1] * x[1] + x[2] * x[2] > 1);
    const double scale = i < residues ? radius : radius + 5;
    for (double& c : x) c *= scale;
    m.points.xyz.push_back(x);
    m.points.radius.push_back(std::sqrt(x[0] * x[0] + x[1] * x[1] + x[2] * x[2]));
    m.points.type.push_back(i < residues ? residue_type : water_type);
  }
  std::vector<double> s, fw, fr;
  for (int k = 0; k < knots; ++k) {
    s.push_back(0.5 * k / (knots - 1));
    fr.push_back(12.785);
    fw.push_back(0.01);
  }
  m.tables = sinctab(2 * (5 + radius + 5) * s.back(), knots, s, fw, fr);
  drmint(m.points, m.tables, m.bins, m.intensity);
  return m;
}

// One residue and 30 waters moved.
void moved_points(const Model& m, std::vector<int>& moved, std::vector<std::array<double, 3>>& xyz) {
  moved = {m.residues / 2};
  xyz = {{m.points.xyz[m.residues / 2][0] + 1.0, m.points.xyz[m.residues / 2][1],
          m.points.xyz[m.residues / 2][2]}};
  for (int k = 0; k < 30; ++k) {
    const int w = m.residues + 5 * k;  // within the 200 waters of the small model
    moved.push_back(w);
    const auto& x = m.points.xyz[w];
    xyz.push_back({x[0] * 1.01, x[1] * 1.01, x[2] * 1.01});
  }
}

void BM_drmupdate(benchmark::State& state) {
  const int points = static_cast<int>(state.range(0));
  static Model m8000 = random_model(7000, 1000, 50);
  static Model m1000 = random_model(800, 200, 50);
  Model& m = points == 8000 ? m8000 : m1000;
  set_update_threads(static_cast<int>(state.range(1)));
  std::vector<int> moved;
  std::vector<std::array<double, 3>> xyz;
  moved_points(m, moved, xyz);
  std::vector<ChangedPair> changed;
  std::vector<double> trial(max_knots);
  for (auto _ : state) {
    drmupdate(m.points, m.tables, m.bins, m.intensity, moved, xyz, changed, trial);
    benchmark::DoNotOptimize(trial.data());
  }
  set_update_threads(1);
}
BENCHMARK(BM_drmupdate)
    ->ArgsProduct({{1000, 8000}, {1, 2, 4, 8}})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

void BM_drmint(benchmark::State& state) {
  Model m = random_model(7000, 1000, 256);
  for (auto _ : state) {
    drmint(m.points, m.tables, m.bins, m.intensity);
    benchmark::DoNotOptimize(m.intensity.data());
  }
}
BENCHMARK(BM_drmint)->Unit(benchmark::kMillisecond)->Iterations(1);

// The scattering part of one trial at lysozyme's size on one thread.
void BM_lysozyme_trial(benchmark::State& state) {
  Model m = random_model(129, 0, 14);
  agrid(0, 10);  // 90 waters
  const std::vector<std::array<double, 3>> directions = water_directions();
  BeadEnvelope shell;
  drmshell(129, m.points.xyz, shell);
  place_waters(m.points, 129, shell, directions);
  drmint(m.points, m.tables, m.bins, m.intensity);
  ChainState chain;
  drmchainpen(129, m.bins, m.tables, chain);
  const DummyAtomModel graph = residue_graph_model(129);
  set_update_threads(1);
  std::vector<int> moved = {40};
  std::vector<std::array<double, 3>> xyz = {m.points.xyz[41]};
  xyz[0][0] += 3.8;
  std::vector<ChangedPair> changed;
  std::vector<double> trial(max_knots);
  BeadEnvelope trial_shell;
  for (auto _ : state) {
    drmshellupd(129, m.points.xyz, std::span<const int>(moved).first(1), xyz, shell, trial_shell);
    std::vector<int> list = {40};
    std::vector<std::array<double, 3>> list_xyz = xyz;
    for (std::size_t k = 0; k < directions.size(); ++k) {
      if (trial_shell.extent[k] != shell.extent[k]) {
        list.push_back(129 + static_cast<int>(k));
        const double r = trial_shell.extent[k];
        list_xyz.push_back({r * directions[k][0], r * directions[k][1], r * directions[k][2]});
      }
    }
    drmupdate(m.points, m.tables, m.bins, m.intensity, list, list_xyz, changed, trial);
    ChainState t = chain;
    drmchainpenupd(129, m.bins, changed, m.tables, t);
    double dis = 0;
    benchmark::DoNotOptimize(chain_graphs(129, t, graph, dis));
  }
}
BENCHMARK(BM_lysozyme_trial)->Unit(benchmark::kMicrosecond);

// The distribution part of a beadchainp trial at 2000 points: the changed pairs of 1 residue
// and 30 waters and the kernel update of the model distribution.
void BM_distribution_trial(benchmark::State& state) {
  Model m = random_model(1700, 300, 14);
  std::vector<int> moved;
  std::vector<std::array<double, 3>> xyz;
  moved_points(m, moved, xyz);
  std::vector<double> trial_radius = m.points.radius;
  for (std::size_t q = 1; q < moved.size(); ++q) trial_radius[moved[q]] *= 1.01;
  const ZeroAngleAmplitudes a{0.01, 12.785};
  std::vector<double> current(distribution_points), trial(distribution_points);
  drmprhist(m.points, m.bins, m.tables, a, current);
  std::vector<ChangedPair> changed;
  for (auto _ : state) {
    drmpairbins(m.points, m.tables, moved, xyz, changed);
    trial = current;
    drmprupd(m.points, m.points.radius, trial_radius, m.bins, changed, m.tables, a, trial);
    benchmark::DoNotOptimize(trial.data());
  }
}
BENCHMARK(BM_distribution_trial)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace pelmo::beadchain
