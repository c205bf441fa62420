// symduo: the first subunit of a multimer of point symmetry Pn or Pn2 searched around a start
// position: distances of its centre in steps about the start distance, directions of a
// Fibonacci grid near the start direction, and turns about the axes of a second Fibonacci grid
// by a few angular steps; configurations whose subunits clash or fall apart are skipped, the
// others are fitted to the curve from the subunit's amplitudes and the best is kept. It writes
// the fit, a PDB model of the multimer and the status file symduo.err.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "placing.hpp"     // for Matrix3
#include "tool_frame.hpp"  // for ToolClocks

namespace pelmo::symduo {

// A Fibonacci grid of directions (fibgrd), direction i (1-based) at θ(i − 1), φ(i − 1).
struct DirectionGrid {
  int count = 0;
  std::vector<double> theta, phi;
  std::array<double, 3> unit(int i) const;  // (sin θ cos φ, sin θ sin φ, cos θ)
};
// Largest number of directions a grid may hold (order 18).
inline constexpr int max_grid_directions = 4182;
DirectionGrid fibonacci_directions(int order);

// Largest number of candidate directions.
inline constexpr int max_candidates = 100;

// fibsel for one point p: the directions (1-based, increasing, at most 100) whose rays from the
// origin pass within `radius` of p, looked for among the directions whose polar angle lies
// within arcsin(min(radius, |p|)/|p|) of p's; direction 1 alone when p is the origin.
std::vector<int> fibsel(const DirectionGrid& grid, const std::array<double, 3>& p, double radius);

// The candidates of fibsel, the radius doubled until there is one; the radius and the count
// are printed (free format) for every try.
std::vector<int> candidate_directions(const DirectionGrid& grid, const std::array<double, 3>& p,
                                      double radius);

// The right-handed turn by ω about direction `axis` (1-based) of the grid:
// cos ω·I + (1 − cos ω)·e eᵀ + sin ω·[e]×.
Matrix3 axis_turn(const DirectionGrid& axes, int axis, double omega);

// Runs the program; with arguments the first names the command file.
void run_symduo(const std::vector<std::string>& arguments, const amptools::ToolClocks& clocks);

}  // namespace pelmo::symduo
