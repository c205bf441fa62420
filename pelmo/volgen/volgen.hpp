// volgen: an ellipsoid filled with densely packed dummy atoms, closed under a point symmetry,
// with one state per phase, written as a dummy-atom model file: the search volume and start
// model of the multiphase and single-phase bead programs. All values come from the dialogue.
#pragma once

namespace pelmo::volgen {

// Most atoms and phases of a search volume.
inline constexpr int max_atoms = 20000;
inline constexpr int max_phases = 4;

// The default packing radius: 4000 spheres filling 74 % of the ellipsoid, to 0.25 Å; 0 when a
// half axis is not a positive finite length.
double default_packing_radius(double a, double b, double c);

// The whole dialogue and the file.
void run_volgen();

}  // namespace pelmo::volgen
