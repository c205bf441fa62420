// The state of one phasebead run: settings and their curves, the desired phase values, the
// multiphase model with its tables, the penalty weights and the annealing's parameters and
// best model, handed between the stages of the run.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "sasdata/dummy_atom_amplitudes.hpp"  // for PhaseAmplitudes
#include "sasdata/dummy_atom_contacts.hpp"    // for NeighbourTable, MateTable
#include "sasdata/dummy_atom_model.hpp"       // for DummyAtomModel
#include "sasdata/dummy_atom_penalties.hpp"   // for DummyAtomPenalties
#include "sasdata/spherical_bessel.hpp"       // for BesselTable
#include "sys/batch_keys.hpp"                 // for RunLog
#include "sys/clock.hpp"                      // for LocalClock

namespace pelmo::phasebead {

// Units of the run.
inline constexpr int file_unit = 3;
inline constexpr int log_unit = 4;
inline constexpr int screen = 6;
inline constexpr int keyboard = 5;

// Limits of the program's tables.
inline constexpr int max_settings = 7;
inline constexpr int max_curves = 20;
inline constexpr int max_points = 500;
inline constexpr int max_phases = 4;
inline constexpr int max_atoms = 20000;
inline constexpr int max_fold = 20;
inline constexpr int knot_count = 256;
inline constexpr int max_states = 5;
inline constexpr int max_fit_number = 99;

inline constexpr const char* version = " Version 1.44 ";

// One curve of a setting: the experimental values after the constant and scale, the model.
struct Curve {
  std::string file;
  std::array<double, max_phases> contrast{};
  double scale = 1.0, constant = 0.0, weight = 1.0;
  std::vector<double> intensity, sigma;  // I = |I − b|·f, σ = |σ·f| + tiny
  double normaliser = 0.0;               // Σ (I/σ)²
  double rg_experiment = 0.0;            // Å
  double k = 1.0;                        // scale factor of the last evaluation
  std::vector<double> model;             // smeared model at the s points (unscaled)
  std::vector<double> knot_model;        // the unsmeared curve on the knots behind model
};

// The knot intervals of a setting's integration abscissae as the linear regridding finds
// them, kept with the abscissae and knots they were found for; not usable when an abscissa
// lies out of the knots' range (the regridding then warns on every call).
struct RegridPlan {
  std::vector<double> nodes, weights, knots;
  int n = 0, nfold = 0;
  bool usable = false;
  std::vector<int> interval;  // 0-based start knot of each abscissa, stride 20
  // The same per abscissa for blocks of four s points, the four side by side for each
  // abscissa of the block: start knot, x − knot, knot interval and weight (a point past the
  // end has weight 0).
  std::vector<int> block_interval;
  std::vector<double> block_offset, block_step, block_weight;
};

// One instrument setting: its s grid, resolution tables and curves.
struct Setting {
  std::string control;
  int guinier = 0;  // estrg type; negative: no Rg estimate
  std::string resolution_file;
  int set = 1;
  std::string title;
  int n = 0;
  double unit = 1.0;  // 0.1 when s is given in 1/nm
  std::vector<double> s;
  int nfold = 1;
  std::vector<double> nodes, weights;  // (20, n) tables
  std::vector<Curve> curves;
  RegridPlan plan;
};

// The fixed outside values the run takes: the clock (its time of day is the seed).
struct Options {
  LocalClock clock;
};

// The value of one evaluation of the goal and its parts.
struct Score {
  double f = 0, d = 0, q = 0, loose = 0, discontiguity = 0, volume = 0, rg = 0, centre = 0;
  double s = 1.0;
  std::vector<double> k;  // per curve, over all settings in order
};

// Per-phase measures of a model state.
struct PhaseMeasures {
  std::vector<int> count;
  std::vector<std::array<double, 3>> centre;
  std::vector<double> rg;
  std::vector<int> graphs;
  std::vector<double> own;  // discontiguity measure of the phase
  double all = 0.0;         // discontiguity over all non-solvent atoms
};

// The curve synthesis of a trial made on the threads that sum its columns (see
// synthesis_follow_up): the knot curve of every curve of the settings in order, which curves
// must be smeared whatever their knot curve, and the columns the models were made from.
struct TrialSynthesis {
  std::vector<std::vector<double>> knot_curve;
  std::vector<char> smear_anyway;
  const PhaseAmplitudes* columns = nullptr;  // null: no models made
};

struct Run;

// The phase-pair columns of a trial, summed from the current amplitudes and the move without
// writing an amplitude set; the columns its move does not change are kept equal to the
// current ones, so that a trial copies only the columns its rejected predecessor changed.
class TrialAmplitudes {
 public:
  // After any change of the current amplitudes other than by accept.
  void invalidate() { whole_ = true; }
  // The columns of the current amplitudes with the move applied (its first `picked` entries
  // the picked atoms); the amplitude sets of the result are empty. The job is done meanwhile
  // (see damupd_columns).
  // The follow-up runs on the threads that sum the columns (see damupd_columns).
  const PhaseAmplitudes& update(const Run& run, const std::vector<MoveEntry>& list, int picked,
                                const std::function<void()>& job = {},
                                const ColumnFollowUp& follow_up = {});
  // The result of the next update (its columns as they are now).
  const PhaseAmplitudes& values() const { return values_; }
  // Applies the last move to the current amplitudes (their columns become the trial's).
  void accept(Run& run);

 private:
  PhaseAmplitudes values_;
  std::vector<bool> differs_;  // per phase code: its columns may differ from the current
  bool whole_ = true;
  std::vector<int> atoms_, old_b_, new_b_;
  int picked_ = 0;
};

struct Run {
  Options options;
  double tiny = 0.0, c8 = 0.0;
  std::string log_name, prefix, description, master, model_file;
  std::string stamp;  // "Www Mmm dd hh:mm:ss yyyy"
  std::int32_t random_state = 0;

  std::array<double, max_phases> desired_volume{}, desired_fraction{}, desired_rg{};
  std::array<int, max_phases> desired_graphs{};
  std::vector<Setting> settings;
  double weight_sum = 0.0, weighted_points = 0.0;

  std::vector<double> knots;
  int order = 14;
  DummyAtomModel model;
  std::vector<double> polar;
  BesselTable bessel;
  std::string symbol = "P1  ";
  int main_order = 1, equivalent = 1;
  MateTable mates;
  std::vector<int> symmetry_weight;
  NeighbourTable neighbours;
  // The contacts, graphs and centres of the states, kept from trial to trial (reset with the
  // neighbour table), and the looseness of an atom by its contact counts.
  DummyAtomPenalties penalties;
  std::vector<double> looseness_terms;
  double looseness_preference = 0.0;
  int phases = 1;
  double atom_volume = 0.0;

  double preference = 0.3, w_loose = 50, w_discontiguity = 50, w_volume = 50, w_rg = 0;
  double w_centre = 0, w_peripheral = 50;
  bool overall_fixed = false, individual_fixed = false;
  double overall = 1.5e13;

  double temperature = 10, schedule = 0.9;
  int max_iterations = 0, max_successes = 0, min_successes = 0, steps = 100;
  bool plot = false;

  PhaseAmplitudes amplitudes;  // of the current model
  TrialAmplitudes trial;
  TrialSynthesis synthesis;
  std::vector<int> best_states;
  Score best;
  double current_value = 0.0;
  int evaluations = 0, last_step = 0;
  bool stalled = false;  // the annealing ended on a step with too few successes
  std::array<std::string, 2> progress;  // the lines of the last temperature step

  RunLog log{log_unit};
};

}  // namespace pelmo::phasebead
