// One minimisation of the NSD over a rigid motion of the moving set: the objective moves the
// working copy by three shifts and three angles about X, Y and Z (getmatrot) and returns its
// NSD to the template; the eleven-argument bounded minimiser does the rest.
#pragma once

#include <array>
#include <functional>
#include <span>
#include <vector>

#include "discrepancy.hpp"     // for Point, Signs
#include "principal_axes.hpp"  // for OrientationTable

namespace pelmo::superpose {

// Lower and upper bounds of (shift x, y, z in Å; angles a1, a2, a3 in radians).
struct MotionBounds {
  std::array<double, 6> lower{}, upper{};
};

// How a symmetry symbol restricts the motion: free (P1 and P10..P19), none at all (P22,
// P222), or only the turn about the Z axis (every other symbol).
enum class SymmetryClass { free, none, about_z };

// The class of an accepted symbol by its first characters.
SymmetryClass symmetry_class(std::string_view symbol);
// Shifts within ±½ of the moving set's moments (Å², taken as Å), angles within ±π/4; the
// P22 class fixes everything, the symmetric class all but the turn about Z.
MotionBounds motion_bounds(SymmetryClass symmetry, const std::array<double, 6>& half_ranges);
MotionBounds motion_bounds(SymmetryClass symmetry, const std::array<double, 3>& moments);

// The outcome of one minimisation.
struct FitResult {
  double start_distance = 0;
  double final_distance = 0;
  std::array<double, 6> x{};
  int code = 0;
  int evaluations = 0;
};

// Prints the "Final results:" table of the tries on the screen: number, initial and final
// distance, and the sign triple of the orientation tried at that sorted position.
void print_fit_results(const std::vector<FitResult>& tries, const OrientationTable& table);

// The working copy: the moving points with each axis multiplied by its sign.
std::vector<Point> reflected_copy(std::span<const Point> moving, const Signs& signs);
// The points moved by R(a1, a2, a3)·p + shift.
void move_points(std::span<const Point> from, const std::array<double, 6>& x, std::span<Point> to);
// Minimises objective(moved working copy) over the motion from x = 0 within the bounds (the
// eleven-argument bounded minimiser; its abnormal-exit lines go to the console). Sets the
// final distance, x, the minimiser's code and the number of evaluations, not the start.
FitResult minimise_motion(std::span<const Point> working, const MotionBounds& bounds,
                          const std::function<double(std::span<const Point>)>& objective);
// Minimises the NSD of the template (fineness² fa2) and the moved working copy (fb2) from
// x = 0 within the bounds; the minimiser's abnormal-exit lines go to the console.
FitResult minimise_nsd(std::span<const Point> fixed, double fa2, std::span<const Point> working,
                       double fb2, const MotionBounds& bounds);

}  // namespace pelmo::superpose
