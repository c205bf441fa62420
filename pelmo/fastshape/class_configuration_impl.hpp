// configuration: every setting of a fastshape run that is not a file name: output prefix,
// dummy-atom radius, harmonic order, fitted part of the curve, channels and knots, seed,
// annealing limits, weighting, the four penalty weights and the shape expectations. Built once
// per run, completed by the mode, then read-only.
#pragma once

#include <string>

#include "util_value_types.hpp"  // for weighting_function, anisometry, symmetry

namespace pelmo::fastshape {

// The default penalty weights and preset schedule factors are single-precision constants.
inline constexpr double default_center_weight = static_cast<double>(1e-5f);
inline constexpr double default_rg_weight = static_cast<double>(0.001f);
inline constexpr double default_looseness_weight = static_cast<double>(0.01f);

struct configuration {
  std::string prefix = padded_prefix("fastshape");  // output file prefix, 256 characters
  double atom_radius = 1.0;                         // ångström
  int harmonics = 0;                                // maximum harmonic order
  double max_diameter = 0;                          // ångström, from the data
  double s_min = 0;                                 // 1/Å, from the data
  double s_max = 0;                                 // 1/Å, from the data
  double curve_proportion = 1.0;
  int knots = 20;
  int shannon_channels = 0;
  int seed = 0;
  int max_steps = 0;
  int max_iterations = 0;
  int min_successes = 0;
  int max_successes = 0;
  double schedule_factor = 0.0;
  weighting_function weighting = weighting_none;
  double center_weight = default_center_weight;
  double rg_weight = default_rg_weight;
  double looseness_weight = default_looseness_weight;
  double anisometry_weight = 0.0;  // 0.5 when the anisometry is known
  fastshape::anisometry anisometry = anisometry_unknown;
  fastshape::symmetry symmetry = symmetry_make(1, 1);
  bool chained = false;

  static std::string padded_prefix(const std::string& text) {
    std::string p = text.substr(0, 256);
    p.resize(256, ' ');
    return p;
  }
};

}  // namespace pelmo::fastshape
