// Scattering of the constructs: each subunit's amplitudes placed at its pose and summed over
// the symmetry mates, the construct intensity as the sum of its subunits' intensities and the
// cross terms of their pairs, matched to each curve's s range (with optional slit smearing),
// scaled to the curve and compared by chi².
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "expansion_reach.hpp"  // for ExpansionReach, distance_warnings, order_limit
#include "rigid_model.hpp"      // for Subunit, Symmetry, SubunitPose

namespace pelmo::rigidfit {

// One experimental curve and the construct it was measured on.
struct Curve {
  std::string file_name;
  std::string title;
  int first = 1, last = 1;  // the construct: subunits first..last
  std::vector<double> s, intensity, weight;  // the used points (s in 1/Å, w = 1/max(σ², eps))
  int points = 0;                            // N_c
  double rg = 0;
  int guinier_points = 0;
  int t1 = 1, t2 = 1;              // theoretical points in use (1-based)
  std::vector<double> construct;   // construct intensity on the amplitude grid
  std::vector<double> model;       // scaled model on the curve's points
  double chi2 = 0;
  double best_chi2 = 0;
  std::vector<double> best_model;
  // A fitted constant in the model (0 in rigidfit; rigidfitcv fits one on request).
  double constant = 0, best_constant = 0;
  bool holds(int subunit) const { return first <= subunit && subunit <= last; }
};

// The common amplitude grid and what the placements share.
struct Theory {
  std::vector<double> s;   // NS points, 1/Å
  int used = 0;            // Nth: NS, or NS/2 with slit smearing
  int order = 0;           // L_1, subunit 1's order
  std::vector<int> mask;   // 1 for every packed entry up to L_1
  bool kratky = false;
  double eps = 0;
  // The point of the model frame the placed amplitudes are expanded about: a finite order
  // holds only near it, so the poses are moved by it before their amplitudes are placed.
  std::array<double, 3> centre{};
  int points() const { return static_cast<int>(s.size()); }
};

// The expansion centre of a model: the atom-weighted centre of the subunits at their poses
// along the directions the symmetry's axes let the frame move (any for P1, Z for Pn, none
// with a 2-fold axis across Z), the origin otherwise.
std::array<double, 3> expansion_centre(const Symmetry& symmetry,
                                       const std::vector<Subunit>& subunits,
                                       const std::vector<SubunitPose>& poses);
// A subunit's shift as seen from the expansion centre.
std::array<double, 3> expansion_shift(const Theory& theory, const std::array<double, 3>& shift);

// The largest s of the curves' used points (1/Å).
double largest_curve_s(const std::vector<Curve>& curves);
// The same within the theoretical points in use.
double theory_s_used(const std::vector<Curve>& curves, const Theory& theory);

// The s reduction factor of slit (Kratky) geometry: NS / 2 theoretical points are used.
inline constexpr double kratky_reduction = 2.0;

// The symmetry of a placed set: the icosahedral or cubic sums, or for Pn and Pn2 every
// harmonic with m not a multiple of n_f cleared and the rest multiplied by N_eq (for Pn2 its
// real part only).
void apply_amplitude_symmetry(const Symmetry& symmetry, AmplitudeSet& a, int order, int n);

// Places a subunit at a pose: turn (unless every angle is within eps of 0), shift from the
// expansion centre, symmetry; fills `placed` and its intensity on the grid.
void place_amplitudes(const Symmetry& symmetry, const Theory& theory, const Subunit& unit,
                      const SubunitPose& pose, AmplitudeSet& placed,
                      std::vector<double>& intensity);

// The theoretical range of a curve, [t1, t2], with the cut of a curve longer than the theory:
// the lines it writes go into `lines` (to screen and log).
void theoretical_range(Curve& curve, const Theory& theory, double tol,
                       std::vector<std::string>& lines);

// The model of a curve from a construct intensity on the grid: smeared (slit geometry),
// resampled onto the curve's points, scaled; returns chi².
double fit_curve(const Curve& curve, const Theory& theory, std::span<const double> construct,
                 std::vector<double>& model);

}  // namespace pelmo::rigidfit
