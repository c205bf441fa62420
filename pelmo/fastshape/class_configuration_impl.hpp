// configuration: every setting of a fastshape run that is not a file name: output prefix,
// dummy-atom radius, harmonic order, fitted part of the curve, channels and knots, seed,
// annealing limits, weighting, the four penalty weights and the shape expectations. Built once
// per run, completed by the mode, then read-only.
#pragma once

#include <string>
#include <string_view>

#include "util_value_types.hpp"  // for weighting_function, anisometry, symmetry

namespace pelmo::fastshape {

class log;
struct commandline_arguments;
struct pdis_file;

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

// The largest number of knots the spline resampling of the fit files takes.
inline constexpr int max_knots = 500;

// Fills every field from the command line and the data (channels and knots from dmax and the
// s range, the seed from the clock).
void configuration_init(configuration& config, const commandline_arguments& args,
                        const pdis_file& curve);
// The fast or slow preset, or the expert questions for the interactive mode.
void configuration_apply_mode(configuration& config, const configuration_mode& mode);
void configuration_preset_fast(configuration& config);
void configuration_preset_slow(configuration& config);
void configuration_ask_expert(configuration& config);
// The radius (Å, one decimal, at least 1) of N spheres that fill a sphere of diameter D at a
// packing density of 0.74.
double default_atom_radius(double max_diameter, int atom_count);
// Writes the fifteen-line answer file.
void configuration_write(const configuration& config, std::string_view file_name);
// The answer file's text.
std::string configuration_answer_text(const configuration& config);
// Writes the "Configured as:" block.
void configuration_log(const configuration& config, const log& to);
// The clock seed: milliseconds of the wall clock mixed with the clock's finer part and the
// process id, modulo 2^31 (never negative), so that runs started together differ.
int clock_seed();

}  // namespace pelmo::fastshape
