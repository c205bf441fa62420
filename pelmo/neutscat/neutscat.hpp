// neutscat: the neutron scattering of an atomic model in solution from the multipole amplitudes
// of its atoms (weighted by scattering lengths for the D2O fraction of the solvent, the
// perdeuteration of each chain and the exchange of labile hydrogens), its excluded volume and
// hydration shell; the fit to a measured curve smeared with the instrument resolution; the
// files of each model. The front end, batch frame and output section are atomscat's, from the
// library, with neutscat's words, keys and layouts.
#pragma once

#include <string>
#include <vector>

#include "sasdata/atom_program_front.hpp"  // for AtomProgramWords, GridParameters, ProgramOption

namespace pelmo::neutscat {

// The words of neutscat in the shared front end.
extern const AtomProgramWords program_words;

// The run parameters, one set per process; batch keys and dialogue answers write the same
// fields. Each default is stated here once.
struct Options {
  bool batch = false;
  ProgramOption option = ProgramOption::amplitudes;
  GridParameters grid;
  double s_max_key = 0.5;  // the /sm value, restored at the start of every model
  int unit = 1;
  double d2o_fraction = 1.0;
  bool shell_contrast_given = false;  // /dro replaces the default 0.1·ρs
  double shell_contrast = 0;
  double perdeuteration = 0;  // /per, used when 0 < value ≤ 1
  std::string resolution_file;
  std::string data_file;  // used whole, as the resolution file name
  bool keep = false;
  bool fit = false;
  bool explicit_hydrogens = false;
};

// Runs neutscat with the program's arguments (argv without the program name); returns the
// exit status of a run that ends normally (0, or 1 after a skipped model or unwritten file).
int run_neutscat(const std::vector<std::string>& arguments);

// Processes one model (a PDB file, or a save file for the restore option) with the options.
// In batch mode a model file that cannot be opened or a save file that cannot be read is
// reported and skipped (the run then ends with status 1); the dialogue asks for another save
// file.
void process_model(const std::string& input, Options& options, RunStatus& status);

// The output stem of a restored model, from the PDB file name its save file keeps: the NAME
// element (atom_file_name_element), cut before a first "." when it holds one (and then
// without a leading "PDB", or "pdb" when the stored name begins so).
std::string restored_stem(const std::string& stored_pdb_name);

// Units of the files of a model.
inline constexpr int log_unit = atom_log_unit;
inline constexpr int model_unit = atom_model_unit;
inline constexpr int work_unit = atom_work_unit;
inline constexpr int summary_unit = atom_summary_unit;

}  // namespace pelmo::neutscat
