// The mixture model of bodymix: phases of spheres (core-shell, size distribution, sticky hard
// spheres), cylinders, dumbbells and ellipsoids, weighted by their normalised volume fractions,
// and the goodness of fit after the best overall scale. Tables are fixed in size: an
// evaluation allocates nothing.
#pragma once

#include <array>
#include <span>

#include "phase_form_factors.hpp"

namespace pelmo::bodymix {

// Body types of the phase table.
inline constexpr int no_type = 0;
inline constexpr int sphere_type = 1;
inline constexpr int cylinder_type = 2;
inline constexpr int dumbbell_type = 3;
inline constexpr int ellipsoid_type = 4;

// Sizes of the tables.
inline constexpr int max_phases = 10;
inline constexpr int max_points = 101;
inline constexpr int max_phase_values = 8;

// Positions of a phase's values, in the order they become variables (ellipsoid: Vf, a, b).
inline constexpr int vf = 0, rin = 1, roin = 2, rout = 3, roout = 4, dr = 5, rhs = 6, tau = 7;
inline constexpr int cylinder_length = 6;
inline constexpr int ell_a = 1, ell_b = 2;

// One phase: its type, distribution type (1 normal, other Schulz), current values and the
// bounds the dialogue gave them.
struct Phase {
  int type = no_type;
  int disttype = 2;
  std::array<double, max_phase_values> value{};
  std::array<double, max_phase_values> lower{};
  std::array<double, max_phase_values> upper{};
};

// η, Rhs and τ of a sphere phase's structure factor.
struct SphereStructure {
  double eta = 0, rhs = 0, tau = 0;
};

// Number of variables of a body type (8, 7, 6, 3; 0 without type).
int variable_count(int type);

// Baxter's adhesive hard spheres (Percus–Yevick) at every s: hard-sphere radius rhs, volume
// fraction eta, stickiness tau; S = 1 when tau or eta is below 1e-5. False (S untouched) when
// the quadratic for λ has no real root or eta is not below 1.
bool sticky_hard_sphere(double eta, double radius, double stickiness, std::span<const double> s,
                        std::span<double> structure);

// The best scale c_fit = Σw²YI/Σw²Y² and f = Σ(w(I − c_fit·Y))².
double goodness_of_fit(std::span<const double> intensity, std::span<const double> weight,
                       std::span<const double> model, double& c_fit);

// The model of one curve.
class MixtureModel {
 public:
  // Copies x into the phases' values in table order (phases without type take none).
  void set_variables(std::span<const double> x);
  // The model at the points s, fractions normalised in the phase table; false when a sphere's
  // structure factor or a zero outer radius leaves it undefined.
  bool evaluate(std::span<const double> s);
  // f for the curve (I, w) at x; the large safe number when the model is undefined.
  double objective(std::span<const double> x, std::span<const double> s,
                   std::span<const double> intensity, std::span<const double> weight);

  std::array<Phase, max_phases> phases{};
  int phase_count = 0;
  double concentration = 0;
  std::array<double, max_points> model{};  // Y
  std::array<std::array<double, max_points>, max_phases> structure{};  // S, 1 for non-spheres
  std::array<std::array<double, max_points>, max_phases> intensity{};  // I of each phase
  double c_fit = 0;
  SphereStructure last_sphere;  // of the last SPHERE phase evaluated

 private:
  // One phase's intensity at every point.
  bool phase_intensity(int h, std::span<const double> s);
  // The single core-shell sphere term P at s for a sphere or dumbbell phase.
  double core_shell_term(const Phase& p, double s, double lower, double upper);
  // The cylinder's orientation average at s, with its size average over 11 radii.
  double cylinder_term(const Phase& p, double s, double lower, double step);
  PhaseParameters ph_;
};

}  // namespace pelmo::bodymix
