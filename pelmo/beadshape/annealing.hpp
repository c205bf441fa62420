// The simulated annealing of beadshape: the fixing thresholds, the random start, the tuning
// of the initial temperature, the temperature steps with the Metropolis rule, the fixing of
// the core, the re-heats of the Jagged and Keep modes and the Keep mode's list of models.
#pragma once

#include <cstdint>
#include <vector>

#include "bead_run.hpp"                     // for BeadRun, Score
#include "sasdata/dummy_atom_contacts.hpp"  // for MoveEntry

namespace pelmo::beadshape {

// A trial: the move applied to the states, the trial intensity columns (and, from
// evaluate_trial, the whole trial amplitudes) with its score.
struct Trial {
  std::vector<MoveEntry> list;
  int amplitude_entries = 0;
  PhaseAmplitudes amplitudes;
  std::vector<std::vector<double>> columns;
  Score score;
  // The list's atoms, old and new state indices as the amplitude update takes them (kept from
  // trial to trial).
  std::vector<int> atoms, old_states, new_states;
};

// Applies the trial's move to the states (forward) or undoes it.
void apply_states(BeadRun& run, const std::vector<MoveEntry>& list, bool forward);
// The intensity columns of the trial from the current amplitudes and the move, without
// writing an amplitude set, and the score of the trial states; the states are left changed
// (apply_states undoes them, accept_trial takes the trial).
void score_trial(BeadRun& run, Trial& trial, double eps_log);
// Trials of at least this many knots times packed (l, m) indices sum their columns on the
// calling thread while a second one takes the penalties of the trial states.
inline constexpr long long overlapped_trial_work = 4000;
// The threads a trial of this run is scored with: 2 for such work unless OMP_NUM_THREADS (or
// a build without OpenMP) allows only one, else 1. The score is the same at any count.
int trial_team(const BeadRun& run);
// Makes a scored trial the current model's amplitudes: the move is added to the current
// sets and the trial's columns become the current ones.
void accept_trial(BeadRun& run, Trial& trial);
// As score_trial, with the whole trial amplitudes (sets and columns) in trial.amplitudes.
void evaluate_trial(BeadRun& run, Trial& trial, double eps_log);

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
