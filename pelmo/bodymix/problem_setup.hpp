// bodymix's problem set-up, run once on the objective's first call: the series title and word,
// the phases with the start value and bounds of every parameter (handed to the optimisation
// package as its problem), and the measured curve, read in the KALEP or the ASCII format and
// conditioned (angular unit, cut at a fraction of the curve, at most 101 points, error floor,
// weights).
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "answer_reader.hpp"
#include "mixture_model.hpp"
#include "quarn/data_set.hpp"

namespace pelmo::bodymix {

// The most points a curve is read with.
inline constexpr int max_input_points = 1024;
// Widths of the series texts and of the data file names.
inline constexpr std::size_t title_length = 60;
inline constexpr std::size_t series_word_length = 50;
inline constexpr std::size_t type_word_length = 10;
inline constexpr std::size_t data_name_length = 80;
inline constexpr std::size_t result_name_length = 32;
// The unit the curve files are read on.
inline constexpr int curve_unit = 8;

// Questions and lines of the dialogue.
inline constexpr std::string_view title_question = " Enter the series title";
inline constexpr std::string_view comment_question = " Enter comment line ";
inline constexpr std::string_view phases_question = "Enter Number of phases";
inline constexpr std::string_view concentration_question = "Enter concentration of the system";
inline constexpr std::string_view noise_question = "Enter noise for model data for testing";
inline constexpr std::string_view format_choice_line = " Choose type of data file format:.";
inline constexpr std::string_view format_question = "Enter the format code";
inline constexpr std::string_view channels_question = "First and last channels ";
inline constexpr std::string_view axis_question = "Angular axis file name";
inline constexpr std::string_view datafile_question = "Input file name, datafile";
inline constexpr std::string_view intensities_question = "Input intensities file name";
inline constexpr std::string_view intensity_file_question = "Enter INTENSITY file name";
inline constexpr std::string_view units_caption = " Angular units in the input file :   ";
inline constexpr std::array<std::string_view, 3> unit_lines = {
    " 4*pi*sin(theta)/lambda [1/angstrom] (1)", " 4*pi*sin(theta)/lambda [1/nm      ] (2)",
    " 2*   sin(theta)/lambda [1/angstrom] (3)"};
inline constexpr std::string_view unit_question = " 2*   sin(theta)/lambda [1/nm      ] (4)";
inline constexpr std::string_view fraction_question = "Enter Fraction of the curve";
inline constexpr std::string_view reduced_caption = "Number of points reduced to";

// Refusals: asked again at the terminal, a stop from the answer file.
inline constexpr std::string_view too_many_phases = " BODYMIX -E- At most 10 phases.";
inline constexpr std::string_view channels_out_of_range =
    " BODYMIX -E- Channels must lie in first..first+1023.";
inline constexpr std::string_view unknown_format = " BODYMIX -E- The format code is 1 or 2.";
inline constexpr std::string_view too_few_points =
    " BODYMIX -E- The fraction leaves fewer than 2 points.";
// A parameter line's values: none beyond this size (in any unit of the model), and the lower
// bound not above the upper.
inline constexpr double largest_parameter = 1e30;
inline constexpr std::string_view parameter_too_large =
    " BODYMIX -E- A parameter value is beyond 1e30.";
inline constexpr std::string_view bounds_inverted =
    " BODYMIX -E- The lower bound is above the upper bound.";
inline constexpr std::string_view hard_spheres_too_small =
    " BODYMIX -E- The hard spheres' upper bound is below the spheres' radius.";
// The model cannot be computed at the start values the answers give.
inline constexpr std::string_view start_not_computable =
    " BODYMIX -E- The model cannot be computed at the start values.";

// Series words and type words.
inline constexpr std::string_view test_word = "TEST";
inline constexpr std::array<std::string_view, 4> type_words = {"SPHERE", "CYLINDER", "DUMBBELL",
                                                               "ELLIPSOID"};
// s factors of the angular unit codes 2, 3 and 4: the single-precision values of 0.1, 2π and
// 0.2π, as the program always multiplied them.
inline constexpr std::array<double, 3> unit_factors = {0.10000000149011612, 6.283185005187988,
                                                       0.6283185482025146};

// The curve as the loader read it.
struct MeasuredCurve {
  std::vector<double> s = std::vector<double>(max_input_points);
  std::vector<double> intensity = std::vector<double>(max_input_points);
  std::vector<double> sigma = std::vector<double>(max_input_points);
  int n = 0;
};

// The conditioned curve the fit compares with, and its weights.
struct FitCurve {
  int m = 0;
  std::array<double, max_points> s{}, intensity{}, sigma{}, weight{};
  std::span<const double> s_view() const { return {s.data(), static_cast<std::size_t>(m)}; }
};

// Everything the set-up decides for the rest of the run.
struct BodymixRun {
  std::string title, comment, series_word;
  bool test_series = false;
  double noise = 0;
  MixtureModel model;
  int variables = 0;
  FitCurve curve;
  std::string data_name;    // the data file (or KALEP header) the curve came from
  std::string kept_intensity_name;  // the last KALEP intensity file, the next one's default
  std::string result_name;  // name part of the data file, "test" for a test series
  double c2 = 0;
  NormalDeviates deviates;  // the program's random state, after the test series' noise
};

// The number of phases, "Enter Number of phases" at the terminal; above 10 it is asked again
// at the terminal and stops the run from the answer file.
int read_phase_count(AnswerReader& answers, int default_count);
// Reads the phase table's `count` phases, types, lines and distribution types; returns the
// number of variables. keep_types: a word that names no type keeps the phase's type and its
// lines are read (the test series' second model); else it leaves the phase without type.
int read_phases(AnswerReader& answers, MixtureModel& model, int count, bool keep_types);
// Hands the phases to the package: nVar, every variable varied, start values into x, the
// bounds, and the flags of the start point and the bounds.
void hand_problem(quarn::DataSet& data, const MixtureModel& model, int variables,
                  std::span<double> x);
// Writes the weights w = 1/(σ·√Σ(I/σ)²) of the curve.
void set_weights(FitCurve& curve);
// Reads the curve in the chosen format; its name part (for the result files) into run.
void read_curve(AnswerReader& answers, BodymixRun& run, MeasuredCurve& curve);
// Converts the angular unit, cuts the curve at the asked fraction, joins it to at most 101
// points, adds the floor c2 to I and σ and sets the weights.
void condition_curve(AnswerReader& answers, MeasuredCurve& measured, BodymixRun& run);
// The whole set-up: series, phases, the package's problem, curve, log header.
void run_setup(AnswerReader& answers, quarn::DataSet& data, std::span<double> x,
               BodymixRun& run);

}  // namespace pelmo::bodymix
