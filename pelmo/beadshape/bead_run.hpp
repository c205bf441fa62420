// The state of one beadshape run: the settings of the command line or dialogue, the curve at
// the knots, the search volume with its symmetry tables, the goal function's set-up and the
// annealing's counters, passed between the stages of the run.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "sasdata/dummy_atom_amplitudes.hpp"  // for PhaseAmplitudes
#include "sasdata/dummy_atom_contacts.hpp"    // for NeighbourTable, MateTable
#include "sasdata/dummy_atom_model.hpp"       // for DummyAtomModel
#include "sasdata/dummy_atom_penalties.hpp"   // for DummyAtomPenalties
#include "sasdata/pdis_out_file.hpp"          // for PdisOutRun
#include "sasdata/spherical_bessel.hpp"       // for BesselTable
#include "sys/batch_keys.hpp"                 // for RunLog

namespace pelmo::beadshape {

// Units of the run: the input and every model or fit file, the log, the console.
inline constexpr int file_unit = 3;
inline constexpr int log_unit = 4;
inline constexpr int screen = 6;

// Limits of the run.
inline constexpr int max_atoms = 40000;
inline constexpr int max_knots = 256;
inline constexpr int max_order = 20;
inline constexpr int full_mate_slots = 59;
inline constexpr int max_kept_models = 5000;

// One row of the mode table.
struct ModeRow {
  char letter;
  const char* word;
  bool expert, jag, keep;
  int max_steps;
  double atom_factor;
  double schedule;
};

// The mode of an answer's first letter (upper-cased); any other letter gives Fast.
const ModeRow& mode_of_letter(char letter);

// Run settings, filled before the data are read.
struct Settings {
  const ModeRow* mode = nullptr;
  std::string log_name;
  std::string description;
  std::string symmetry = "P1";
  std::string shape = "U";
  std::string direction = "U";
  std::int32_t seed = 0;
  std::string input;
  bool input_from_dialog = false;  // chosen in the window build's file dialog
  bool dialogue = true;
  std::string command_line;
  std::string identificator;
};

// The curve fitted and what it came from.
struct FitCurve {
  PdisOutRun out;     // s in 1/Å, r in Å after the unit conversion
  int n = 0;          // rows of the curve table
  int nf = 0;         // points of the fitted range
  double dmax = 0.0;  // Å
  double rg = 0.0;    // Å
  std::vector<double> knots;      // s_k, 1/Å
  std::vector<double> intensity;  // I_k after the constant subtraction
  double constant = 0.0;
  int order = 10;
};

// The search volume or start model with its symmetry tables.
struct SearchVolume {
  DummyAtomModel model;
  std::string working = "P1  ";    // symbol of the generators and of damsym
  std::string reference = "P1  ";  // symbol as typed
  int ns = 1, ms = 1;
  bool cubic = false, icosahedral = false;
  MateTable mates;  // images under the working symbol
  MateTable extra;  // the 2 (cubic) or 5 (icosahedral) extra images
  std::vector<int> full;          // full_mate_slots per atom, 1-based, 0 empty
  std::vector<int> multiplicity;  // m_i
  std::vector<int> weight;        // w_i
  bool consistent = true;
  int equivalent = 1;  // n_s·m_s of the working symbol
  double rmax = 0.0;   // "Radius of the sphere generated" or the start model's radius
  double radius = 0.0;  // largest atom distance from the origin at the set-up (R)
  std::array<double, 3> origin{};
  std::vector<double> polar;  // (r, cos θ, φ) per atom about the origin
  long long polar_stamp = 0;  // new for every computation of polar (0: none)
  bool start_model = false;
  std::string start_file;  // the start model's file name, when there is one
};

// The values of one evaluated model.
struct Score {
  double r2 = 0.0, los = 0.0, dis = 0.0, per = 0.0, ani = 0.0, kappa = 1.0, f = 0.0;
  int graphs = 0, particles = 0;
};

// The goal function's set-up.
struct Goal {
  NeighbourTable neighbours;
  double contact_radius = 0.0;
  double w_los = 0.0, w_dis = 0.0, w_per = 0.3, w_ani = 0.1;
  bool prolate = false, oblate = false;
  std::string shape_word = "Unknown";
  int direction = 0;  // 0 general, 1 along z, 2 across z
  std::string direction_word = "Unknown";
  int weight_mode = 1;
  std::vector<double> weights;  // W_k
  std::vector<double> log_intensity;
  double d_lin = 0.0, d_log = 0.0;
  double kappa = 1.0;
  bool kappa_fixed = false;
  double volume = 0.0;  // v, Å³
  BesselTable bessel;
  int main_order = 1;
};

// One model of the Keep mode's list.
struct KeptModel {
  double f = 0, r2 = 0, los = 0, kappa = 0;
  std::vector<int> states;
};

// What the annealing leaves for the reports and files.
struct AnnealingState {
  double temperature = 0, schedule = 0.9;
  int n_mod = 1, max_iterations = 0, max_successes = 0, min_successes = 1, max_steps = 100;
  double t_los = 0.05, t_rf = 0.015;
  int step = 0, successes = 0;
  long long evaluations = 0;
  bool core_fixed = false, reduced = false;
  int n_core = 0;
  Score best;
  std::vector<int> best_states;
  std::vector<double> best_fit;  // κ_best·M_k
  std::vector<KeptModel> kept;
};

// Everything the run carries between its stages.
struct BeadRun {
  Settings settings;
  FitCurve curve;
  SearchVolume volume;
  Goal goal;
  PhaseAmplitudes amplitudes;
  RunLog log{log_unit};
  std::int32_t random_state = 0;
  double eps = 0.0, tiny = 0.0, sqrt_tiny = 0.0;
  AnnealingState annealing;
  // The contacts and graphs behind the looseness and discontiguity, kept with the states.
  mutable DummyAtomPenalties penalties;
  // The polar coordinates whose squared radii the penalties keep summed (their stamp).
  mutable long long kept_polar_stamp = 0;
};

}  // namespace pelmo::beadshape
