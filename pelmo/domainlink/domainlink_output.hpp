// What domainlink writes: the progress lines after every temperature step, the model file of
// the best model (remarks, chain, domain blocks, symmetry mates), the fit files and the
// theoretical curves of the constructs.
#pragma once

#include <string>
#include <vector>

#include "domainlink_annealing.hpp"  // for BestModel, StepState

namespace pelmo::domainlink {

// " j: ... T: ... Suc: ... Eva: ... CPU: ... F: ... Pen: ..." of a step (prefix " j: " or
// "REMARK j: ").
std::string progress_line(std::string_view prefix, const StepState& state, double cpu_seconds,
                          const BestModel& best);
// "( ' The best chi values:', 10F8.5)" with sqrt(chi²) per curve (prefix " The" or "REMARK The").
std::string chi_line(std::string_view prefix, const BestModel& best);

// The atom line of a dummy residue i (1-based) at xyz: serial i, residue number i mod 10000.
std::string residue_line(const LinkModel& model, int i, const double* xyz);

// The model file of the best model (rewritten from its start).
struct ModelFileInfo {
  std::string description;
  StepState state;
  double cpu_seconds = 0;
};
void write_model_file(const std::string& path, const LinkModel& model, const BestModel& best,
                      const ModelFileInfo& info);

// The fit file of curve c (0-based) of the best model.
void write_fit_file(const std::string& path, const LinkModel& model, const BestModel& best,
                    int c);

// The intensity of every construct of the best model on all theoretical points, unsmeared and
// unscaled, into "t-<c>.dat" (list-directed s and I per line).
void write_theoretical_curves(const LinkModel& model, const BestModel& best);

// The model set to the best one (positions and poses; everything derived recomputed).
void restore_best(LinkModel& model, const BestModel& best);

}  // namespace pelmo::domainlink
