// The files atomscat leaves for each model: the log's fixed parts, the fit, intensity and
// net-amplitude files with their log lines, the summary line of a batch and the deletion of
// the files a batch does not keep (the save file is sasdata/atom_model_data).
#pragma once

#include <span>
#include <string>
#include <vector>

#include "atomscat.hpp"                     // for ProgramOption, RunStatus
#include "curve_fit.hpp"                    // for ExperimentalCurve, FitResult
#include "sasdata/atom_model_data.hpp"      // for ModelData
#include "sasdata/solution_intensity.hpp"  // for PartialIntensities, SolventParameters

namespace pelmo::atomscat {

// The version line that opens and closes each log.
inline constexpr const char* log_version_line = "   A T O M S C A T    Version 2.7  -- 05/11/09 ";

// Writes the opening lines of the log of options 0 and 1.
void write_log_header();
// Writes the log of a restored model up to its structural lines, and the screen report.
void log_restored_model(const std::string& save_file, const ModelData& m);

// What the output files of a model are made of.
struct OutputSet {
  std::string base;
  const ModelData& model;
  const PartialIntensities& partials;
  const SolventParameters& parameters;
  std::span<const double> g, intensity;
  const ExperimentalCurve* curve;  // null without a fit
  const FitResult* fit;
  std::string fit_title;
};

// Writes the fit file (when fitted), the intensity file and the net amplitudes, with the log's
// output section and end line; a file that cannot be written is reported and marks the run.
void write_model_outputs(const OutputSet& out, ProgramOption option, RunStatus& status);

// Appends the model's line to the summary file; chi null in prediction mode.
void write_summary_line(int summary, const std::string& input, double rg, const double* chi);

// Deletes the files a batch does not keep (keep flag N).
void delete_extra_files(const std::string& base, ProgramOption option, bool fitted);

}  // namespace pelmo::atomscat
