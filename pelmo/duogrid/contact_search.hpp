// The heterodimer contact search: subunit B stays fixed and subunit A is rolled over B's
// envelope. A position is a surface direction k of B, a surface direction j of A and a turn ψ
// of A about the line of centres; A's centre lies at δ + r_B(k) + r_A(j) from B's centre along
// B's direction, with A's direction j turned onto the opposite of that line. Every position is
// scored by chi against the curve and the best ones are kept in a sorted list.
#pragma once

#include <array>
#include <functional>
#include <span>
#include <vector>

#include "best_list.hpp"                  // for BestList
#include "experimental_curve.hpp"         // for ExperimentalCurve
#include "sasdata/amplitude_files.hpp"    // for ShapeCoefficients
#include "sasdata/multipole_algebra.hpp"  // for AmplitudeSet

namespace pelmo::duogrid {

// Capacity of the list of best positions.
inline constexpr int best_count = 30;
// Directions the Fibonacci grid may hold.
inline constexpr int grid_capacity = 4182;

// The surface grid of a subunit: the Fibonacci directions (radians) and the envelope radius
// along each (Å).
struct Surface {
  std::vector<double> theta, phi, radius;
  int count() const { return static_cast<int>(theta.size()); }
};
// The grid of the given order with the radii of the envelope (agrid for the envelope's order
// and the grid order, then flmrad).
Surface surface_of(const ShapeCoefficients& envelope, int grid_order);

// One placement of A: Euler angles (radians) and the position of its centre (Å).
struct Placement {
  double alpha = 0, beta = 0, gamma = 0;
  std::array<double, 3> centre{};
};
using BestPlacements = amptools::BestList<Placement>;
// The list at its start: entry j holds j·1e30.
BestPlacements empty_best_list();

// Turn steps on each side of zero: INT(180/|Δ|) of Δ in degrees.
int turn_steps(double increment_degrees);

// The inputs of a search. The amplitude sets hold only the points that are compared (the
// amplitude window), on the grid `s`; the self intensities are those of all the orders of
// each file on the same points.
struct SearchInput {
  const AmplitudeSet* fixed = nullptr;   // B
  const AmplitudeSet* moving = nullptr;  // A
  int order = 0;                         // the working order (A's cut order)
  std::vector<int> mask;                 // per packed index
  std::vector<double> s;                 // the window's s values
  std::vector<double> fixed_self, moving_self;
  const amptools::ExperimentalCurve* curve = nullptr;
  Surface fixed_surface, moving_surface;
  bool same_direction = false;  // A's direction is B's (identical subunits)
  double offset = 3.0;          // δ, Å
  double increment = 15.0;      // Δ, degrees
  std::array<double, 3> fixed_centre{};
  int points() const { return static_cast<int>(s.size()); }
};

// What the search reports while it runs.
struct SearchReports {
  // A placement that entered the list at position 1, its chi and its model intensity on the
  // window's points.
  std::function<void(const Placement&, double chi, std::span<const double> model)> new_best;
  // After each direction of B: the percentage, chi of the best and the CPU seconds.
  std::function<void(int percent, double best_chi)> progress;
};

// The positions a search scores.
long long search_size(int fixed_directions, int moving_directions, bool same_direction,
                      double increment_degrees);

// Runs the search over every position and enters them into the list.
void run_contact_search(const SearchInput& input, BestPlacements& list,
                        const SearchReports& reports);

// The position (k, j, ψ) at centre distance d as a placement of A (Euler angles of
// R(−φ_k, −θ_k, 0)·R(ψ, θ_j + π, φ_j) and centre c_B + R(−φ_k, −θ_k, 0)·(0, 0, d)).
Placement placement_of(const SearchInput& input, int k, int j, double psi, double distance);

// The phase factors e^{imψ}, m = 0..order, that turn an amplitude set by ψ about Z the way
// almrot(ψ, 0, 0) does.
void turn_phases(double psi, int order, std::span<Complex> phase);

}  // namespace pelmo::duogrid
