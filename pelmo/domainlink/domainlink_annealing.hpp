// Simulated annealing of the linkers: temperature steps of Metropolis iterations over pivot
// and crankshaft moves, the best model kept, and a report after every step.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "domainlink_moves.hpp"  // for LinkModel, Trial
#include "settings_lines.hpp"    // for RunReport

namespace pelmo::domainlink {

struct AnnealSettings {
  double step = 20.0 * 0.017453292519943295;  // Δω, radians
  double start_temperature = 10.0;
  double factor = 0.9;
  int max_iterations = 0, max_successes = 0, min_successes = 0, max_steps = 100;
};
// The dialogue's defaults for N residues and D domains: I_max = max(50N, 5000D), S_max =
// I_max/10, S_min = max(min(I_max/100, 100), I_max/1000), 100 steps from T0 = 10.
AnnealSettings interactive_settings(int residues, int domains);
// The command file's: T0 = 0, I_max = 1000D, S_max = I_max/10, S_min = I_max/1000, one step.
AnnealSettings command_file_settings(int domains, double step);

// The best model so far.
struct BestModel {
  std::vector<double> xyz;
  std::vector<DomainPose> poses;
  std::vector<CurveFit> fits;
  Penalties penalties;
  std::vector<rigidfit::ContactCondition> conditions;
  std::array<double, 3> centre{};
  double target = 0, penalty = 0;
  // Set after the last step: the warnings of what the order does not hold of this model.
  std::vector<std::string> reach_warnings;
};
BestModel best_of(const LinkModel& model);

// What the report after a temperature step shows.
struct StepState {
  int step = 0;
  double temperature = 0;
  int successes = 0;
  long evaluations = 0;
  // The trials of the whole annealing refused because they took a residue or domain the order
  // of the amplitudes holds out of its reach.
  long refused_for_reach = 0;
};

// The best model's curves computed with the amplitudes expanded about its own centre: its fits
// and target; returns the warnings of the residues and domains the order does not hold there.
std::vector<std::string> refit_best(const LinkModel& model, BestModel& best);

// Runs the annealing from the current model; after every step calls after_step with the best
// model. Ends after max_steps steps, at a step with at most min_successes successes, or when no
// valid move can be drawn (1000·N + 1000 draws; also with max_iterations = 0), then with
// " All atoms are fixed. Nothing to mutate". cap is the largest exponent of the acceptance test.
// Before the last step's report the best model is fitted about its own centre (refit_best).
// Returns the state of the last step.
StepState anneal(LinkModel& model, const AnnealSettings& settings, double cap, std::int32_t& seed,
                 BestModel& best, rigidfit::RunReport& report,
                 const std::function<void(const StepState&, const BestModel&)>& after_step);

// The lines that close a run some of whose trials were refused for the reach of an order (none
// when none was).
std::vector<std::string> refused_reach_lines(long refused, int order);

inline constexpr const char* nothing_to_mutate = " All atoms are fixed. Nothing to mutate";
inline constexpr const char* annealing_started =
    " ====  Simulated annealing procedure started  ====";

}  // namespace pelmo::domainlink
