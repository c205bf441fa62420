// Search volumes of the bead-modelling programs: ellipsoids and spheres packed with dummy atoms
// on a face-centred cubic lattice, a packed set completed with its missing symmetry mates,
// random start points in a sphere, and the angular envelope of a bead model on the directions
// of the angular tables, built from scratch or updated after a move.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "sasdata/dummy_atom_contacts.hpp"  // for MateTable

namespace pelmo {

namespace detail {

inline constexpr double root_two = 1.4142135623730951;

// The square-layer lattice of pitch 2r: layers z = i·r√2 for i = −layers..layers, alternate
// layers shifted by r, in-layer indices −(g/2)−1..(g/2)+1 (x outer, y inner), passed to keep()
// in order; false when keep() refuses (capacity).
template <class Keep>
bool visit_lattice(double r, int g, int layers, Keep keep) {
  const int h = g % 2;
  const int half = g / 2 + 1;
  for (int i = -layers; i <= layers; ++i) {
    const double z = i * r * root_two;
    const double shift = r * ((h + (i % 2)) % 2);
    for (int j = -half; j <= half; ++j) {
      for (int k = -half; k <= half; ++k) {
        if (!keep(shift + 2 * r * j, shift + 2 * r * k, z)) return false;
      }
    }
  }
  return true;
}

}  // namespace detail

// Packs the ellipsoid with semi-axes a, b, c (Å) along X, Y, Z with spheres of radius r; the
// points go to xyz (3 per atom, at most capacity). Returns status 0, or 1 for r ≤ 0 or too
// many atoms. A symbol other than P1, P2 and P222 needs a = b (else it becomes "P1").
int damell(double r, int& n, int capacity, std::vector<double>& xyz, double a, double b, double c,
           std::string& symbol);
// Packs the sphere of radius big_r (raised for an odd lattice count) with spheres of radius r.
int damsph(double& big_r, double r, int& n, int capacity, std::vector<double>& xyz);
// Appends the missing symmetry mates of the points (up to the capacity) and fills the
// contact table of the closed set.
void smmtrzer(std::string_view symbol, double r, int& n, std::vector<double>& xyz, int capacity,
              MateTable& mates);
// n random points in the sphere of radius √(5/3)·rg on the first `directions` grid directions.
void rndsph(int n, std::vector<double>& xyz, double rg, std::span<const double> theta,
            std::span<const double> phi, int directions, std::int32_t& random_state);

// Most directions a bead's list holds.
inline constexpr int max_bead_directions = 100;

// The angular envelope of a bead model over the agrid directions.
struct BeadEnvelope {
  std::vector<double> extent;                              // per direction, Å
  std::vector<int> count;                                  // per bead
  std::vector<std::array<int, max_bead_directions>> list;  // 1-based directions per bead
};

// The envelope from scratch: beads at xyz with polar (ρ, cos θ, ·) per bead, bead radius rb.
void dirshape2(int n, std::span<const double> xyz, std::span<const double> polar, double rb,
               BeadEnvelope& envelope);
// Updates the extents after the beads `moved` (1-based) went from old_xyz to new_xyz; the old
// lists and counts are read from `envelope`, the new ones of the moved beads written to
// new_count and new_list (the caller swaps them in when it accepts the move).
void dirshape(int n, std::span<const double> old_xyz, std::span<const double> new_xyz,
              std::span<const int> moved, double rb, BeadEnvelope& envelope,
              std::vector<int>& new_count,
              std::vector<std::array<int, max_bead_directions>>& new_list);

}  // namespace pelmo
