// The fit of a neutron model to a measured curve as neutscat runs it: the curve read, rescaled
// and prepared, the resolution grid fitted to the model, the partial terms smeared, the
// search, the final evaluation with its log line, and in the dialogue the fit plot, own
// parameter values or a new search within new limits.
#pragma once

#include <string>
#include <vector>

#include "neutscat.hpp"                     // for Options
#include "sasdata/atom_model_data.hpp"      // for ModelData
#include "sasdata/neutron_contrast.hpp"     // for NeutronSolventParameters
#include "sasdata/neutron_fit.hpp"          // for NeutronFitData, NeutronFitState
#include "sasdata/solution_intensity.hpp"  // for PartialIntensities

namespace pelmo::neutscat {

// What the fit needs of the model besides its amplitudes.
struct FitModelFacts {
  double solvent_density = 0;  // ρs
  double displaced_volume = 0;  // V_d
  double average_radius = 0;  // r̄
  std::string name_element;    // of the PDB file name, for the result title
};

// The outcome: the measured points used, the final parameters and curves.
struct FitOutcome {
  NeutronFitData data;
  NeutronFitState state;
  NeutronFitResult result;
  NeutronGuinier guinier;
  NeutronSolventParameters parameters;  // the final δρ, r0, V_ex
  std::vector<double> g, intensity;     // the unsmeared composition on the model grid
  std::string title;
};

// Runs the fit, writing its log record; in the dialogue asks the data and resolution files.
FitOutcome fit_measured_curve(const ModelData& m, const PartialIntensities& p,
                              const FitModelFacts& facts, Options& o);

}  // namespace pelmo::neutscat
