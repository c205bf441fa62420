// beadchain: a chain-compatible set of dummy residues with a shell of dummy waters, annealed
// until its scattering fits the distance-distribution file's curve. The run state is held in
// one struct that the steps take; the dialogue reads standard input, so a run replays from an
// answer file.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "chain_penalties.hpp"         // for ChainState
#include "distance_distribution.hpp"   // for ZeroAngleAmplitudes
#include "residue_model.hpp"           // for MoveGrid
#include "residue_scattering.hpp"      // for DebyeTables, PairBins, ResiduePoints
#include "sasdata/pdis_out_file.hpp"   // for PdisOutRun
#include "sys/batch_keys.hpp"          // for RunLog

namespace pelmo::beadchain {

inline constexpr int file_unit = 3;
inline constexpr double max_distribution_radius = 500.5;  // Å, beadchainp's search radius
inline constexpr int log_unit = 4;
inline constexpr int screen = 6;
// Both programs show the help file of beadchain: PELMO\Doc\Beadchain\beadchain.txt.
inline constexpr const char* help_word = "beadchain";
// The texts in which beadchain and beadchainp differ.
struct ProgramTexts {
  const char* version;
  const char* version_line;
  const char* modified_line;
  const char* hint;
  const char* usage_second;
  const char* start_prefix;
};
const ProgramTexts& program_texts(bool distribution_fit);
// The head of every log of beadchain and beadchainp, their shared start prefix ("=== BEADCHAIN"):
// a log name that leads to a file not beginning so is some other file (the data, a model) and
// is refused.
std::string_view log_start_text(bool distribution_fit);

// What the command line or the first questions give.
struct Settings {
  bool distribution_fit = false;  // beadchainp: the model fits p(r) instead of the curve
  bool dialogue = true;
  bool expert = false;
  std::string mode = "User";
  std::string log_name;
  std::string identificator;
  std::string description;
  std::string command_line;
  std::string input;
  std::string symmetry = "P1";
  std::int32_t seed = 0;
  int residues_asym = 0;  // Num_DRs; 0: asked (interactive)
};

// Penalty weights and shape choices.
struct Weights {
  double histogram = 0.001, bond = 0.01, discontiguity = 0.01, peripheral = 1.0;
  double anisometry = 0.1;  // for an expected Prolate or Oblate shape
  std::string shape = "Unknown";
  std::string direction = "Unknown";  // "Along" or "Across" z (P2 only)
  double contrast = 0.03;
  int weighting = 2;
  bool background = true;
  double fix_rf = 0.0, fix_his = 0.0, fix_bnd = 0.0;
};

// Annealing parameters (defaults set from the model).
struct Schedule {
  double temperature = 0.001, factor = 0.9;
  int moved = 1, iterations = 0, successes = 0, min_successes = 0, steps = 100;
};

// Goal value and its parts.
struct Score {
  double f = 0.0, r2 = 0.0, his = 0.0, bnd = 0.0, dis = 0.0, per = 0.0, ani = 0.0;
  double scale = 0.0, background = 0.0;
  std::vector<double> fit;  // F at the knots
};

struct ChainRun {
  Settings settings;
  Weights weights;
  Schedule schedule;
  RunLog log{log_unit};
  double eps = 0.0, tau = 0.0, knot_offset = 0.0, exp_cap = 0.0;
  std::int32_t random_state = 0;
  // Curve.
  PdisOutRun out;
  int n = 0, nfit = 0, angular_unit = 1, knots = 0;
  double dmax = 0.0, rg = 0.0, rsph = 0.0;
  std::vector<double> s_knots, raw_target, target, correction, knot_weight;
  double q_norm = 0.0;
  // Model.
  std::string start_file;
  int neq = 1, residues = 0, core = 0, water_order = 0;
  double rsearch = 0.0;
  MoveGrid move_grid;
  std::vector<std::array<double, 3>> directions;
  ResiduePoints points;
  std::vector<int> fixed;
  BeadEnvelope shell;
  // Scattering and penalties.
  DebyeTables tables;
  PairBins bins;
  std::vector<double> intensity;
  ChainState chain;
  DummyAtomModel graph_model;
  double peripheral_sum = 0.0;
  ZeroAngleAmplitudes zero_angle;
};

// Runs beadchain: arguments are the command line (empty for an interactive run).
void run_beadchain(const std::vector<std::string>& arguments);
// Runs beadchain with the settings given (a test may preset the seed of a dialogue run).
void run_beadchain(ChainRun& run);

// The usage text of the batch mode (each line padded to the longest, then a blank line).
std::vector<std::string> usage_lines(bool distribution_fit);

// Steps of the run, in order.
bool settings_from_command_line(const std::vector<std::string>& arguments, Settings& s);
void set_up_run(ChainRun& run);
void anneal_and_write(ChainRun& run);

// The knot count of nsh Shannon channels: min(int(2·nsh + 0.5), 256).
int default_knots(double nsh);

// The residues moved per trial: m, or 4000 div neq when m·neq exceeds 4000.
int capped_moves(int moved, int neq);
// Iterations int(√((N − Ncore) div neq))·5000 per temperature and the success limits from it.
Schedule schedule_defaults(int residues, int core, int neq);

// Lines on the screen, the log or both.
void to_screen(std::string_view text);
void to_log(std::string_view text);
void to_both(std::string_view text);
void real_to_both(std::string_view caption, double value);
void int_to_both(std::string_view caption, int value);
void text_to_both(std::string_view caption, std::string_view value);
// A number asked in Expert mode, else shown on the screen; always logged.
void expert_int(const ChainRun& run, std::string_view caption, int& value);
void expert_real(const ChainRun& run, std::string_view caption, double& value);

}  // namespace pelmo::beadchain
