// The point model of beadchain: dummy residues in a sphere or from a model file, their point
// symmetry, and the dummy waters, one per direction of a Fibonacci grid, each on the outer
// surface of the residues along its direction (shell distance 5 Å).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "residue_scattering.hpp"       // for ResiduePoints
#include "sasdata/geometry.hpp"         // for default_water_order, water_directions
#include "sasdata/search_volumes.hpp"   // for BeadEnvelope

namespace pelmo::beadchain {

inline constexpr int max_points = 8000;         // residues and waters together
inline constexpr int max_moved_points = 4000;   // points of one trial move
inline constexpr double residue_packing_radius = 1.9;  // Å
inline constexpr double shell_distance = 5.0;          // M, Å
inline constexpr int move_grid_order = 18;             // 4182 directions

// The move grid: θ and φ of the directions.
struct MoveGrid {
  int count = 0;
  std::vector<double> theta, phi;
};
MoveGrid make_move_grid();

// Random start of n residues: radius √(5/3)·R0·√u along a random move-grid direction.
void drmrand(int n, std::vector<std::array<double, 3>>& xyz, double r0, const MoveGrid& grid,
             std::int32_t& random_state);

// Polar (r, cos θ, φ) of each point, 3 per point.
std::vector<double> polar_positions(std::span<const std::array<double, 3>> xyz);

// The shell from scratch over the residues.
void drmshell(int residues, std::span<const std::array<double, 3>> xyz, BeadEnvelope& shell);
// The shell after the residues `moved` (0-based) went to trial_xyz (same order): the trial
// radii in `trial`, the trial lists and counts of the moved residues in new_count, new_list.
void drmshellupd(int residues, std::span<const std::array<double, 3>> xyz,
                 std::span<const int> moved, std::span<const std::array<double, 3>> trial_xyz,
                 const BeadEnvelope& accepted, BeadEnvelope& trial);

// The waters of the shell: point residues + k at R_k·u_k, polar radius R_k, type water.
void place_waters(ResiduePoints& points, int residues, const BeadEnvelope& shell,
                  std::span<const std::array<double, 3>> directions);

}  // namespace pelmo::beadchain
