// The state of one rigidfit run: the settings of the dialogue, the model, the curves, the
// penalties and the outside sources (clock, processor time) that tests fix.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "construct_scattering.hpp"   // for Curve, Theory
#include "contact_conditions.hpp"     // for ContactCondition
#include "penalties.hpp"              // for PenaltySettings, PenaltyValues
#include "rigid_model.hpp"            // for Subunit, Symmetry, Bodies
#include "sasdata/body_contacts.hpp"  // for ContactGraph
#include "settings_lines.hpp"         // for RunReport
#include "sys/clock.hpp"              // for LocalClock
#include "sys/command_answers.hpp"    // for CommandAnswers

namespace pelmo::rigidfit {

// The local clock, or a fixed one in tests.
using ClockSource = std::function<LocalClock()>;
// Processor seconds since the start of the annealing, or fixed values in tests.
using CpuSource = std::function<double()>;

// What a run takes from outside the dialogue.
struct Options {
  std::vector<std::string> arguments;  // the command line after the program name
  ClockSource clock;                   // the local clock when empty
  CpuSource cpu_seconds;               // cpusec when empty
};

// The six annealing settings.
struct AnnealingSettings {
  double temperature = 10.0;
  double factor = 0.9;
  int iterations = 0;       // M per temperature step
  int max_successes = 0;
  int min_successes = 0;
  int max_steps = 100;
};

// The settings the dialogue fixes once.
struct RunSettings {
  std::string mode = "User    ";
  bool expert = false;
  bool interactive = true;
  std::string log_name;     // as answered, trailing blanks removed
  std::string project;      // the identificator
  std::string description;  // up to 50 characters
  std::int32_t seed = 0;
  AnnealingSettings annealing;
};

// The directions of the movement limitations: polar angles of each axis and its opposite.
struct AxisDirection {
  double theta = 0, phi = 0;
};

struct RigidRun {
  Options options;
  RunSettings settings;
  std::unique_ptr<CommandAnswers> command;  // the command file's answers, when one is given
  RunReport report;
  double eps = 0;          // 0.01 × the relative machine precision
  double tol = 0;          // eps^0.3, the s tolerance of the curves
  double exponent_cap = 0; // machine constant of code 8
  std::int32_t idum = 0;   // state of the random generator
  std::vector<double> grid_theta, grid_phi;  // Fibonacci directions of order 18
  AxisDirection axis[4][2];                  // X, Y, Z, diagonal; the direction, its opposite

  int planned_subunits = 1;  // n, as answered
  int planned_curves = 1;
  Symmetry symmetry;
  Theory theory;
  std::vector<Subunit> subunits;
  std::vector<Curve> curves;
  Bodies bodies;
  ContactGraph graph;
  std::vector<ContactCondition> conditions;
  std::string conditions_file;
  PenaltySettings penalty;
  PenaltyValues values;
  double total_penalty = 0;
  int fixed_subunits = 0;
  int order_read_first = 0;  // subunit 1's order as read (before the cut)

  CommandAnswers& answers() { return *command; }
  // The annealing: cross terms X_ij by packed pair index (indxpr − 1), the goal, the best
  // model's penalties and the counters of the step line.
  std::vector<std::vector<double>> cross;
  double goal = 0, best_goal = 0, best_penalty = 0;
  PenaltyValues best_values;
  double temperature = 0;
  int step = 0, successes = 0, evaluations = 0;
  double cpu = 0;
  // How far the expansion holds the subunits (filled at the first move).
  ExpansionReach reach;
  // The first file that could not be written (the run then ends with exit status 1).
  std::string write_failure;
  // The directory of the file last chosen in the file dialog (window builds; blank before).
  std::string dialog_directory;
  int plots_drawn = 0;

  int subunit_count() const { return static_cast<int>(subunits.size()); }
  LocalClock now() const { return options.clock ? options.clock() : local_clock_now(); }
  std::vector<SubunitPose> poses() const {
    std::vector<SubunitPose> p;
    for (const Subunit& unit : subunits) p.push_back(unit.pose);
    return p;
  }
};

}  // namespace pelmo::rigidfit
