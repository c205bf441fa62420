// What phasebead writes: the phase table, the model files after every temperature step, the
// final report with its fit table and the per-curve fit files.
#pragma once

#include <string>
#include <vector>

#include "phase_run.hpp"  // for Run

namespace pelmo::phasebead {

inline constexpr const char* phase_table_header =
    "(' iPh  nAtom   Vfr   Volume           Center     ',               '     Rg   nGrap   "
    "DisCog' )";
// A blank before every centre coordinate: one of -100 Å or less fills its whole F7.2 field.
inline constexpr const char* phase_table_row =
    "( I3, I7, 2X, F5.3, E10.3, 3(1X,F7.2), F9.2, I4, F12.5)";
inline constexpr const char* fit_title_format =
    "( ' File ', A, ' Chi: ', F7.3,                                       ' Weight: ', F5.3, ' "
    "RelSca:', F6.3 )";

// The header and one row per phase for the model's current states.
std::vector<std::string> phase_table(const Run& run);
// The phase table of the current states to the screen and the log, with the total volume.
void report_phases(const Run& run, bool with_discontiguity);

// Name of the fit file of the curve numbered from 1 over all settings (99 and above share one).
std::string fit_file_name(const std::string& prefix, int curve_number);
// Every output name of the run (model files and fit files).
std::vector<std::string> output_names(const Run& run);
// Stops the run when an output would replace or extend one of its inputs.
void check_output_names(const Run& run);

// prefix.pdb and prefix-0 … prefix-nph.pdb for the best model.
void write_step_files(Run& run);
// The final report, fit table and fit files (the log reopened; closed at the end).
void write_final_report(Run& run);

}  // namespace pelmo::phasebead
