// atomscat: the X-ray scattering of an atomic model in solution from the multipole amplitudes
// of its atoms, excluded volume and hydration shell; the fit of the curve to an experimental
// one; the files of each model (log, save file, shape coefficients, intensities, fit, net
// amplitudes). A dialogue for one model, or a batch command line over a list of models.
#pragma once

#include <string>
#include <vector>

#include "sasdata/atom_program_front.hpp"  // for ProgramOption, RunStatus, GridParameters

namespace pelmo::atomscat {

using pelmo::ProgramOption;
using pelmo::RunStatus;

// The words of atomscat in the shared front end.
extern const AtomProgramWords program_words;

// The run parameters, one set per process; batch keys and dialogue answers write the same
// fields. Each default is stated here once.
struct Options {
  bool batch = false;
  ProgramOption option = ProgramOption::amplitudes;
  GridParameters grid;
  int unit = 1;
  bool unit_given = false;
  double solvent_density = static_cast<double>(0.334f);
  double shell_contrast = 0.03;
  bool keep = false;
  bool fit = false;
  char subtract_constant = 'N';
  bool explicit_hydrogens = false;
  std::string data_file;  // used whole: a name cut to 40 characters named another file
};

// Runs atomscat with the program's arguments (argv without the program name); returns the
// exit status of a run that ends normally (0, or 1 after a skipped model or unwritten file).
int run_atomscat(const std::vector<std::string>& arguments, const std::string& program_path);

// Processes one model (a PDB file, or a save file for the restore option) with the options;
// summary is the open summary unit in batch mode, 0 otherwise. A model file that cannot be
// opened or a save file that cannot be read is reported and skipped (the run then ends with
// status 1).
void process_model(const std::string& input, Options& options, RunStatus& status, int summary);

// Volume of solvent that a dummy residue displaces beyond its atom's volume, Å³.
inline constexpr double dummy_residue_volume = 220.0;

// Units of the files of a model.
inline constexpr int log_unit = atom_log_unit;
inline constexpr int model_unit = atom_model_unit;
inline constexpr int work_unit = atom_work_unit;
inline constexpr int summary_unit = atom_summary_unit;

}  // namespace pelmo::atomscat
