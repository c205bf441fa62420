// rigidfitcv: rigidfit's model, penalties, annealing and files for contrast-variation series
// of X-ray and neutron curves, with four info files in place of most of the dialogue and the
// subunits' amplitudes computed from their atomic models.
#pragma once

#include <string>

#include "contrast_fit.hpp"  // for ContrastModel, AmplitudeSource
#include "run_state.hpp"     // for RigidRun, Options

namespace pelmo::rigidfitcv {

// A run: rigidfit's state and the contrast model.
struct ContrastRun {
  rigidfit::RigidRun run;
  ContrastModel model;
  AmplitudeSource amplitudes = compute_kind;
  std::string resolution_file;
};

// The whole run on the console units; every fatal stop leaves rigidfit.err first.
void run_rigidfitcv(const rigidfit::Options& options, const AmplitudeSource& amplitudes = compute_kind);

// The steps up to the annealing settings (the info files, the penalties and the steps).
void prepare_contrast_run(ContrastRun& cv);
// The amplitudes, the sums, the initial fit and its lines.
void initial_contrast_fit(ContrastRun& cv);
// The model file and one fit file per curve of the best model.
void write_contrast_files(ContrastRun& cv);
// The lines of the model file before the atoms.
std::vector<std::string> contrast_model_remarks(ContrastRun& cv);

// Reads the curves info file open on `unit`; false when it is refused (asked again).
bool read_curves_info(ContrastRun& cv, int unit);
// Reads the subunits info file open on `unit`; false when refused.
bool read_subunits_info(ContrastRun& cv, int unit);
// Reads the cross-dependencies file open on `unit`; false when refused.
bool read_cross_dependencies(ContrastRun& cv, int unit);
// The file a subunit line names: the name up to and including its first ".", then "pdb".
std::string subunit_pdb_file(std::string_view name);
// The words of an info-file line: split at blanks and commas, quotes keeping a word together.
std::vector<std::string> info_words(std::string_view line);

// Stop and refusal texts of the info files.
inline constexpr const char* errors_in_line = " Errors in comand line are encountered: ";
inline constexpr const char* weights_not_positive =
    " Sum of the curve weights should be positive: ";
inline constexpr const char* too_few_points = " Too few points in data file ";
inline constexpr const char* empty_sample = " No subunit in the sample of the curve ";

}  // namespace pelmo::rigidfitcv
