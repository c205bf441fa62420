// Amplitude sets and a curve of the sizes the amplitude tools' benchmarks time: random
// amplitudes (the timing does not depend on their values) on 51 points to 0.5 Å⁻¹, and a
// curve of 150 points to 0.45 Å⁻¹ with weights.
#pragma once

#include <random>

#include "amplitude_input.hpp"
#include "experimental_curve.hpp"

namespace pelmo::amptools {

inline AmplitudeInput random_amplitudes(int order, int points, unsigned seed) {
  AmplitudeInput input;
  input.order = order;
  input.points = points;
  input.a = AmplitudeSet(max_tool_order, max_amplitude_points);
  input.s.assign(max_amplitude_points, 0.0);
  for (int k = 0; k < points; ++k) input.s[k] = 0.5 * k / (points - 1);
  std::mt19937 gen(seed);
  std::normal_distribution<double> u;
  for (int k = 1; k <= points; ++k)
    for (int j = 1; j <= packed_count(order); ++j) input.a(j, k) = Complex(u(gen), u(gen));
  return input;
}

inline ExperimentalCurve bench_curve() {
  ExperimentalCurve curve;
  for (int k = 1; k <= 150; ++k) {
    curve.s.push_back(0.003 * k);
    curve.i.push_back(1.0 / (1 + 100 * curve.s.back() * curve.s.back()));
    curve.w.push_back(1.0);
  }
  curve.count = 150;
  return curve;
}

}  // namespace pelmo::amptools
