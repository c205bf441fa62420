// evaluaterg on a range of 301 Guinier points with the minimum interval length 5 (about
// 44,000 intervals per scan, up to three scans when the limits must be raised).
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

#include "interval_evaluation.hpp"

namespace {

using namespace pelmo::guinfitpanel;

GuinierPoints noisy_guinier_points(double rg, double s_min, double s_max) {
  std::mt19937 random(3);
  std::normal_distribution<double> normal(0.0, 0.01);
  GuinierPoints points;
  for (int k = 0; k < 301; ++k) {
    const double s = s_min + (s_max - s_min) * k / 300.0;
    points.x.push_back(s * s);
    points.y.push_back(std::log(1000.0) - s * s * rg * rg / 3.0 + normal(random));
    points.w.push_back(1e4);
  }
  return points;
}

void evaluate(benchmark::State& state, double s_min, double s_max) {
  const GuinierPoints points = noisy_guinier_points(30.0, s_min, s_max);
  PanelSettings settings;
  settings.min_interval = 5;
  std::size_t rows = 0;
  for (auto _ : state) {
    PanelState panel;
    panel.points = points;
    PanelView view;
    evaluaterg(settings, panel, view);
    rows = panel.table.size();
    benchmark::DoNotOptimize(view.label3);
  }
  state.counters["rows"] = static_cast<double>(rows);
}

// The whole range within s·Rg = 1.2: one scan.
void evaluaterg_one_scan(benchmark::State& state) { evaluate(state, 0.001, 1.2 / 30.0); }
// A range from s·Rg = 1.15: nothing within the first two limits, three scans.
void evaluaterg_three_scans(benchmark::State& state) { evaluate(state, 1.15 / 30.0, 1.7 / 30.0); }
BENCHMARK(evaluaterg_one_scan)->Unit(benchmark::kMillisecond);
BENCHMARK(evaluaterg_three_scans)->Unit(benchmark::kMillisecond);

}  // namespace
