// The lattice of touching beads that carries the occupancy map: square layers of beads of
// radius r, 2r apart, every other layer shifted by (r, r) and the layers r·√2 apart, so that
// each bead touches twelve others (a face-centred cubic packing); and the occupancy that atoms
// give to the beads near them.
#pragma once

#include <array>
#include <vector>

namespace pelmo::mapavg {

struct Box {
  double xmin = 0, xmax = 0, ymin = 0, ymax = 0, zmin = 0, zmax = 0;
};

// Fills the box (strictly inside) with the lattice knots of bead radius r up to the half-size
// R (raised when the lattice needs it) and at most nmax knots; status 0, or 1 with the message
// printed (radius not positive, more than nmax knots).
void damprlpd(double& half_size, double r, int& n, int nmax, std::vector<double>& xyz,
              const Box& box, int& status);

// The fraction of a bead's volume that a sphere of the same radius at a distance 2r·u covers:
// (1 − u)²(1 + u/2) for u < 1, else 0.
double bead_overlap(double u);

// The occupancy that atoms give to the knots: per knot the sum, in atom order, of bead_overlap
// over the atoms nearer than 2r; the hit count of the knot nearest to each atom (the lowest
// knot number among equal distances); and the atoms farther than r·√2 from every knot (their
// number from 1 and their distance over r).
struct Occupancy {
  std::vector<double> occupancy;
  std::vector<int> hits;
  std::vector<std::pair<int, double>> remote;
};
Occupancy occupancy_of(const std::vector<double>& atom_xyz, const std::vector<double>& knot_xyz,
                       double r);

}  // namespace pelmo::mapavg
