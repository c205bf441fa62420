// homoamp: the scattering of a homodimer made of one monomer amplitude set A, turned and moved
// along Z, and its mate turned by π about Y (the dimer's two-fold axis), fitted to a curve;
// a grid of Z shifts and three angles around a start position is searched for the lowest chi.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "amplitude_input.hpp"  // for AmplitudeInput
#include "placing.hpp"          // for Translation
#include "tool_frame.hpp"       // for ToolClocks

namespace pelmo::homoamp {

// The dimer intensity of the monomer (its working order, its amplitude points first..last)
// for orientations at one Z: the coefficients are built once per Z.
class DimerEvaluator {
 public:
  DimerEvaluator(const amptools::AmplitudeInput& monomer, int order, int first, int last);
  // Builds the translation for Z (Å); false when the table would be too large.
  bool set_distance(double z);
  // The dimer intensity on amplitude points first..last (entries outside are left as they
  // are) for the monomer turned by the Euler angles (radians) and moved by the last Z.
  void evaluate(double alpha, double beta, double gamma, std::vector<double>& intensity);

 private:
  const amptools::AmplitudeInput& monomer_;
  int order_, first_, last_;
  bool below_origin_ = false;
  std::vector<int> mask_;
  amptools::Translation translation_;
  AmplitudeSet turned_, dimer_, work_;
};

// The angle values −range + j·inc, j = 0 … n − 1, with n = int((2·|range| + w)/w),
// w = max(|inc|, 1e-20).
std::vector<double> search_angles(double increment, int steps);

// The turns of the three-angle grid in search order: for each a1 (outer), a2, a3 (inner),
// R(a3, a2, 0)·R(−π/2, a1, π/2), a turn by a1 about X followed by (a3, a2, 0).
std::vector<Matrix3> grid_turns(const std::vector<double>& angles);
// The identity written with α = −γ ≠ 0 (|α + γ| < 0.0001, |α| > 0.0001, |β| < 0.0001): an
// orientation the grid meets again, skipped.
bool duplicate_identity(const amptools::EulerAngles& e);

// The search grid around a start position: the three start angles (degrees) and Z (Å), the
// spatial increment and steps each way, the angular increment (degrees) and steps each way.
struct DimerGrid {
  double alpha0 = 0, beta0 = 0, gamma0 = 0, z0 = 0;
  double dz = 1.0, da = 5.0;
  int nz = 2, na = 5;
};
// Asks the grid (the start Z offered as `default_z`).
DimerGrid ask_dimer_grid(amptools::ToolFrame& frame, double default_z);

// The best chi of a search before any configuration was fitted.
inline constexpr double unfitted_chi = 1e30;
// The progress line's chi field while no configuration has been fitted.
inline constexpr std::string_view no_chi_yet = "      none";

// The progress line after `done` of `positions` Z values with the best chi so far, on the
// terminal and, interactively, alone in the log file `log_name` (unit 15); "none" stands in
// the chi field while the best chi is still `unfitted_chi`.
void report_progress(amptools::ToolFrame& frame, int done, int positions, double chi,
                     const amptools::ToolClocks& clocks, const std::string& log_name);

// Runs the program; with arguments the first names the command file.
void run_homoamp(const std::vector<std::string>& arguments, const amptools::ToolClocks& clocks);

}  // namespace pelmo::homoamp
