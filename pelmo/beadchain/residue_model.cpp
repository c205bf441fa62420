// Start positions, the water grid and the hydration shell of the dummy-residue model; the
// shell routines are the bead-envelope routines with the shell distance as the bead radius.
#include "residue_model.hpp"

#include <cmath>

#include "sasdata/geometry.hpp"        // for fibgrd, angular_tables, car2sph
#include "sasdata/search_volumes.hpp"  // for rndsph, dirshape2, dirshape

namespace pelmo::beadchain {

MoveGrid make_move_grid() {
  constexpr int capacity = 5000;
  MoveGrid g;
  // Both arrays get their full capacity before the call because fibgrd writes into them and
  // reports in count how many directions it made. They are then cut to count, so their sizes and
  // count agree.
  g.theta.resize(capacity);
  g.phi.resize(capacity);
  fibgrd(move_grid_order, g.count, g.theta, g.phi, capacity);
  g.theta.resize(g.count);
  g.phi.resize(g.count);
  return g;
}

void drmrand(int n, std::vector<std::array<double, 3>>& xyz, double r0, const MoveGrid& grid,
             std::int32_t& random_state) {
  std::vector<double> flat;
  rndsph(n, flat, r0, grid.theta, grid.phi, grid.count, random_state);
  xyz.resize(n);
  // The flat list holds x, y, z in turn, so point 2 takes entries 6, 7 and 8.
  for (int i = 0; i < n; ++i) xyz[i] = {flat[3 * i], flat[3 * i + 1], flat[3 * i + 2]};
}

std::vector<double> polar_positions(std::span<const std::array<double, 3>> xyz) {
  std::vector<double> polar(3 * xyz.size());
  for (std::size_t i = 0; i < xyz.size(); ++i) {
    double r, theta, phi;
    car2sph(xyz[i].data(), r, theta, phi);
    polar[3 * i] = r;
    polar[3 * i + 1] = std::cos(theta);
    polar[3 * i + 2] = phi;
  }
  return polar;
}

namespace {
std::vector<double> flatten(std::span<const std::array<double, 3>> xyz) {
  std::vector<double> flat(3 * xyz.size());
  for (std::size_t i = 0; i < xyz.size(); ++i) {
    for (int c = 0; c < 3; ++c) flat[3 * i + c] = xyz[i][c];
  }
  return flat;
}
}  // namespace

void drmshell(int residues, std::span<const std::array<double, 3>> xyz, BeadEnvelope& shell) {
  // Only the leading residues shape the shell. The caller may pass a list with waters behind them,
  // as place_waters lays it out, and these are left out.
  const auto part = xyz.first(residues);
  dirshape2(residues, flatten(part), polar_positions(part), shell_distance, shell);
}

void drmshellupd(int residues, std::span<const std::array<double, 3>> xyz,
                 std::span<const int> moved, std::span<const std::array<double, 3>> trial_xyz,
                 const BeadEnvelope& accepted, BeadEnvelope& trial) {
  const std::vector<double> old_flat = flatten(xyz.first(residues));
  std::vector<double> new_flat = old_flat;
  std::vector<int> moved_one_based(moved.size());
  for (std::size_t q = 0; q < moved.size(); ++q) {
    // dirshape counts points from 1 and the callers from 0. For a moved residue 4 it gets 5, while
    // the new coordinates go to entries 12 to 14 of new_flat.
    moved_one_based[q] = moved[q] + 1;
    for (int c = 0; c < 3; ++c) new_flat[3 * moved[q] + c] = trial_xyz[q][c];
  }
  trial.extent = accepted.extent;
  // dirshape works on this copy of the accepted shell, so the accepted one stays intact if the
  // move is rejected. The new radii come back in scratch.extent, while the counts and lists of the
  // moved residues go straight into trial.
  BeadEnvelope scratch;
  scratch.extent = accepted.extent;
  scratch.count = accepted.count;
  scratch.list = accepted.list;
  dirshape(residues, old_flat, new_flat, moved_one_based, shell_distance, scratch, trial.count,
           trial.list);
  trial.extent = scratch.extent;
}

void place_waters(ResiduePoints& points, int residues, const BeadEnvelope& shell,
                  std::span<const std::array<double, 3>> directions) {
  const int waters = static_cast<int>(directions.size());
  // Resizing keeps the residue entries at the front and only makes room for the waters behind
  // them. The loop rewrites all the water entries, so the routine can be called again on a model
  // that already has waters.
  points.xyz.resize(residues + waters);
  points.radius.resize(residues + waters);
  points.type.resize(residues + waters);
  for (int k = 0; k < waters; ++k) {
    const double r = shell.extent[k];
    points.xyz[residues + k] = {r * directions[k][0], r * directions[k][1], r * directions[k][2]};
    points.radius[residues + k] = r;
    points.type[residues + k] = water_type;
  }
}

}  // namespace pelmo::beadchain
