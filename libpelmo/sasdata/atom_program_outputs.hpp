// The output files the atomic-model programs share: the curve tables of the intensity and fit
// files (each program gives its title, row layout and columns), the amplitude file of the net
// amplitudes, the log's output section with its messages and end line, the summary line of a
// batch and the deletion of the files a batch does not keep.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "sasdata/atom_model_data.hpp"     // for ModelData
#include "sasdata/atom_program_front.hpp"  // for AtomProgramWords, ProgramOption, RunStatus

namespace pelmo {

// Writes a curve table on the unit: the title line as given, then one row per point in the
// row layout with the columns' values in order. False when the file cannot be opened or
// written.
bool write_curve_table(int unit, const std::string& path, std::string_view title_line,
                       std::string_view row_layout,
                       std::initializer_list<std::span<const double>> columns);

// Writes the net amplitudes of the model's s grid to base + ".alm" (the PDB name as title).
bool write_net_amplitude_file(const std::string& base, const ModelData& m, AmplitudeSet& net);

// The writers of a model's fit (null without a fit), intensity and amplitude files; each
// returns false when its file could not be written.
struct AtomOutputWriters {
  std::function<bool()> fit, intensity, amplitudes;
};

// Writes the files through the writers with the log's output section and end line and the
// screen messages; a file that cannot be written is reported and marks the run.
void write_atom_output_section(const AtomProgramWords& words, const std::string& base,
                               ProgramOption option, const AtomOutputWriters& writers,
                               RunStatus& status);

// The closing lines of option 1 (only the shape coefficients were written).
void write_atom_envelope_only_end(const AtomProgramWords& words, const std::string& base);

// Appends the model's line to the summary file; chi null in prediction mode.
void write_atom_summary_line(const std::string& name, double rg, const double* chi);

// Deletes the files a batch does not keep (keep flag N): the save and coefficient files of a
// computed model and, after a fit, the amplitude and intensity files.
void delete_atom_extra_files(const std::string& base, ProgramOption option, bool fitted);

// After the amplitude engine: the screen lines of the shape-coefficient and save files (the
// latter for option 0), the warning of atoms of unknown type, the envelope report on the
// screen and in the log (first labels given) and the shape-coefficient file base + ".flm"
// (an unwritable one reported, marking the run). Returns the coefficient f_00 (0 when the
// file could not be written).
double report_model_and_write_envelope(const AtomProgramWords& words, const std::string& base,
                                       ProgramOption option, const ModelData& m,
                                       std::span<const double> envelope,
                                       std::string_view screen_rg_label,
                                       std::string_view log_rg_label, RunStatus& status);

// The Guinier lines of the radii after a fit: of the measured curve (with its point count
// and error) and of the theoretical one, or the line that says it was not possible.
void log_guinier_radii(bool measured_ok, int points, double rg, double rg_error, bool theory_ok,
                       double rg_theory);

// The warning of an output file that could not be written, on the screen and in the log.
void report_unwritten_atom_file(const std::string& name, RunStatus& status);

}  // namespace pelmo
