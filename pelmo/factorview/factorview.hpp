// The run of factorview: start-up, command line, the dialogue for the data file, the
// decomposition and component count, the files, the log and plot, and the clean-up.
#pragma once

#include <string>

namespace pelmo::factorview {

// The program word of the frame.
inline constexpr const char* help_word = "factorview";

// Runs factorview from the program's command line; returns the exit status.
int run_factorview();

}  // namespace pelmo::factorview
