// The steps of the annealing that beadchain and beadchainp share: the schedule questions, the
// trial move with its mates and changed waters, the trial penalties, the commit of an
// accepted move and the parts of the model file.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "beadchain.hpp"  // for ChainRun, Score

namespace pelmo::beadchain {

// One trial: the moved list (residues with their mates, then the waters whose radius changed)
// with the trial positions, shell, changed pairs, intensity and chain state.
struct Trial {
  std::vector<int> moved;
  std::vector<std::array<double, 3>> xyz;
  BeadEnvelope shell;
  std::vector<ChangedPair> changed;
  std::vector<double> intensity = std::vector<double>(max_knots, 0.0);
  ChainState chain;
  double peripheral_sum = 0.0;
};

// The best state so far.
struct Best {
  Score score;
  std::vector<std::array<double, 3>> xyz;
};

// Asks (Expert) or shows the annealing parameters; all are logged.
void ask_schedule(ChainRun& run);
// Moves the residues of the asymmetric part and their mates; false when no anchor lands
// inside the search sphere in the bounded tries.
bool drmmove(ChainRun& run, Trial& t);
// Adds the waters whose shell radius changed (their polar radius set to the trial radius);
// false, after the warning, when the list would pass 4000 points.
bool add_waters(ChainRun& run, Trial& t);
// The accepted radii of the waters of a dropped move.
void restore_water_radii(ChainRun& run, const Trial& t);
// Chain, discontiguity, peripheral and anisometry terms of the trial into the score.
void trial_penalties(ChainRun& run, Trial& t, Score& score);
// Commits an accepted move (positions, bins, shell, chain state, peripheral sum, intensity).
void accept(ChainRun& run, Trial& t);
// Moves the residues' centre to the origin, builds the shell, the waters and the intensity
// again, and scores the model with the current penalties and a fit of the scale alone.
Score recentred_score(ChainRun& run);
// Opens a result file on unit 3 (or another unit) from its start; it takes its name at the
// close, and a write that fails stops the run with the name and the reason.
void open_output(const std::string& name, int unit = file_unit);
// Opens the model file <identificator>.pdb and writes its first lines: the project
// description and the step line.
void open_model_file(const ChainRun& run, const std::string& step);
// The end of a temperature step: false (after the screen line when every atom is fixed)
// when the annealing stops, else the temperature and the peripheral weight are lowered.
bool cool_down(ChainRun& run, int successes, double& temperature);
// The centre line and excluded volume, and the atom records of the model file.
void write_model_centre(const ChainRun& run, const std::vector<std::array<double, 3>>& xyz);
void write_atom_records(const ChainRun& run, const std::vector<std::array<double, 3>>& xyz);

}  // namespace pelmo::beadchain
