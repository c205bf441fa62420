// The files a rigid-body run rewrites after every temperature step: the model in PDB format
// (its REMARK block, the condition table and every subunit with its mates) and one fit file per
// curve, each written under a temporary name and renamed, so that a stopped run leaves the
// last finished step whole.
#pragma once

#include <functional>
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

// The atoms of a subunit at its best pose with their mates of the symmetry, each block as
// written by the library's PDB writer and followed by TER, onto the open model unit.
void write_subunit_atoms(const Symmetry& symmetry, const Subunit& unit);
// Opens the name on the unit as a whole file of the output service (see FileRole), lets `write`
// fill it (a Failure it throws counts as a failed write) and closes it, when every record
// reached it, under its name; false when any of it fails. A name that leads to an input of the
// run stops the run.
bool write_whole_file(int unit, const std::string& name, const std::function<void()>& write);
// The message of a file that could not be written, to the screen and the log; the first one
// is kept in run.write_failure.
void report_write_failure(RigidRun& run, const std::string& name);

// The lines of the model file before the atoms (REMARK block and condition table).
std::vector<std::string> model_remarks(RigidRun& run);
// The REMARK block alone: description, step line, penalty lines, centre and chi line.
std::vector<std::string> remark_block(RigidRun& run);
// The condition table of the model file: its header and one line per condition, measured on
// the bodies at the best poses.
std::vector<std::string> condition_remarks(const RigidRun& run, const Bodies& best);

}  // namespace pelmo::rigidfit
