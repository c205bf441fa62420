// beadshape: a single-phase dummy-atom model of a particle from its distance-distribution
// file, by simulated annealing. The run in its two manners: batch (the command line gives the
// input file and "/key value" switches, nothing is asked) and the dialogue.
#pragma once

#include <string>
#include <vector>

#include "bead_run.hpp"  // for Settings

namespace pelmo::beadshape {

// The usage text of the batch mode, one line per element.
std::vector<std::string> usage_lines();

// Settings from the batch command line (arguments without the program name); a refused key,
// value or file stops the program before anything is written. Returns false for "/help"
// (the usage text has been printed).
bool settings_from_command_line(const std::vector<std::string>& arguments, Settings& settings);

// Steps of a run up to the annealing (banner, dialogue or batch settings, log, curve, model,
// goal function, randomisation); returns the score of the start model.
Score set_up_run(BeadRun& run);

// The whole run; arguments without the program name (empty: the dialogue).
void run_beadshape(const std::vector<std::string>& arguments);
// The whole run from settings already filled (a dialogue when settings.dialogue is set).
void run_beadshape(BeadRun& run);

}  // namespace pelmo::beadshape
