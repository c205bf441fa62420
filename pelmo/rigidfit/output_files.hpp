// The files a rigid-body run rewrites after every temperature step: the model in PDB format
// (its REMARK block, the condition table and every subunit with its mates) and one fit file per
// curve, each written under a temporary name and renamed, so that a stopped run leaves the
// last finished step whole.
#pragma once

#include <string>

#include "run_state.hpp"  // for RigidRun

namespace pelmo::rigidfit {

// Units of the model and fit files.
inline constexpr int model_unit = 22;
inline constexpr int fit_unit = 23;

// The file names: <project>.pdb and <project>-<i>.fit.
std::string model_file_name(const RigidRun& run);
std::string fit_file_name(const RigidRun& run, int curve);

// Writes the model and the fit files of the best model. A file that cannot be written gets a
// message on the screen and the log (the first such message is kept in run.write_failure);
// the run goes on.
void write_step_files(RigidRun& run);

// The lines of the model file before the atoms (REMARK block and condition table).
std::vector<std::string> model_remarks(RigidRun& run);

}  // namespace pelmo::rigidfit
