// The grid search of a symmetric multimer of point symmetry Pn or Pn2 (n-fold axis along Z,
// the first two-fold axis along Y): the first subunit's centre at distance R along a direction
// of one grid, its orientation a turn by ω about an axis of another grid; all other subunits
// are its mates. Placements whose CA atoms overlap or fall apart are skipped before any
// amplitude work; the rest are scored by chi plus weighted distance restraints and an overlap
// term and kept in a sorted list.
#pragma once

#include <array>
#include <functional>
#include <span>
#include <vector>

#include "best_list.hpp"                  // for BestList
#include "experimental_curve.hpp"         // for ExperimentalCurve
#include "multimer_symmetry.hpp"          // for MultimerSymmetry, parse_symmetry, symmetrise
#include "sasdata/geometry.hpp"           // for Matrix3
#include "sasdata/multipole_algebra.hpp"  // for AmplitudeSet

namespace pelmo::symgrid {

inline constexpr int best_count = 20;
inline constexpr int grid_capacity = 4182;
inline constexpr int max_restraints = 10;
inline constexpr double overlap_limit = 5.0;

// The symmetry code and the multimer's amplitudes are the multimer tools' own.
using Symmetry = amptools::MultimerSymmetry;
using amptools::parse_symmetry;
using amptools::symmetrise;

// The Euler angles (radians) of the turn by ω about the axis (θ_a, φ_a).
void axiseul(double theta, double phi, double omega, double& alpha, double& beta, double& gamma);

// The turns (Euler angles) that carry subunit 1 onto its mates 2..N: (0, 0, k·2π/n) for
// k = 1..n − 1, then for Pn2 (0, π, k·2π/n) for k = 1..n.
std::vector<std::array<double, 3>> mate_turns(const Symmetry& symmetry);

// A direction grid of Fibonacci order (radians).
struct Directions {
  std::vector<double> theta, phi;
  int count() const { return static_cast<int>(theta.size()); }
};
Directions fibonacci_directions(int order);

// One distance restraint: an atom of subunit 1 and an atom of a mate (centred coordinates),
// the wanted distance and the weight.
struct Restraint {
  std::array<double, 3> first{}, second{};
  double distance = 5.0, weight = 1.0;
};

// The restraint penalty Σ weight·min over the mates of (|x1 − x2′| − d0)² of subunit 1 placed
// by the turn (Euler angles) and the centre; `actual` gets the distance of the mate that gave
// each minimum.
double restraint_penalty(std::span<const Restraint> restraints, const Symmetry& symmetry,
                         const std::array<double, 3>& angles, const std::array<double, 3>& centre,
                         std::vector<double>& actual);

// One placement of subunit 1 in the list.
struct Placement {
  double chi = 0, penalty = 0, overlap = 0;
  double radius = 0, omega = 0;
  int centre_index = 0, axis_index = 0;  // 0-based grid indices
};
using BestPlacements = amptools::BestList<Placement>;
BestPlacements empty_best_list();

// The inputs of a search.
struct SearchInput {
  const AmplitudeSet* amplitudes = nullptr;
  int order = 0;
  std::vector<int> mask;
  std::vector<double> s;  // the amplitude grid
  int first = 1, last = 1;  // the amplitude window
  const amptools::ExperimentalCurve* curve = nullptr;
  Symmetry symmetry;
  std::vector<double> ca;  // centred CA (or P) atoms of the subunit, x, y, z each
  double rg_subunit = 0;
  double rad = 0, radius_step = 1.0;
  int radius_steps = 1;
  double increment = 5.0;  // degrees
  int turn_steps = 36;
  Directions centres, axes;
  std::vector<Restraint> restraints;
  int points() const { return static_cast<int>(s.size()); }
};

// The overlap weight exp(−Rg_sub/√M), M the number of centre directions when above 2, else
// the number of axis directions.
double overlap_weight(const SearchInput& input);

// The centre, Euler angles and amplitudes-free description of a list entry.
std::array<double, 3> centre_of(const SearchInput& input, const Placement& p);
std::array<double, 3> angles_of(const SearchInput& input, const Placement& p);

// What the search reports.
struct SearchReports {
  // A new best: the placement, its fVal, the actual restraint distances and the model
  // intensity on the amplitude grid.
  std::function<void(const Placement&, double value, const std::vector<double>& actual,
                     std::span<const double> model)>
      new_best;
  std::function<void(int percent, double best)> progress;
};

struct SearchCounts {
  long long steps = 0;    // axes done, summed over distances and centres
  long long skipped = 0;  // placements refused by the contact test
  long long evaluated = 0;
};

// The number of (centre, axis) pairs scanned times the distances, for the progress report.
long long progress_steps(const SearchInput& input);

// The placements' overlap and connectivity of the N subunits' CA atoms.
struct Contacts {
  double overlap = 0, connectivity = 0;
};
// True when the contact test refuses a placement: overlap above the limit (5.0 is kept) or
// subunits that do not form one connected group.
bool refused(const Contacts& contacts);
Contacts multimer_contacts(const SearchInput& input, const std::array<double, 3>& angles,
                           const std::array<double, 3>& centre);

// The multimer's intensity (orders 0..L, every amplitude point) of subunit 1 placed by the
// angles and the centre, from the set moved into the laboratory frame (symgridmove).
std::vector<double> multimer_intensity(const SearchInput& input,
                                       const std::array<double, 3>& angles,
                                       const std::array<double, 3>& centre);

SearchCounts run_multimer_search(const SearchInput& input, BestPlacements& list,
                                 const SearchReports& reports);

}  // namespace pelmo::symgrid
