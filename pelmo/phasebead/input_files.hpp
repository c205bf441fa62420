// Reading the master file, the control files and the curves' data files of phasebead.
#pragma once

#include <string>

#include "phase_run.hpp"  // for Run, Setting

namespace pelmo::phasebead {

// Reads the master file and every setting it names; false when the master file or one of
// its control files cannot be opened (the caller asks for the master file again). A file
// that ends early or holds a non-number where a value is read stops the run.
bool read_master_file(Run& run, const std::string& path);
// Reads the control file of a setting, its curves and its resolution tables; false when the
// control file cannot be opened.
bool read_control_file(Run& run, Setting& setting, int number);

}  // namespace pelmo::phasebead
