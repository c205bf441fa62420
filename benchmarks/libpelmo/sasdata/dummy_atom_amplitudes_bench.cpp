// The annealing's inner step: one damupd move of a single bead followed by intsum, for a
// 3000-bead single-phase model at order 15 with 50 s points (goal: 10 000 moves per second);
// the parts timed apart to show what dominates.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "sasdata/dummy_atom_amplitudes.hpp"
#include "sasdata/dummy_atom_contacts.hpp"
#include "sasdata/geometry.hpp"
#include "sasdata/multipole_intensity.hpp"
#include "sasdata/search_volumes.hpp"

namespace {

constexpr int order = 15, points = 50;

struct Model {
  pelmo::DummyAtomModel model;
  std::vector<double> polar, s;
  std::vector<int> weights;
  pelmo::BesselTable bessel;
  pelmo::PhaseAmplitudes amplitudes;
  std::string symbol = "P1  ";
};

Model make_model() {
  Model m;
  double radius = 9.7;  // 3000-odd beads of radius 1 Å
  int n = 0;
  std::vector<double> xyz;
  pelmo::damsph(radius, 1.0, n, 100000, xyz);
  n = std::min(n, 3000);
  m.model.resize(n);
  std::copy(xyz.begin(), xyz.begin() + 3 * n, m.model.xyz.begin());
  m.polar.resize(3 * n);
  for (int i = 0; i < n; ++i) {
    m.model.allowed[i] = 2;
    m.model.phases[i] = {0, 1, 0, 0, 0};
    m.model.current[i] = 1 + i % 2;
    double theta;
    pelmo::car2sph(&xyz[3 * i], m.polar[3 * i], theta, m.polar[3 * i + 2]);
    m.polar[3 * i + 1] = std::cos(theta);
  }
  for (int k = 0; k < points; ++k) m.s.push_back(0.005 + 0.01 * k);
  m.weights.assign(n, 1);
  pelmo::cfact(pelmo::MaxOrder::order20);
  pelmo::numaux2(radius, m.s.data(), points, order, m.bessel);
  pelmo::damalm(n, 1, m.polar, m.model.phases, m.model.current, 1.0, order, m.s, points, m.bessel,
                m.amplitudes, m.symbol);
  return m;
}

void BM_DamUpdOneBeadAndIntsum(benchmark::State& state) {
  Model m = make_model();
  std::vector<double> intensity(points);
  int atom = 0;
  for (auto _ : state) {
    atom = (atom + 7) % m.model.count;
    const int old_b = m.model.current[atom], new_b = 3 - old_b;
    const int atoms[1] = {atom + 1}, olds[1] = {old_b}, news[1] = {new_b};
    pelmo::damupd(1, m.polar, m.model.phases, 1, atoms, olds, news, 1.0, order, m.s, points,
                  m.bessel, m.amplitudes, m.symbol, 1, m.weights);
    m.model.current[atom] = new_b;
    pelmo::intsum(m.amplitudes.amplitude[0], 0, order, points, intensity);
    benchmark::DoNotOptimize(intensity.data());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DamUpdOneBeadAndIntsum);

void BM_DamUpdOnly(benchmark::State& state) {
  Model m = make_model();
  int atom = 0;
  for (auto _ : state) {
    atom = (atom + 7) % m.model.count;
    const int old_b = m.model.current[atom], new_b = 3 - old_b;
    const int atoms[1] = {atom + 1}, olds[1] = {old_b}, news[1] = {new_b};
    pelmo::damupd(1, m.polar, m.model.phases, 1, atoms, olds, news, 1.0, order, m.s, points,
                  m.bessel, m.amplitudes, m.symbol, 1, m.weights);
    m.model.current[atom] = new_b;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DamUpdOnly);

void BM_IntsumOnly(benchmark::State& state) {
  Model m = make_model();
  std::vector<double> intensity(points);
  for (auto _ : state) {
    pelmo::intsum(m.amplitudes.amplitude[0], 0, order, points, intensity);
    benchmark::DoNotOptimize(intensity.data());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_IntsumOnly);

void BM_DamalmFullModel(benchmark::State& state) {
  Model m = make_model();
  for (auto _ : state) {
    pelmo::damalm(m.model.count, 1, m.polar, m.model.phases, m.model.current, 1.0, order, m.s,
                  points, m.bessel, m.amplitudes, m.symbol);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DamalmFullModel)->Unit(benchmark::kMillisecond);

// The columns of a trial move of phasebead's size alone (two phases, order 14, 64 or 256
// knots), the current sets left as they are, on a team of knot blocks fixed by the first
// argument: what the kernel and its set-up cost per knot, and what a team adds or saves (a
// smaller share of the sets per thread stays in its cache).
void BM_DamUpdColumnsTwoPhases(benchmark::State& state) {
  constexpr int two_phase_order = 14;
  const int knots = static_cast<int>(state.range(1));
  Model m = make_model();
  const int n = m.model.count;
  std::vector<double> s;
  for (int k = 0; k < knots; ++k) s.push_back(0.002 + 0.0012 * k);
  for (int i = 0; i < n; ++i) {
    m.model.allowed[i] = 3;
    m.model.phases[i] = {0, 1, 2, 0, 0};
    m.model.current[i] = 1 + i % 3;
  }
  pelmo::BesselTable bessel;
  pelmo::numaux2(9.7, s.data(), knots, two_phase_order, bessel);
  pelmo::PhaseAmplitudes current;
  pelmo::damalm(n, 2, m.polar, m.model.phases, m.model.current, 1.0, two_phase_order, s, knots,
                bessel, current, m.symbol);
  std::vector<std::vector<double>> columns = current.intensity;
  pelmo::set_knot_team(static_cast<int>(state.range(0)));
  int atom = 0;
  for (auto _ : state) {
    atom = (atom + 7) % n;
    const int old_b = m.model.current[atom], new_b = 1 + old_b % 3;
    const int atoms[1] = {atom + 1}, olds[1] = {old_b}, news[1] = {new_b};
    pelmo::damupd_columns(current, 2, m.polar, m.model.phases, 1, atoms, olds, news, 1.0,
                          two_phase_order, s, knots, bessel, columns, m.symbol, 1, m.weights);
    benchmark::DoNotOptimize(columns.data());
  }
  pelmo::set_knot_team(0);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DamUpdColumnsTwoPhases)
    ->ArgsProduct({{1, 2, 4, 8}, {64, 256}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
