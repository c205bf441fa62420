// The fit of a model's intensity to an experimental curve: the curve read, rescaled to 1/Å,
// cut to the model's s range and rebinned; a grid search over the excluded volume, the
// average atomic radius and the shell contrast, each trial matched to the data by a bounded
// linear fit of a scale factor and a relative background; then the final evaluation on the
// as-read points with χ and the Guinier radii of data and model.
#pragma once

#include <array>
#include <span>
#include <string>
#include <vector>

#include "sasdata/atom_model_data.hpp"      // for ModelData
#include "sasdata/solution_intensity.hpp"  // for PartialIntensities, SolventParameters

namespace pelmo::atomscat {

// One searched parameter: minimum, maximum and number of values.
struct SearchRange {
  double min = 0, max = 0;
  int steps = 1;
  double value(int i) const { return steps > 1 ? min + (max - min) * i / (steps - 1) : min; }
};

// The experimental curve as read (after the unit and the cut to the model range) and its
// working copy for the search.
struct ExperimentalCurve {
  std::string file_name, title;
  std::vector<double> s, intensity, sigma;        // as read
  std::vector<double> ws, wintensity, wsigma;     // working copy
  double tail = 0;                                // Ī, mean of the last working points
};

// The search limits and the best parameters.
struct FitState {
  SearchRange volume, radius, contrast;
  double background_min = -0.5, background_max = 0.5;
  double s_fit_max = 0;
  bool subtract = false;
  double best_volume = 0, best_radius = 0, best_contrast = 0, best_background = 0;
  double criterion = 0;
};

// The final evaluation.
struct FitResult {
  double scale = 0, background = 0, chi = 0;
  double rg_exp = 0, rg_exp_error = 0, rg_theory = 0;
  int guinier_points = 0;
  bool exp_ok = false, theory_ok = false;
  std::vector<double> data, model;  // background-corrected data D_i and c·M_i, as-read points
  std::vector<double> g, intensity;  // the composed curve on the model grid
  double volume_shown = 0;
};

// Initial limits around the displaced volume.
FitState initial_fit_state(double displaced_volume, double last_working_s, bool subtract);

// Mean of the last K = max(0.1·n, 5.01) working intensities.
double tail_intensity(std::span<const double> intensity, int n);

// One pass of the grid search (20 181 trials for the initial limits); fills the best values.
void search_parameters(const ModelData& model, const PartialIntensities& p,
                       const ExperimentalCurve& curve, double solvent_density, FitState& state);

// The final evaluation with the best (or entered) parameters.
FitResult evaluate_fit(const ModelData& model, const PartialIntensities& p,
                       const ExperimentalCurve& curve, double solvent_density,
                       const FitState& state);

// The model curve log10(max(|I|, 1e-10)) on its grid points j1..j2 (1-based), spline
// interpolated at x and raised to 10^: the model's value at the experimental s.
class LogSpline {
 public:
  // Knots: the model grid points j1..j2; positions: the abscissae to evaluate at.
  void prepare(std::span<const double> grid, int j1, int j2, std::span<const double> positions);
  // Evaluates at every position the curve whose values start at knot j1 (curve[0] = I(j1)).
  void evaluate(std::span<const double> curve, std::span<double> out);

 private:
  std::vector<double> x_, y_, y2_;
  std::vector<int> interval_;  // knot index below each position
  std::vector<double> positions_;
};

}  // namespace pelmo::atomscat
