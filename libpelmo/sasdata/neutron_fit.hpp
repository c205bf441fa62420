// The fit of a neutron model curve to a measured one: the six partial terms smeared once with
// the instrument resolution and carried onto the measured points by linear interpolation, a
// grid search over the excluded volume, the average atomic radius and the shell contrast with
// a bounded fit of scale and relative background in every trial, and the final evaluation
// with the unbounded scale, χ and the Guinier radius of the model.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "sasdata/solution_intensity.hpp"  // for PartialIntensities

namespace pelmo {

// Points of the resolution grid and the most quadrature nodes per point.
inline constexpr int neutron_resolution_points = 256;
inline constexpr int neutron_resolution_nodes = 20;

// Messages of the range check (the screen says "to small", the log "too small").
inline constexpr const char* smax_warning_screen = " Warning: current Smax is to small to obtain";
inline constexpr const char* smax_warning_log = " Warning: current Smax is too small to obtain";
inline constexpr const char* smax_warning_range = " the smeared curve in the experimental range.";
inline constexpr const char* smax_warning_entire = " Smax for the entire range would be";
inline constexpr const char* smax_warning_reduced = " The fitting range will be reduced.";
inline constexpr const char* s_limits_fatal =
    " Fatal error: check s-limits and/or the resolution file ";

// The resolution grid t_k = s_1 + k·(t_max − s_1)/255 and its nodes P and weights W, 20 rows
// per grid point (column k for point k).
struct ResolutionGrid {
  std::vector<double> t;
  int nfold = 1;
  std::vector<double> nodes, weights;
  double node(int j, int k) const { return nodes[k * neutron_resolution_nodes + j]; }
};

// Builds the 256-point grid from s1 to t_max and its nodes from set 1 of the resolution file
// (blank or unreadable: point collimation, NFOLD = 1, with resol's messages).
ResolutionGrid build_resolution_grid(int unit, double s1, double t_max,
                                     const std::string& resolution_file);

// Fits the grid to the model's last point s_model_max: when the highest node lies beyond it,
// writes the warnings to the screen and the log, shrinks t_max to the first node of the last
// grid point whose nodes all lie inside and rebuilds the grid (a stop with "STOP " and
// s_limits_fatal when fewer than two such points remain). Returns the resulting grid.
ResolutionGrid fit_grid_to_model(int unit, int log_unit, ResolutionGrid grid, double s_model_max,
                                 const std::string& resolution_file);

// The partial terms smeared and carried onto the measured points: I_a, I_c, I_b, X_ac, X_ab,
// X_cb (the names of PartialIntensities), each with one value per measured point.
PartialIntensities smear_partial_terms(const PartialIntensities& p,
                                       std::span<const double> model_s, const ResolutionGrid& grid,
                                       std::span<const double> data_s);

// One searched parameter: `steps` values min + i·(max − min)/steps, i = 0..steps−1 (the
// maximum is never tried).
struct NeutronSearchRange {
  double min = 0, max = 0;
  int steps = 1;
  double value(int i) const { return min + i * ((max - min) / steps); }
};

// The search limits and the best parameters of a neutron fit.
struct NeutronFitState {
  NeutronSearchRange volume, radius, contrast;
  double background_min = -0.5, background_max = 0.5;
  double s_fit_max = 0;  // Semax, Å⁻¹
  double best_volume = 0, best_radius = 0, best_contrast = 0, best_background = 0;
  double criterion = 1e20;
};

// The measured curve as the fit uses it (s in Å⁻¹, σ > 0) and its outer average Ī.
struct NeutronFitData {
  std::vector<double> s, intensity, sigma;
  double tail = 0;
};

// The model side: the smeared terms, ρs (10¹⁰ cm⁻²) and the atom count.
struct NeutronFitModel {
  PartialIntensities smeared;
  double solvent_density = 0;
  int atom_count = 1;
};

// The factor of a batch unit code (/un): 1, 0.1 (single precision), 2π, 0.2π for codes 1 to 4,
// 1 for any other code.
double neutron_unit_factor(int code);

// Mean of the last K = ⌊max(0.1·n, 5.01)⌋ of the n intensities.
double neutron_tail_intensity(std::span<const double> intensity, int n);

// Initial limits: V_ex from 0.925·V_d to 1.075·V_d (single-precision factors) in 31 steps, r0
// from 1.4 to 1.8 Å in 21, δρ between 0 and 0.21·ρs in 31; Semax the last measured s.
NeutronFitState initial_neutron_fit_state(double displaced_volume, double solvent_density,
                                          double last_s);

// Number of measured points the fit uses: locate(s, Semax) when s_N > Semax, else N (Semax
// then becomes s_N).
int neutron_fit_points(const NeutronFitData& data, NeutronFitState& state);

// One pass of the grid search (31·21·31 trials for the initial limits); keeps the first of
// equal criteria and fills the best values and criterion.
void search_neutron_parameters(const NeutronFitModel& model, const NeutronFitData& data,
                               NeutronFitState& state);

// The final evaluation with the best (or entered) parameters.
struct NeutronFitResult {
  double scale = 0;          // c′, unbounded
  double chi = 0;
  double rg_theory = 0;      // RgT from estrg on the smeared model
  bool theory_ok = false;
  std::vector<double> data;   // D_i = I_i − b·Ī, all N points
  std::vector<double> model;  // F_i = c′·M_i, all N points
};

// Evaluates the smeared composition with the state's best parameters over all points; the
// scale and χ over the first m points; RgT from estrg with guinier_points points.
NeutronFitResult evaluate_neutron_fit(const NeutronFitModel& model, const NeutronFitData& data,
                                      const NeutronFitState& state, int m, int guinier_points);

// The experimental Guinier estimate: estrg in automatic mode, run again with k points when it
// used fewer, k = locate(s, 1.5/Rg_a) with Rg_a the atomic Rg (Å).
struct NeutronGuinier {
  double rg = 0, rg_error = 0;
  int points = 0;
  bool ok = false;
};
NeutronGuinier neutron_guinier_of_data(const NeutronFitData& data, double atomic_rg);

// Number of measured points at or before the last resolution-grid point: locate(s, t_256).
int points_within_grid(std::span<const double> s, const ResolutionGrid& grid);

// The log line of a fit (limits, Semax, δρ, r0, V_ex, χ, Hydra) and the background line.
void write_neutron_fit_log(int log_unit, const NeutronFitState& state, double chi, double hydra,
                           double tail);

// The result title: the first 8 characters of name_element + ".pdb" (cut to 10 first), δρ, b,
// RgE, RgT, V_ex and χ, in 80 characters.
std::string neutron_fit_title(const std::string& name_element, const NeutronFitState& state,
                              double rg_exp, double rg_theory, double chi);

// Hydration figure 0.1·(ρs + δρ)·V_sh / (ρs·0.1660302240192616·MW), 0 when |ρs| ≤ 0.01.
double neutron_hydration(double solvent_density, double shell_contrast, double shell_volume,
                         double mass);

}  // namespace pelmo
