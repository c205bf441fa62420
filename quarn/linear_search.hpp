// The linear search of the minimisers: e4srh1 brackets a minimum of f(x0 + t·d) by expanding
// golden-ratio steps and narrows the bracket by Brent's parabolic and golden-section steps.
#pragma once

#include <span>
#include <string_view>

#include "quarn/objective.hpp"

namespace pelmo::quarn {

// Modes of e4srh1 on return.
inline constexpr int search_done = 0;
inline constexpr int search_multimodal = 1;
inline constexpr int search_failed = 2;

// What e4srh1 is told besides the vectors.
struct LinearSearchSettings {
  double bound = 0;          // the largest |t|; 0 or less: none
  int unit = 6;              // output unit
  int level = 1;             // message level
  int step_limit = 20;       // evaluations allowed in each phase
  int termination_mode = 2;  // local termination mode 0..5
  std::string_view caller = "";
};

// Minimises f along d from x0 (t in fractions of d): x receives the best point, t_best its t
// (0 when nothing beat x0), f its value (in: f(x0) unless mode is 0), df the change; step the
// initial step in, the last step out; tol the absolute tolerances of e4tol1. mode out 0, 1 (a
// multimodality warning) or 2 (failed: the best point found is returned).
void e4srh1(Objective& objective, std::span<const double> x0, std::span<double> x,
            std::span<const double> d, double& step, double& f, double& t_best, double& df,
            std::span<double> tol, int n, int& mode, const LinearSearchSettings& settings);

}  // namespace pelmo::quarn
