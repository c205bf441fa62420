// The simulated annealing of beadshape: the fixing thresholds, the random start, the tuning
// of the initial temperature, the temperature steps with the Metropolis rule, the fixing of
// the core, the re-heats of the Jagged and Keep modes and the Keep mode's list of models.
#pragma once

#include <cstdint>
#include <vector>

#include "bead_run.hpp"                     // for BeadRun, Score
#include "sasdata/dummy_atom_contacts.hpp"  // for MoveEntry

namespace pelmo::beadshape {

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

// Running statistics of the tuning: sums of a series of values.
struct RunningStatistics {
  int count = 0;
  double sum = 0, sum_squares = 0, sum_differences = 0, previous = 0;
  // Mode 0 starts a new series with the value; any other mode adds it.
  void add(double value, int mode);
  double deviation() const;
  double mean() const;
};

// The annealing move: n_mod drawn free atoms (no two of one orbit) with a new state each and
// their mates from the full lists (slots 1–2, then 3–5, then 6–59 of every drawn atom).
// Returns the number of leading entries that carry amplitude changes (Σ m_i).
int dammut59(const SearchVolume& volume, int n_mod, std::vector<MoveEntry>& list,
             std::int32_t& random_state);
// The number of orbits that hold a free atom.
int free_orbits(const SearchVolume& volume);

// Fixing thresholds, then the randomisation of the model (with its captions).
void set_thresholds_and_randomise(BeadRun& run, AnnealingState& state);
// Tuning, parameters and the temperature steps; model and fit files after every step.
void anneal(BeadRun& run, Score current, AnnealingState& state);

// Inserts an accepted model into the kept list (alike models, at most 10 atoms apart, kept
// once; at most 5000, sorted by fVal).
void keep_model(std::vector<KeptModel>& kept, const KeptModel& model);

}  // namespace pelmo::beadshape
