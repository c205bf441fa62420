// duogrid: a heterodimer of two subunits from their multipole amplitudes, found by rolling the
// moving subunit A over the envelope of the fixed subunit B. Batch (files and a speed letter on
// the command line), restoration of one logged solution, or a dialogue with a solution loop.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tool_frame.hpp"  // for ToolClocks

namespace pelmo::duogrid {

// The search settings of a batch mode letter: "F" grid order 9 and 30°, "S" order 13 and 10°,
// anything else order 11 and 15°.
struct SearchMode {
  int grid_order = 11;
  double increment = 15.0;
};
SearchMode search_mode(std::string_view letter);

// The names of a restoration of solution nn from a log: the new log name (the old one without
// its last four characters, "-", nn, ".log"), the model (that name with "pdb" for its last three
// characters) and the fit file (the model name with "fit" for its last three).
struct RestoredNames {
  std::string log, model, fit;
};
RestoredNames restored_names(std::string_view log, int nn);

// Runs the program on its command-line arguments.
void run_duogrid(const std::vector<std::string>& arguments, const amptools::ToolClocks& clocks);

}  // namespace pelmo::duogrid
