// The inputs of a rigidfit run as the dialogue (or the command file) delivers them: the
// curves with their constructs, units and fitting ranges, and the subunits with their
// amplitudes, atoms, initial poses and movement limitations.
#pragma once

#include <string>
#include <string_view>

#include "run_state.hpp"  // for RigidRun

namespace pelmo::rigidfit {

// Questions 8 to 11 and the loading of curve i (1-based); the log is opened anew when the
// first curve has loaded, with the run settings written to it.
void read_curve(RigidRun& run, int i);
// Questions 12 to 17 and the loading of subunit j's amplitudes and atoms.
void read_subunit(RigidRun& run, int j);
// After the last subunit: the expansion centre of the amplitudes (the subunits' centre as far
// as the symmetry lets the frame move), every subunit placed about it, and a warning to screen
// and log for each subunit whose distance from it leaves the order short within the curves.
void place_subunits(RigidRun& run);

// The construct question: the default shows first and last; an answer of one or two integers
// (blanks, commas or semicolons between) replaces them, any other word asks again.
void conslist(std::string_view prompt, int& first, int& last);

// The PDB file of an amplitude file's source name: the name with its path, the extension after
// the last "." of its file-name part replaced by "pdb" (added when it has none).
std::string pdb_file_for(std::string_view source_name);

// The head of every log of rigidfit, before the time stamp.
inline constexpr std::string_view rigidfit_log_start_text = "  === RIGIDFIT06  started at";
// The run-settings lines of the log, written when it is first opened.
void write_log_settings(RigidRun& run);

}  // namespace pelmo::rigidfit
