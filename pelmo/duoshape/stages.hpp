// The pieces of duoshape's evaluation routine, each in its own file: the first dialogue and
// the working curves, the two ellipsoid stages, the envelope stage's set-up, filters and fit
// settings, its target function, and the result files.
#pragma once

#include <span>

#include "run_state.hpp"  // for RunState, CurveState

namespace pelmo::duoshape {

// The first dialogue: mode, curves, units, output name, invexp and the fitting regions; builds
// the stage list (curve_dialogue.cpp).
void run_first_dialogue(RunState& run);

// Set-up of an ellipsoid stage (P = 3, N = n_ell + 1, start X) (ellipsoid_stage.cpp).
void setup_ellipsoid_stage(RunState& run, CurveState& curve, bool monomer, int& p, int& n,
                           std::span<double> x);
// One evaluation of an ellipsoid stage; returns f.
double evaluate_ellipsoid(RunState& run, CurveState& curve, std::span<const double> x,
                          std::span<double> r, bool store_start);
// The final report and the ellipsoid fit file of a stage.
void report_ellipsoid(RunState& run, CurveState& curve, bool monomer, std::span<const double> x,
                      double f);

// Set-up of the envelope stage up to the filters (envelope_setup.cpp).
void setup_envelope_model(RunState& run);
// The inhomogeneity and truncation filters (envelope_filters.cpp).
void apply_filters(RunState& run);
// Weighting, complexity target, multiplier regions, parameter vector, penalties and optimiser
// settings; sets P and the start X (envelope_settings.cpp).
void setup_fit_settings(RunState& run, int& p, std::span<double> x);

// One evaluation of the envelope stage; on the set-up call sets N (envelope_target.cpp).
double evaluate_envelope(RunState& run, std::span<const double> x, int& n, std::span<double> r,
                         bool setup_call);
// Intensities of the current envelope at the points s: the monomer (dimer = false) or the dimer
// with the current distance and fraction (envelope_target.cpp).
void envelope_intensity(RunState& run, bool dimer, std::span<const double> s,
                        std::span<double> intensity);

// Result files (result_files.cpp).
void write_working_curve_file(RunState& run, const CurveState& curve, bool monomer);
void write_ellipsoid_fit_file(RunState& run, const CurveState& curve, bool monomer);
void write_result_and_fits(RunState& run);
void write_working_files(RunState& run);
void write_test_body_files(RunState& run);
void write_reference_file(RunState& run, const CurveState& curve, bool monomer);
// Writes the records of a text file (created or overwritten); a failure is reported and
// remembered, so the run ends with exit status 1.
void write_text_file(RunState& run, const std::string& name,
                     const std::vector<std::string>& records);
// A derived file name: the output name's base and the suffix.
std::string derived_name(const RunState& run, std::string_view suffix);

}  // namespace pelmo::duoshape
