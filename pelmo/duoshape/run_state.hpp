// The run state of duoshape: the two curves with their working grids, the ellipsoid results,
// the envelope model and its fit settings, and the progress of the current stage. One instance
// lives for the whole run; the evaluation routine reads and writes it between optimiser calls.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "ellipsoid_scattering.hpp"       // for EllipsoidTable
#include "envelope_scattering.hpp"        // for PowerCoefficients, ThreeJTable
#include "sasdata/amplitude_files.hpp"    // for ShapeCoefficients
#include "sasdata/multipole_algebra.hpp"  // for TranslationCoefficients
#include "sys/clock.hpp"                  // for LocalClock

namespace pelmo::duoshape {

// The version field of the welcome line and the report, 32 characters.
inline constexpr const char* version_field = "DUOSHAPE v2.04e  26/05/01 18:52 ";

// Stage codes of the stage list.
inline constexpr int stage_monomer_ellipsoid = 3;
inline constexpr int stage_dimer_ellipsoid = 2;
inline constexpr int stage_envelope = 1;

// Call modes of the evaluation routine.
inline constexpr int call_evaluate = 1;
inline constexpr int call_final = 11;

// Optimiser arrays: at most 128 parameters and 644 residuals per stage.
inline constexpr int max_parameters = 128;
inline constexpr int max_residuals = 644;
// Raw points a curve may hold and working points after joining.
inline constexpr int max_raw_points = 2048;
inline constexpr int max_working_points = 256;
// Directions of the order-14 grid.
inline constexpr int grid_directions = 611;

// Where the program's clock readings come from (tests set a fixed clock).
using ClockSource = std::function<LocalClock()>;

// One measured curve (monomer or dimer) and everything derived from it.
struct CurveState {
  bool present = false;
  std::string file_name;  // as answered, trimmed
  std::string title;
  std::vector<double> s, i, sigma;  // raw points, s in Å⁻¹ after the unit factor
  double relative_error = 0.0;
  bool errors_usable = false;
  int unit_code = 1;
  double rg = 0.0, porod_volume = 0.0, i0 = 0.0;  // invexp
  double smax_answer = 0.0;  // Smax asked
  double smax = 0.0;         // Smax taken
  double channel = 0.0;      // Shannon channel width π/(3 Rg), Å⁻¹
  double width = 0.0;        // region width in channels
  int fitted = 0;            // raw points fitted, n
  // Working curve.
  std::vector<double> ws, wi, wsigma, ws2;
  double norm = 0.0;
  int points() const { return static_cast<int>(ws.size()); }
  // Best ellipsoid.
  double a = 0.0, b = 0.0, c = 0.0, bsc_ell = 0.0, v_ell = 0.0;
  int n_ell = 0;
  std::vector<double> w_ell;
  double ell_factor = 1.0;  // k of the last ellipsoid evaluation
  double ell_start_f = 0.0;
  std::vector<double> ell_intensity;  // k·I_ell on the ellipsoid region at the last call
  // Reference ellipsoid envelope.
  ShapeCoefficients ell_flm;
  double bsc_ell_flm = 0.0, rg_env = 0.0, v_env = 0.0;
  std::vector<double> i_ell, i_ell_flm;
  // Filters.
  char inhomogeneity_filter = 'N', truncation_filter = 'N';
  // Envelope fit.
  int lo = 1, hi = 1;           // multiplier region, 1-based
  std::vector<double> weight;   // w_i after the common norm
  double scale = 1.0;           // c
  std::vector<double> calculated;  // I_c on the working grid
  double sum_squares = 0.0, chi = 0.0, chi_relative = 0.0;
  std::vector<double> residual;  // R of each working point
};

// The whole run.
struct RunState {
  ClockSource clock;
  bool expert = false;
  std::array<int, 4> stages{-1, -1, -1, -1};
  int stage = 0;
  int call_mode = call_evaluate;
  int evaluations = 0;
  int iteration = 0;
  double eps = 0.0;  // machine precision, floor of errors and steps
  CurveState mono, dimer;
  std::string output_name, base;  // base: the output name without its last three characters
  bool write_failed = false;
  EllipsoidTable ellipsoid_table;
  // Envelope model.
  ShapeCoefficients shape;
  std::string start_shape;
  int order = 4, li = 9, ltr = 14;
  double layer = 3.0;
  double v_des = 0.0, v_mod = 0.0;
  char adjust_volume = 'Y', adjust_distance = 'Y', adjust_fraction = 'N';
  double half_distance = 0.0, fraction = 0.0;
  double re_f00 = 0.0;
  int p_distance = 0, p_fraction = 0;  // 1-based positions in X, 0 when absent
  int parameters = 0, residuals = 0;
  ThreeJTable three_j;
  PowerCoefficients fp;
  std::vector<int> amplitude_mask;
  TranslationCoefficients translation;
  double translation_distance = -1.0;
  // Fit settings.
  int weighting = 0, complexity_type = 0, complexity_usage = 1;
  double c_des = 0.0, mw = 0.0, rg_des = 0.0;
  double lambda_d = 0.001, lambda_h = 0.0, lambda_e = 0.0, lambda_v = 0.0, lambda_n = 0.1;
  double lambda_c = 0.01;
  std::vector<double> w_ref;  // l = 1..L at index l
  int iteration_limit = 50;
  // Results of the last evaluation.
  double volume = 0.0, rg = 0.0, xc = 0.0, yc = 0.0, zc = 0.0;
  double grid_volume = 0.0, sort = 0.0, negativity = 0.0, entropy = 0.0, rmax = 0.0;
  double stri = 0.0, scur = 0.0, complexity = 0.0, penalty = 0.0, ellipsoid_deviation = 0.0;
  double harmonic_deviation = 0.0, f = 0.0;
  std::vector<double> harmonic_power;  // P(l), l = 1..L at index l
  // Progress.
  int last_printed = 0;
  char carry_on = 'Y';
  double best = 0.0;
  std::string status_text = std::string(75, ' ');
  bool stopwatch_started = false, estimate_shown = false;
  int stopwatch_evaluations = 0;
};

// The date "dd-Mmm-yyyy", the time "hh:mm:ss" and the 24-character stamp from the run's clock.
std::string run_date(const RunState& run);
std::string run_time(const RunState& run);
std::string run_stamp(const RunState& run);

// Ends the run with "STOP" and the message on the error stream (exit status 1).
[[noreturn]] void stop(std::string_view message);

// The normal end inside the envelope stage (" Normal termination."), thrown to the run loop.
struct NormalEnd {};
// Writes "STOP" and " Normal termination." on the error stream and ends the run (status 0).
[[noreturn]] void finish_normally();

}  // namespace pelmo::duoshape
