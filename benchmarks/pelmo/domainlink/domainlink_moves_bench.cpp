// Moves of the linker annealing on a two-domain model of the size of a lysozyme pair: 129 + 12
// + 129 residues, the second domain a copy turned and moved by 45 Å, amplitudes of order 15
// on 51 points, one curve of 100 points. A pivot move turns one chain end with its domain (one
// amplitude move); a crankshaft move turns a stretch of the linker only.
#include <benchmark/benchmark.h>

#include <cmath>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "domainlink_moves.hpp"
#include "num/random.hpp"
#include "sasdata/geometry.hpp"
#include "sasdata/multipole_tables.hpp"

namespace {

using namespace pelmo;
using namespace pelmo::domainlink;

std::vector<double> lysozyme_ca() {
  std::ifstream in(PELMO_SOURCE_DIR "/examples/lysozyme.pdb");
  std::vector<double> xyz;
  std::string line;
  int last = -1;
  while (std::getline(in, line)) {
    if (line.rfind("ATOM", 0) != 0 || line.substr(12, 4) != " CA ") continue;
    const int number = std::stoi(line.substr(22, 4));
    if (number == last) continue;
    last = number;
    for (int k = 0; k < 3; ++k) xyz.push_back(std::stod(line.substr(30 + 8 * k, 8)));
  }
  return xyz;
}

LinkModel pair_model() {
  cfact(MaxOrder::order20);
  const std::vector<double> one = lysozyme_ca();
  const int m = static_cast<int>(one.size()) / 3;
  double c[3] = {0, 0, 0};
  for (int i = 0; i < m; ++i) {
    for (int k = 0; k < 3; ++k) c[k] += one[3 * i + k] / m;
  }
  std::vector<double> xyz;
  for (int i = 0; i < m; ++i) {
    for (int k = 0; k < 3; ++k) xyz.push_back(one[3 * i + k] - c[k]);
  }
  std::vector<double> second;
  for (int i = 0; i < m; ++i) {
    double d[3] = {one[3 * i] - c[0], one[3 * i + 1] - c[1], one[3 * i + 2] - c[2]}, y[3];
    rotvec(d, 0.7, 1.2, 2.1, y);
    second.insert(second.end(), {y[0] + 45.0, y[1], y[2]});
  }
  // Twelve dummy residues from the last CA of the first domain towards the second domain,
  // off the straight line so that no pseudo-angle is flat.
  const double a[3] = {xyz[3 * (m - 1)], xyz[3 * (m - 1) + 1], xyz[3 * (m - 1) + 2]};
  const double* b = &second[0];
  for (int k = 1; k <= 12; ++k) {
    for (int q = 0; q < 3; ++q) {
      xyz.push_back(a[q] + (b[q] - a[q]) * k / 13.0 + 1.5 * std::sin(1.9 * k + q));
    }
  }
  xyz.insert(xyz.end(), second.begin(), second.end());
  const int n = 2 * m + 12;
  std::vector<int> codes(n, code_domain);
  for (int i = m; i < m + 12; ++i) codes[i] = code_dummy;
  LinkModel model;
  std::vector<double> s(51);
  for (int j = 0; j < 51; ++j) s[j] = 0.3 * j / 50;
  model.theory = make_theory(s, 15, decode_symmetry_symbol("P1"));
  set_form_factors(model.theory, 'A', 1.0);
  model.used_points = 51;
  model.weight_floor = 1e-20;
  model.chain = make_chain(xyz, codes, std::vector<int>(n, 1));
  model.form_type.assign(n, averaged_type);
  for (const domainlink::Run& run : model.chain.domains) {
    Domain d;
    d.run = run;
    d.pose.centre = mean_position(model.chain, run);
    std::vector<double> local;
    for (int i = run.first; i <= run.last; ++i) {
      for (int k = 0; k < 3; ++k) local.push_back(model.chain.at(i)[k] - d.pose.centre[k]);
    }
    d.reference = AmplitudeSet(15, 51);
    dralm(model.theory, local, std::vector<int>(run.count(), averaged_type), d.reference);
    model.domains.push_back(std::move(d));
  }
  CurveState curve;
  curve.construct = make_construct(model.chain, 1, n);
  model.curves.push_back(std::move(curve));
  evaluate_model(model);
  std::vector<double> intensity;
  used_intensity(model, model.curves[0].amplitudes, intensity);
  Curve& c0 = model.curves[0].curve;
  for (int e = 1; e <= 100; ++e) {
    c0.s.push_back(0.0029 * e);
    c0.intensity.push_back(intensity[0] * std::exp(-std::pow(0.0029 * e * 25, 2) / 3));
    c0.weight.push_back(1 / std::pow(0.01 * c0.intensity.back(), 2));
  }
  c0.first_point = 1;
  c0.last_point = 51;
  evaluate_model(model);
  return model;
}

void run_moves(benchmark::State& state, long parity) {
  LinkModel model = pair_model();
  const AxisGrid axes = pivot_axes();
  std::int32_t seed = -77;
  ran1(seed);
  Trial trial;
  long e = parity;
  for (auto _ : state) {
    const std::optional<Move> move = draw_move(model, axes, 0.35, e, seed, draw_limit(model.chain.n));
    make_trial(model, *move, trial);
    benchmark::DoNotOptimize(trial.target);
    e += 2;
  }
}

// Odd evaluation counts draw pivot moves, even ones crankshaft moves.
void pivot_moves(benchmark::State& state) { run_moves(state, 1); }
void crankshaft_moves(benchmark::State& state) { run_moves(state, 2); }

// The amplitude move of one domain alone, the larger part of a pivot move.
void domain_placement(benchmark::State& state) {
  const LinkModel model = pair_model();
  DomainPose pose = model.domains[1].pose;
  AmplitudeSet out;
  for (auto _ : state) {
    pose.alpha += 0.01;
    place_domain(model.theory, model.domains[1].reference, pose, out);
    benchmark::DoNotOptimize(out(1, 1));
  }
}

BENCHMARK(domain_placement)->Unit(benchmark::kMicrosecond);
BENCHMARK(pivot_moves)->Unit(benchmark::kMicrosecond);
BENCHMARK(crankshaft_moves)->Unit(benchmark::kMicrosecond);

}  // namespace
