// The files atomscat leaves for each model on the shared writers: the X-ray layouts of the fit
// and intensity files, the net amplitudes A − g·C + δρ·B (the save file is
// sasdata/atom_model_data, the output section and deletions sasdata/atom_program_outputs).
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

}  // namespace pelmo::atomscat
